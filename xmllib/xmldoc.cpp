#include "xmllib/xmldoc.h"

#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "xmllib/xmlerror.h"

namespace {

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

std::string TakeString(xmlChar* s) {
  std::string out = s ? reinterpret_cast<const char*>(s) : "";
  xmlFree(s);
  return out;
}

struct BufferFree {
  void operator()(xmlBufferPtr b) const { xmlBufferFree(b); }
};
using Buffer = std::unique_ptr<xmlBuffer, BufferFree>;

Buffer NewBuffer() {
  Buffer b(xmlBufferCreate());
  if (!b) ThrowXmlError("out of memory");
  return b;
}

std::string BufferText(const Buffer& b) {
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(b.get())),
                     static_cast<size_t>(xmlBufferLength(b.get())));
}

void CheckQualifiedName(const std::string& name) {
  if (name.empty() || xmlValidateQName(X(name), 0) != 0) ThrowXmlError("invalid name: " + name);
}

void CheckLocalName(const std::string& name) {
  if (name.empty() || xmlValidateNCName(X(name), 0) != 0) ThrowXmlError("invalid name: " + name);
}

// Links child as the last child of parent, plainly: no text merging.
void LinkLast(xmlNodePtr parent, xmlNodePtr child) {
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last;
  if (parent->last)
    parent->last->next = child;
  else
    parent->children = child;
  parent->last = child;
}

bool HasRealChildren(const xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
      return true;
    default:
      return false;  // an entity reference's children belong to its declaration
  }
}

// The XML declaration as the serializer writes it, for output written
// without one (UTF-8 as is).
std::string Declaration(const xmlDoc* doc, const xmlChar* encoding) {
  std::string s = "<?xml version=\"";
  s += doc->version ? reinterpret_cast<const char*>(doc->version) : "1.0";
  s += "\"";
  if (encoding) s += std::string(" encoding=\"") + reinterpret_cast<const char*>(encoding) + "\"";
  if (doc->standalone == 0) s += " standalone=\"no\"";
  if (doc->standalone == 1) s += " standalone=\"yes\"";
  s += "?>\n";
  return s;
}

std::string SaveDocument(xmlDocPtr doc, const char* encoding, int options) {
  XmlErrorCapture capture;
  Buffer buffer = NewBuffer();
  xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buffer.get(), encoding, options);
  if (!ctxt) capture.Throw("unsupported encoding");
  const long written = xmlSaveDoc(ctxt, doc);
  const int closed = xmlSaveClose(ctxt);
  if (written < 0 || closed < 0 || capture.HasError())
    capture.Throw("cannot serialize the document");
  return BufferText(buffer);
}

struct XPathContextFree {
  void operator()(xmlXPathContextPtr c) const { xmlXPathFreeContext(c); }
};
struct XPathObjectFree {
  void operator()(xmlXPathObjectPtr o) const { xmlXPathFreeObject(o); }
};

}  // namespace

std::string XmlNodeName(const xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: {
      std::string name = reinterpret_cast<const char*>(node->name);
      if (node->ns && node->ns->prefix)
        name = reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
      return name;
    }
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      return "#document";
    case XML_DOCUMENT_FRAG_NODE:
      return "#document-fragment";
    default:
      return node->name ? reinterpret_cast<const char*>(node->name) : "";
  }
}

XmlDocHolder::XmlDocHolder(xmlDocPtr doc) : m_doc(doc) {}

XmlDocRef XmlDocHolder::Adopt(xmlDocPtr doc) {
  try {
    return std::make_shared<XmlDocHolder>(doc);
  } catch (...) {
    xmlFreeDoc(doc);
    throw;
  }
}

XmlDocHolder::~XmlDocHolder() {
  // Loose nodes first: a removed ID attribute unregisters from the document.
  for (xmlNodePtr node : m_loose)
    if (!node->parent) xmlFreeNode(node);
  xmlFreeDoc(m_doc);
}

xmlNodePtr XmlDocHolder::NewElement(const std::string& name, const std::string& prefix,
                                    const std::string& namespaceName) {
  XmlErrorCapture capture;
  xmlNodePtr node;
  if (namespaceName.empty()) {
    const std::string qualified = prefix.empty() ? name : prefix + ":" + name;
    CheckQualifiedName(qualified);
    node = xmlNewDocNode(m_doc, nullptr, X(qualified), nullptr);
    if (!node) capture.Throw("out of memory");
    KeepLoose(node);
  } else {
    CheckLocalName(name);
    if (!prefix.empty()) CheckLocalName(prefix);
    node = xmlNewDocNode(m_doc, nullptr, X(name), nullptr);
    if (!node) capture.Throw("out of memory");
    KeepLoose(node);
    xmlNsPtr ns = xmlNewNs(node, X(namespaceName), prefix.empty() ? nullptr : X(prefix));
    if (!ns) capture.Throw("cannot declare the namespace");
    xmlSetNs(node, ns);
  }
  return node;
}

void XmlDocHolder::AppendChild(xmlNodePtr parent, xmlNodePtr child) {
  if (!parent || !child) ThrowXmlError(kXmlInvalidPointer);
  if (parent->doc != m_doc || child->doc != m_doc)
    ThrowXmlError("the node belongs to another document");
  switch (child->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
      break;
    default:
      ThrowXmlError("this kind of node cannot be inserted");
  }
  switch (parent->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
      break;
    case XML_DOCUMENT_NODE:
      if (child->type == XML_ELEMENT_NODE) {
        for (xmlNodePtr c = parent->children; c; c = c->next)
          if (c->type == XML_ELEMENT_NODE && c != child)
            ThrowXmlError("only one top level element is allowed in a document");
      } else if (child->type != XML_COMMENT_NODE && child->type != XML_PI_NODE) {
        ThrowXmlError("this kind of node cannot be a child of the document");
      }
      break;
    default:
      ThrowXmlError("this node cannot have children");
  }
  for (xmlNodePtr p = parent; p; p = p->parent)
    if (p == child) ThrowXmlError("a node cannot be inserted below itself");

  if (child->parent)
    xmlUnlinkNode(child);
  else
    m_loose.erase(child);
  LinkLast(parent, child);
  // Prefixes declared above the old place are declared anew where missing.
  if (child->type == XML_ELEMENT_NODE) xmlReconciliateNs(m_doc, child);
}

void XmlDocHolder::Unlink(xmlNodePtr node) {
  xmlUnlinkNode(node);
  KeepLoose(node);
  // The subtree declares what it uses, so its markup stands on its own.
  if (node->type == XML_ELEMENT_NODE) xmlReconciliateNs(m_doc, node);
}

void XmlDocHolder::RemoveChildren(xmlNodePtr node) {
  if (!HasRealChildren(node)) return;
  while (node->last) Unlink(node->last);
}

std::string XmlDocHolder::Text(xmlNodePtr node) const {
  return TakeString(xmlNodeGetContent(node));
}

void XmlDocHolder::SetText(xmlNodePtr node, const std::string& text) {
  XmlErrorCapture capture;
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: {
      RemoveChildren(node);
      if (text.empty()) return;
      xmlNodePtr t = xmlNewDocText(m_doc, X(text));
      if (!t) capture.Throw("out of memory");
      LinkLast(node, t);
      return;
    }
    case XML_ATTRIBUTE_NODE: {
      auto* attr = reinterpret_cast<xmlAttrPtr>(node);
      if (attr->parent) {
        if (!xmlSetNsProp(attr->parent, attr->ns, attr->name, X(text)))
          capture.Throw("cannot set the value");
        return;
      }
      RemoveChildren(node);
      xmlNodePtr t = xmlNewDocText(m_doc, X(text));
      if (!t) capture.Throw("out of memory");
      LinkLast(node, t);
      return;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      // Plain data nodes: the content is stored as is.
      xmlNodeSetContent(node, X(text));
      return;
    default:
      ThrowXmlError("the text of this node cannot be set");
  }
}

xmlAttrPtr XmlDocHolder::FindAttribute(xmlNodePtr element, const std::string& name) const {
  for (xmlAttrPtr a = element->properties; a; a = a->next)
    if (XmlNodeName(reinterpret_cast<xmlNodePtr>(a)) == name) return a;
  return nullptr;
}

void XmlDocHolder::SetAttribute(xmlNodePtr element, const std::string& name,
                                const std::string& value, const std::string& prefix,
                                const std::string& namespaceName) {
  XmlErrorCapture capture;
  if (element->type != XML_ELEMENT_NODE) ThrowXmlError("the node is not an element");
  if (namespaceName.empty()) {
    const std::string qualified = prefix.empty() ? name : prefix + ":" + name;
    CheckQualifiedName(qualified);
    xmlAttrPtr existing = FindAttribute(element, qualified);
    const bool ok = existing
                        ? xmlSetNsProp(element, existing->ns, existing->name, X(value)) != nullptr
                        : xmlNewProp(element, X(qualified), X(value)) != nullptr;
    if (!ok) capture.Throw("cannot set the attribute");
    return;
  }
  CheckLocalName(name);
  if (prefix.empty()) ThrowXmlError("an attribute in a namespace needs a prefix");
  CheckLocalName(prefix);
  xmlNsPtr ns = xmlSearchNs(m_doc, element, X(prefix));
  if (!ns || !xmlStrEqual(ns->href, X(namespaceName))) {
    if (element->ns && xmlStrEqual(element->ns->prefix, X(prefix)))
      ThrowXmlError("the prefix " + prefix + " is bound to another namespace");
    ns = xmlNewNs(element, X(namespaceName), X(prefix));
    if (!ns) capture.Throw("the prefix is bound to another namespace");
  }
  if (!xmlSetNsProp(element, ns, X(name), X(value))) capture.Throw("cannot set the attribute");
}

std::vector<xmlNodePtr> XmlDocHolder::Select(xmlNodePtr context, const char* expression) const {
  XmlErrorCapture capture;
  if (!expression) ThrowXmlError(kXmlInvalidPointer);
  std::unique_ptr<xmlXPathContext, XPathContextFree> xpath(xmlXPathNewContext(m_doc));
  if (!xpath) capture.Throw("out of memory");
  xpath->error = XmlErrorCapture::StructuredHandler;
  xpath->userData = &capture;
  for (const auto& [prefix, name] : m_namespaces)
    if (xmlXPathRegisterNs(xpath.get(), X(prefix), X(name)) != 0)
      capture.Throw("cannot declare a selection namespace");
  xpath->node = context;
  std::unique_ptr<xmlXPathObject, XPathObjectFree> result(
      xmlXPathEvalExpression(X(expression), xpath.get()));
  if (!result) capture.Throw("invalid XPath expression");
  if (result->type != XPATH_NODESET) ThrowXmlError("the expression does not select nodes");
  std::vector<xmlNodePtr> nodes;
  if (const xmlNodeSet* set = result->nodesetval) {
    nodes.reserve(static_cast<size_t>(set->nodeNr));
    for (int i = 0; i < set->nodeNr; ++i) {
      // Namespace nodes are copies that die with the result.
      if (set->nodeTab[i]->type != XML_NAMESPACE_DECL) nodes.push_back(set->nodeTab[i]);
    }
  }
  return nodes;
}

std::string XmlDocHolder::Markup(xmlNodePtr node) const {
  if (node->type == XML_DOCUMENT_NODE)
    return Declaration(m_doc, m_doc->encoding) + SaveDocument(m_doc, "UTF-8", XML_SAVE_NO_DECL);
  XmlErrorCapture capture;
  Buffer buffer = NewBuffer();
  if (xmlNodeDump(buffer.get(), m_doc, node, 0, 0) < 0) capture.Throw("cannot serialize the node");
  std::string text = BufferText(buffer);
  // An attribute comes out with the blank that separates it from its element.
  if (node->type == XML_ATTRIBUTE_NODE && !text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

std::string XmlDocHolder::Serialize(const char* encoding, bool indent) const {
  const int format = indent ? XML_SAVE_FORMAT : 0;
  if (encoding || m_doc->encoding) return SaveDocument(m_doc, encoding, format);
  // Without a declared encoding the text is UTF-8 as is, and the declaration
  // carries no encoding.
  return Declaration(m_doc, nullptr) + SaveDocument(m_doc, "UTF-8", format | XML_SAVE_NO_DECL);
}

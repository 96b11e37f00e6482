#include "xmllib/xmlnode.h"

#include <libxml/tree.h>

#include "xmllib/xmldoc.h"
#include "xmllib/xmlerror.h"
#include "xmllib/xmlnodes.h"
#include "xmllib/xmlvalue.h"

namespace {

void RequireNode(const xmlNode* node) {
  if (!node) ThrowXmlError(kXmlInvalidPointer);
}

void RequireText(const char* text) {
  if (!text) ThrowXmlError(kXmlInvalidPointer);
}

bool IsElement(const xmlNode* node) { return node->type == XML_ELEMENT_NODE; }

// Nodes whose children list holds real child nodes.
bool HoldsChildren(const xmlNode* node) {
  return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE ||
         node->type == XML_DOCUMENT_FRAG_NODE;
}

CXmlNodePtr MakeNode(const XmlDocRef& doc, xmlNodePtr node) {
  return std::make_unique<CXmlNode>(doc, node);
}

CXmlNodePtr EmptyNode() { return std::make_unique<CXmlNode>(); }
CXmlNodesPtr EmptyList() { return std::make_unique<CXmlNodes>(); }

std::string OrEmpty(const char* s) { return s ? s : ""; }

// The guard of every node operation: an empty node is a soft assertion and
// fails with the pointer error.
template <typename Operation, typename R, typename Body>
R NodeGuard(const xmlNode* node, Operation&& operation, R failure, Body&& body) {
  PX_SOFT_ASSERT(node != nullptr);
  return XmlGuard(operation, std::move(failure), [&] {
    RequireNode(node);
    return body();
  });
}

}  // namespace

CXmlNode::CXmlNode() = default;

CXmlNode::CXmlNode(std::shared_ptr<XmlDocHolder> doc, xmlNodePtr node)
    : m_doc(node ? std::move(doc) : nullptr), m_node(node) {}

CXmlNode::CXmlNode(const CXmlNode& other) = default;

CXmlNode::CXmlNode(CXmlNodePtr ptr) {
  if (ptr) *this = *ptr;
}

CXmlNode::~CXmlNode() { Release(); }

CXmlNodePtr CXmlNode::operator=(CXmlNodePtr ptr) {
  Release();
  if (ptr) *this = *ptr;
  return ptr;
}

CXmlNode& CXmlNode::operator=(const CXmlNode& other) = default;

void CXmlNode::Release() {
  m_node = nullptr;
  m_doc.reset();
}

BOOL CXmlNode::IsNull() const { return m_node == nullptr; }

BOOL CXmlNode::_GetValue(std::string& value) {
  return NodeGuard(m_node, "CXmlNode::_GetValue", FALSE, [&] {
    value = m_doc->Text(m_node);
    return TRUE;
  });
}

BOOL CXmlNode::_SetValue(const std::string& value) {
  return NodeGuard(m_node, "CXmlNode::_SetValue", FALSE, [&] {
    m_doc->SetText(m_node, value);
    return TRUE;
  });
}

BOOL CXmlNode::_GetAttribute(const char* name, std::string& value) {
  // An empty node fails without a trace here.
  PX_SOFT_ASSERT(!IsNull());
  if (IsNull()) return FALSE;
  return NodeGuard(m_node, "CXmlNode::_GetAttribute", FALSE, [&] {
    RequireText(name);
    if (!IsElement(m_node)) ThrowXmlError("the node has no attributes");
    xmlAttrPtr attr = m_doc->FindAttribute(m_node, name);
    value = attr ? m_doc->Text(reinterpret_cast<xmlNodePtr>(attr)) : std::string();
    return TRUE;
  });
}

BOOL CXmlNode::_SetAttribute(const char* name, const std::string& value, const char* prefix,
                             const char* namespaceName) {
  // An empty node fails without a trace here.
  PX_SOFT_ASSERT(!IsNull());
  if (IsNull()) return FALSE;
  return NodeGuard(m_node, "CXmlNode::_SetAttribute", FALSE, [&] {
    RequireText(name);
    m_doc->SetAttribute(m_node, name, value, OrEmpty(prefix), OrEmpty(namespaceName));
    return TRUE;
  });
}

template <typename T>
T CXmlNode::NumberValue(T defaultValue) {
  std::string text;
  _GetValue(text);
  if (text.empty()) {
    text = XmlValueText(defaultValue);
    _SetValue(text);
  }
  return XmlParseValue<T>(text);
}

template <typename T>
T CXmlNode::NumberAttribute(const char* name, T defaultValue) {
  std::string text;
  _GetAttribute(name, text);
  return XmlParseValue<T>(text.empty() ? XmlValueText(defaultValue) : text);
}

std::string CXmlNode::GetValue(const char* defaultValue) {
  std::string text;
  _GetValue(text);
  if (text.empty() && defaultValue) {
    text = defaultValue;
    _SetValue(text);
  }
  return text;
}

bool CXmlNode::GetValue(bool defaultValue) {
  std::string text;
  _GetValue(text);
  if (text == "1") return true;
  if (text == "0") return false;
  _SetValue(XmlValueText(defaultValue));
  return defaultValue;
}

int CXmlNode::GetValue(int defaultValue) { return NumberValue(defaultValue); }
int64_t CXmlNode::GetValue(int64_t defaultValue) { return NumberValue(defaultValue); }
float CXmlNode::GetValue(float defaultValue) { return NumberValue(defaultValue); }
double CXmlNode::GetValue(double defaultValue) { return NumberValue(defaultValue); }
DWORD CXmlNode::GetValue(DWORD defaultValue) { return NumberValue(defaultValue); }

BOOL CXmlNode::SetValue(const char* value) { return _SetValue(OrEmpty(value)); }
BOOL CXmlNode::SetValue(bool value) { return _SetValue(XmlValueText(value)); }
BOOL CXmlNode::SetValue(int value) { return _SetValue(XmlValueText(value)); }
BOOL CXmlNode::SetValue(int64_t value) { return _SetValue(XmlValueText(value)); }
BOOL CXmlNode::SetValue(float value) { return _SetValue(XmlValueText(value)); }
BOOL CXmlNode::SetValue(double value) { return _SetValue(XmlValueText(value)); }
BOOL CXmlNode::SetValue(DWORD value) { return _SetValue(XmlValueText(value)); }

std::string CXmlNode::GetAttribute(const char* name, const char* defaultValue) {
  std::string text;
  _GetAttribute(name, text);
  if (text.empty() && defaultValue) text = defaultValue;
  return text;
}

bool CXmlNode::GetAttribute(const char* name, bool defaultValue) {
  std::string text;
  _GetAttribute(name, text);
  if (text == "1") return true;
  if (text == "0") return false;
  return defaultValue;
}

int CXmlNode::GetAttribute(const char* name, int defaultValue) {
  return NumberAttribute(name, defaultValue);
}
int64_t CXmlNode::GetAttribute(const char* name, int64_t defaultValue) {
  return NumberAttribute(name, defaultValue);
}
float CXmlNode::GetAttribute(const char* name, float defaultValue) {
  return NumberAttribute(name, defaultValue);
}
double CXmlNode::GetAttribute(const char* name, double defaultValue) {
  return NumberAttribute(name, defaultValue);
}
DWORD CXmlNode::GetAttribute(const char* name, DWORD defaultValue) {
  return NumberAttribute(name, defaultValue);
}

// Every attribute setter writes the value's text through _SetAttribute.
BOOL CXmlNode::SetAttribute(const char* name, const char* value, const char* prefix,
                            const char* ns) {
  return _SetAttribute(name, OrEmpty(value), prefix, ns);
}
BOOL CXmlNode::SetAttribute(const char* name, bool value, const char* prefix, const char* ns) {
  return _SetAttribute(name, XmlValueText(value), prefix, ns);
}
BOOL CXmlNode::SetAttribute(const char* name, int value, const char* prefix, const char* ns) {
  return _SetAttribute(name, XmlValueText(value), prefix, ns);
}
BOOL CXmlNode::SetAttribute(const char* name, int64_t value, const char* prefix, const char* ns) {
  return _SetAttribute(name, XmlValueText(value), prefix, ns);
}
BOOL CXmlNode::SetAttribute(const char* name, float value, const char* prefix, const char* ns) {
  return _SetAttribute(name, XmlValueText(value), prefix, ns);
}
BOOL CXmlNode::SetAttribute(const char* name, double value, const char* prefix, const char* ns) {
  return _SetAttribute(name, XmlValueText(value), prefix, ns);
}
BOOL CXmlNode::SetAttribute(const char* name, DWORD value, const char* prefix, const char* ns) {
  return _SetAttribute(name, XmlValueText(value), prefix, ns);
}

CXmlNodePtr CXmlNode::GetChild(const char* name, BOOL create) {
  return NodeGuard(m_node, "CXmlNode::GetChild", EmptyNode(), [&]() -> CXmlNodePtr {
    RequireText(name);
    // Matched by local name, so a prefixed child is found by its bare name.
    if (HoldsChildren(m_node)) {
      for (xmlNodePtr c = m_node->children; c; c = c->next)
        if (IsElement(c) && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(name)))
          return MakeNode(m_doc, c);
    }
    if (!create) return EmptyNode();
    xmlNodePtr element = m_doc->NewElement(name, "", "");
    m_doc->AppendChild(m_node, element);
    return MakeNode(m_doc, element);
  });
}

CXmlNodePtr CXmlNode::NewChild(const char* name) {
  return NodeGuard(m_node, "CXmlNode::NewChild", EmptyNode(), [&] {
    RequireText(name);
    xmlNodePtr element = m_doc->NewElement(name, "", "");
    m_doc->AppendChild(m_node, element);
    return MakeNode(m_doc, element);
  });
}

void CXmlNode::AttachChild(CXmlNodePtr& child) {
  CXmlNode none;
  AttachChild(child ? *child : none);
}

void CXmlNode::AttachChild(CXmlNode& child) {
  NodeGuard(m_node, "CXmlNode::AttachChild", false, [&] {
    RequireNode(child.m_node);
    m_doc->AppendChild(m_node, child.m_node);
    return true;
  });
}

CXmlNodePtr CXmlNode::GetParent() {
  return NodeGuard(m_node, "CXmlNode::GetParent", EmptyNode(), [&] {
    // Attributes, as in the DOM, have no parent.
    if (m_node->type == XML_ATTRIBUTE_NODE || !m_node->parent) return EmptyNode();
    return MakeNode(m_doc, m_node->parent);
  });
}

std::string CXmlNode::GetName() {
  return NodeGuard(m_node, "CXmlNode::GetName", std::string(), [&] { return XmlNodeName(m_node); });
}

BOOL CXmlNode::RemoveAttribute(const char* name) {
  return NodeGuard(m_node, "CXmlNode::RemoveAttribute", FALSE, [&] {
    RequireText(name);
    if (!IsElement(m_node)) ThrowXmlError("the node has no attributes");
    if (xmlAttrPtr attr = m_doc->FindAttribute(m_node, name))
      m_doc->Unlink(reinterpret_cast<xmlNodePtr>(attr));
    return TRUE;
  });
}

BOOL CXmlNode::HasChildren() {
  return NodeGuard(m_node, "CXmlNode::HasChildren", FALSE, [&] {
    if (HoldsChildren(m_node))
      for (xmlNodePtr c = m_node->children; c; c = c->next)
        if (IsElement(c)) return TRUE;
    return FALSE;
  });
}

CXmlNode& CXmlNode::Detach() {
  NodeGuard(m_node, "CXmlNode::Detach", false, [&] {
    if (m_node->type == XML_ATTRIBUTE_NODE || !m_node->parent) ThrowXmlError(kXmlInvalidPointer);
    m_doc->Unlink(m_node);
    return true;
  });
  return *this;
}

BOOL CXmlNode::Remove() {
  return NodeGuard(m_node, "CXmlNode::Remove", FALSE, [&] {
    m_doc->RemoveChildren(m_node);
    return TRUE;
  });
}

CXmlNodesPtr CXmlNode::GetChildren() {
  return NodeGuard(m_node, "CXmlNode::GetChildren", EmptyList(), [&] {
    std::vector<xmlNodePtr> elements;
    if (HoldsChildren(m_node))
      for (xmlNodePtr c = m_node->children; c; c = c->next)
        if (IsElement(c)) elements.push_back(c);
    return std::make_unique<CXmlNodes>(m_doc, std::move(elements));
  });
}

CXmlNodePtr CXmlNode::SelectSingleNode(const char* expression) {
  const auto operation = [&] {
    return std::string("CXmlNode::SelectSingleNode( ") + XmlTraceText(expression) + " )";
  };
  return NodeGuard(m_node, operation, EmptyNode(), [&] {
    const std::vector<xmlNodePtr> nodes = m_doc->Select(m_node, expression);
    return nodes.empty() ? EmptyNode() : MakeNode(m_doc, nodes.front());
  });
}

CXmlNodesPtr CXmlNode::SelectNodes(const char* expression) {
  return NodeGuard(m_node, "CXmlNode::SelectNodes", EmptyList(), [&] {
    return std::make_unique<CXmlNodes>(m_doc, m_doc->Select(m_node, expression));
  });
}

std::string CXmlNode::GetOuterXml() {
  PX_SOFT_ASSERT(!IsNull());
  if (IsNull()) return std::string();
  return NodeGuard(m_node, "CXmlNode::GetOuterXml", std::string(),
                   [&] { return m_doc->Markup(m_node); });
}

std::string CXmlNode::GetInnerXml() {
  PX_SOFT_ASSERT(!IsNull());
  const std::string outer = GetOuterXml();
  const size_t open = outer.find('>');
  const size_t close = outer.rfind('<');
  if (open == std::string::npos || close == std::string::npos || open == 0 || close == 0 ||
      close <= open)
    return outer;
  return outer.substr(open + 1, close - open - 1);
}

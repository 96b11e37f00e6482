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

const char* BoolText(bool value) { return value ? "1" : "0"; }
std::string OrEmpty(const char* s) { return s ? s : ""; }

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
  PX_SOFT_ASSERT(!IsNull());
  return XmlGuard(
      FALSE,
      [&] {
        RequireNode(m_node);
        value = m_doc->Text(m_node);
        return TRUE;
      },
      [](const char* why) { PxTrace("CXmlNode::_GetValue failed:%s\n", why); });
}

BOOL CXmlNode::_SetValue(const std::string& value) {
  PX_SOFT_ASSERT(!IsNull());
  return XmlGuard(
      FALSE,
      [&] {
        RequireNode(m_node);
        m_doc->SetText(m_node, value);
        return TRUE;
      },
      [](const char* why) { PxTrace("CXmlNode::_SetValue failed:%s\n", why); });
}

BOOL CXmlNode::_GetAttribute(const char* name, std::string& value) {
  PX_SOFT_ASSERT(!IsNull());
  if (IsNull()) return FALSE;
  return XmlGuard(
      FALSE,
      [&] {
        RequireText(name);
        if (!IsElement(m_node)) ThrowXmlError("the node has no attributes");
        xmlAttrPtr attr = m_doc->FindAttribute(m_node, name);
        value = attr ? m_doc->Text(reinterpret_cast<xmlNodePtr>(attr)) : std::string();
        return TRUE;
      },
      [](const char* why) { PxTrace("CXmlNode::_GetAttribute failed:%s\n", why); });
}

BOOL CXmlNode::_SetAttribute(const char* name, const std::string& value, const char* prefix,
                             const char* namespaceName) {
  PX_SOFT_ASSERT(!IsNull());
  if (IsNull()) return FALSE;
  return XmlGuard(
      FALSE,
      [&] {
        RequireText(name);
        m_doc->SetAttribute(m_node, name, value, OrEmpty(prefix), OrEmpty(namespaceName));
        return TRUE;
      },
      [](const char* why) { PxTrace("CXmlNode::_SetAttribute failed:%s\n", why); });
}

std::string CXmlNode::ValueOr(const std::string& defaultText) {
  std::string text;
  _GetValue(text);
  if (text.empty()) {
    text = defaultText;
    _SetValue(text);
  }
  return text;
}

std::string CXmlNode::AttributeOr(const char* name, const std::string& defaultText) {
  std::string text;
  _GetAttribute(name, text);
  return text.empty() ? defaultText : text;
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
  _SetValue(BoolText(defaultValue));
  return defaultValue;
}

int CXmlNode::GetValue(int defaultValue) {
  return XmlParseInt(ValueOr(XmlFormatInt(defaultValue)));
}

int64_t CXmlNode::GetValue(int64_t defaultValue) {
  return XmlParseInt64(ValueOr(XmlFormatInt(defaultValue)));
}

float CXmlNode::GetValue(float defaultValue) {
  return XmlParseFloat(ValueOr(XmlFormatFixed(defaultValue)));
}

double CXmlNode::GetValue(double defaultValue) {
  return XmlParseDouble(ValueOr(XmlFormatScientific(defaultValue)));
}

DWORD CXmlNode::GetValue(DWORD defaultValue) {
  return XmlParseUnsigned(ValueOr(XmlFormatUnsigned(defaultValue)));
}

BOOL CXmlNode::SetValue(const char* value) { return _SetValue(OrEmpty(value)); }
BOOL CXmlNode::SetValue(bool value) { return _SetValue(BoolText(value)); }
BOOL CXmlNode::SetValue(int value) { return _SetValue(XmlFormatInt(value)); }
BOOL CXmlNode::SetValue(int64_t value) { return _SetValue(XmlFormatInt(value)); }
BOOL CXmlNode::SetValue(float value) { return _SetValue(XmlFormatFixed(value)); }
BOOL CXmlNode::SetValue(double value) { return _SetValue(XmlFormatScientific(value)); }
BOOL CXmlNode::SetValue(DWORD value) { return _SetValue(XmlFormatUnsigned(value)); }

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
  return XmlParseInt(AttributeOr(name, XmlFormatInt(defaultValue)));
}

int64_t CXmlNode::GetAttribute(const char* name, int64_t defaultValue) {
  return XmlParseInt64(AttributeOr(name, XmlFormatInt(defaultValue)));
}

float CXmlNode::GetAttribute(const char* name, float defaultValue) {
  return XmlParseFloat(AttributeOr(name, XmlFormatFixed(defaultValue)));
}

double CXmlNode::GetAttribute(const char* name, double defaultValue) {
  return XmlParseDouble(AttributeOr(name, XmlFormatScientific(defaultValue)));
}

DWORD CXmlNode::GetAttribute(const char* name, DWORD defaultValue) {
  return XmlParseUnsigned(AttributeOr(name, XmlFormatUnsigned(defaultValue)));
}

BOOL CXmlNode::SetAttribute(const char* name, const char* value, const char* prefix,
                            const char* namespaceName) {
  return _SetAttribute(name, OrEmpty(value), prefix, namespaceName);
}
BOOL CXmlNode::SetAttribute(const char* name, bool value, const char* prefix,
                            const char* namespaceName) {
  return _SetAttribute(name, BoolText(value), prefix, namespaceName);
}
BOOL CXmlNode::SetAttribute(const char* name, int value, const char* prefix,
                            const char* namespaceName) {
  return _SetAttribute(name, XmlFormatInt(value), prefix, namespaceName);
}
BOOL CXmlNode::SetAttribute(const char* name, int64_t value, const char* prefix,
                            const char* namespaceName) {
  return _SetAttribute(name, XmlFormatInt(value), prefix, namespaceName);
}
BOOL CXmlNode::SetAttribute(const char* name, float value, const char* prefix,
                            const char* namespaceName) {
  return _SetAttribute(name, XmlFormatFixed(value), prefix, namespaceName);
}
BOOL CXmlNode::SetAttribute(const char* name, double value, const char* prefix,
                            const char* namespaceName) {
  return _SetAttribute(name, XmlFormatScientific(value), prefix, namespaceName);
}
BOOL CXmlNode::SetAttribute(const char* name, DWORD value, const char* prefix,
                            const char* namespaceName) {
  return _SetAttribute(name, XmlFormatUnsigned(value), prefix, namespaceName);
}

CXmlNodePtr CXmlNode::GetChild(const char* name, BOOL create) {
  PX_SOFT_ASSERT(!IsNull());
  return XmlGuard(
      EmptyNode(),
      [&]() -> CXmlNodePtr {
        RequireNode(m_node);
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
      },
      [](const char* why) { PxTrace("CXmlNode::GetChild failed:%s\n", why); });
}

CXmlNodePtr CXmlNode::NewChild(const char* name) {
  PX_SOFT_ASSERT(!IsNull());
  return XmlGuard(
      EmptyNode(),
      [&] {
        RequireNode(m_node);
        RequireText(name);
        xmlNodePtr element = m_doc->NewElement(name, "", "");
        m_doc->AppendChild(m_node, element);
        return MakeNode(m_doc, element);
      },
      [](const char* why) { PxTrace("CXmlNode::NewChild failed:%s\n", why); });
}

void CXmlNode::AttachChild(CXmlNodePtr& child) {
  if (child) {
    AttachChild(*child);
    return;
  }
  PxTrace("CXmlNode::AttachChild failed:%s\n", kXmlInvalidPointer);
  PX_SOFT_ASSERT(child != nullptr);
}

void CXmlNode::AttachChild(CXmlNode& child) {
  PX_SOFT_ASSERT(!IsNull());
  XmlGuard(
      false,
      [&] {
        RequireNode(m_node);
        RequireNode(child.m_node);
        m_doc->AppendChild(m_node, child.m_node);
        return true;
      },
      [](const char* why) { PxTrace("CXmlNode::AttachChild failed:%s\n", why); });
}

CXmlNodePtr CXmlNode::GetParent() {
  PX_SOFT_ASSERT(!IsNull());
  return XmlGuard(
      EmptyNode(),
      [&] {
        RequireNode(m_node);
        // Attributes, as in the DOM, have no parent.
        if (m_node->type == XML_ATTRIBUTE_NODE || !m_node->parent) return EmptyNode();
        return MakeNode(m_doc, m_node->parent);
      },
      [](const char* why) { PxTrace("CXmlNode::GetParent failed:%s\n", why); });
}

std::string CXmlNode::GetName() {
  PX_SOFT_ASSERT(!IsNull());
  return XmlGuard(
      std::string(),
      [&] {
        RequireNode(m_node);
        return XmlNodeName(m_node);
      },
      [](const char* why) { PxTrace("CXmlNode::GetName failed:%s\n", why); });
}

BOOL CXmlNode::RemoveAttribute(const char* name) {
  PX_SOFT_ASSERT(!IsNull());
  return XmlGuard(
      FALSE,
      [&] {
        RequireNode(m_node);
        RequireText(name);
        if (!IsElement(m_node)) ThrowXmlError("the node has no attributes");
        if (xmlAttrPtr attr = m_doc->FindAttribute(m_node, name))
          m_doc->Unlink(reinterpret_cast<xmlNodePtr>(attr));
        return TRUE;
      },
      [](const char* why) { PxTrace("CXmlNode::RemoveAttribute failed:%s\n", why); });
}

BOOL CXmlNode::HasChildren() {
  PX_SOFT_ASSERT(!IsNull());
  return XmlGuard(
      FALSE,
      [&] {
        RequireNode(m_node);
        if (HoldsChildren(m_node))
          for (xmlNodePtr c = m_node->children; c; c = c->next)
            if (IsElement(c)) return TRUE;
        return FALSE;
      },
      [](const char* why) { PxTrace("CXmlNode::HasChildren failed:%s\n", why); });
}

CXmlNode& CXmlNode::Detach() {
  PX_SOFT_ASSERT(!IsNull());
  XmlGuard(
      false,
      [&] {
        RequireNode(m_node);
        if (m_node->type == XML_ATTRIBUTE_NODE || !m_node->parent) ThrowXmlError(kXmlInvalidPointer);
        m_doc->Unlink(m_node);
        return true;
      },
      [](const char* why) { PxTrace("CXmlNode::Detach failed:%s\n", why); });
  return *this;
}

BOOL CXmlNode::Remove() {
  PX_SOFT_ASSERT(!IsNull());
  return XmlGuard(
      FALSE,
      [&] {
        RequireNode(m_node);
        m_doc->RemoveChildren(m_node);
        return TRUE;
      },
      [](const char* why) { PxTrace("CXmlNode::Remove failed:%s\n", why); });
}

CXmlNodesPtr CXmlNode::GetChildren() {
  PX_SOFT_ASSERT(!IsNull());
  return XmlGuard(
      EmptyList(),
      [&] {
        RequireNode(m_node);
        std::vector<xmlNodePtr> elements;
        if (HoldsChildren(m_node))
          for (xmlNodePtr c = m_node->children; c; c = c->next)
            if (IsElement(c)) elements.push_back(c);
        return std::make_unique<CXmlNodes>(m_doc, std::move(elements));
      },
      [](const char* why) { PxTrace("CXmlNode::GetChildren failed:%s\n", why); });
}

CXmlNodePtr CXmlNode::SelectSingleNode(const char* expression) {
  PX_SOFT_ASSERT(!IsNull());
  return XmlGuard(
      EmptyNode(),
      [&] {
        RequireNode(m_node);
        const std::vector<xmlNodePtr> nodes = m_doc->Select(m_node, expression);
        return nodes.empty() ? EmptyNode() : MakeNode(m_doc, nodes.front());
      },
      [&](const char* why) {
        PxTrace("CXmlNode::SelectSingleNode( %s ) failed:%s\n", XmlTraceText(expression), why);
      });
}

CXmlNodesPtr CXmlNode::SelectNodes(const char* expression) {
  PX_SOFT_ASSERT(!IsNull());
  return XmlGuard(
      EmptyList(),
      [&] {
        RequireNode(m_node);
        return std::make_unique<CXmlNodes>(m_doc, m_doc->Select(m_node, expression));
      },
      [](const char* why) { PxTrace("CXmlNode::SelectNodes failed:%s\n", why); });
}

std::string CXmlNode::GetOuterXml() {
  PX_SOFT_ASSERT(!IsNull());
  if (IsNull()) return std::string();
  return XmlGuard(
      std::string(), [&] { return m_doc->Markup(m_node); },
      [](const char* why) { PxTrace("CXmlNode::GetOuterXml failed:%s\n", why); });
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

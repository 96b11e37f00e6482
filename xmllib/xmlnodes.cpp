#include "xmllib/xmlnodes.h"

#include <libxml/tree.h>

#include "xmllib/xmldoc.h"
#include "xmllib/xmlerror.h"

CXmlNodes::CXmlNodes() = default;

CXmlNodes::CXmlNodes(std::shared_ptr<XmlDocHolder> doc, std::vector<xmlNodePtr> nodes)
    : m_list(std::make_shared<const List>(List{std::move(doc), std::move(nodes)})) {}

CXmlNodes::CXmlNodes(const CXmlNodes& other) = default;

CXmlNodes::CXmlNodes(CXmlNodesPtr ptr) {
  if (ptr) *this = *ptr;
}

CXmlNodes::~CXmlNodes() { Release(); }

CXmlNodesPtr CXmlNodes::operator=(CXmlNodesPtr ptr) {
  Release();
  if (ptr) *this = *ptr;
  return ptr;
}

CXmlNodes& CXmlNodes::operator=(const CXmlNodes& other) = default;

void CXmlNodes::Release() { m_list.reset(); }

LONG CXmlNodes::GetCount() {
  PX_SOFT_ASSERT(m_list != nullptr);
  return XmlGuard("CXmlNodes::GetCount", LONG{-1}, [&] {
    if (!m_list) ThrowXmlError(kXmlInvalidPointer);
    return static_cast<LONG>(m_list->nodes.size());
  });
}

CXmlNodePtr CXmlNodes::GetItem(LONG index) {
  PX_SOFT_ASSERT(m_list != nullptr);
  PX_SOFT_ASSERT(!m_list || (index >= 0 && static_cast<size_t>(index) < m_list->nodes.size()));
  return XmlGuard("CXmlNodes::GetItem", std::make_unique<CXmlNode>(), [&] {
    if (!m_list) ThrowXmlError(kXmlInvalidPointer);
    // An index outside the list gives no item, not an error.
    if (index < 0 || static_cast<size_t>(index) >= m_list->nodes.size())
      return std::make_unique<CXmlNode>();
    return std::make_unique<CXmlNode>(m_list->doc, m_list->nodes[static_cast<size_t>(index)]);
  });
}

CXmlNodePtr CXmlNodes::GetItem(const char* name) {
  PX_SOFT_ASSERT(m_list != nullptr);
  PX_SOFT_ASSERT(name != nullptr);
  return XmlGuard("CXmlNodes::GetItem", std::make_unique<CXmlNode>(), [&] {
    if (!m_list || !name) ThrowXmlError(kXmlInvalidPointer);
    for (xmlNodePtr node : m_list->nodes)
      if (XmlNodeName(node) == name) return std::make_unique<CXmlNode>(m_list->doc, node);
    return std::make_unique<CXmlNode>();
  });
}

CXmlNodePtr CXmlNodes::operator[](LONG index) { return GetItem(index); }

CXmlNodePtr CXmlNodes::operator[](const char* name) { return GetItem(name); }

#pragma once
// CXmlNodes: the nodes a selection gave, in document order. Copies share the
// list; items handed out stay valid after the list object is gone.

#include <memory>
#include <vector>

#include "xmllib/xmlnode.h"

class CXmlNodes {
 public:
  CXmlNodes();
  CXmlNodes(std::shared_ptr<XmlDocHolder> doc, std::vector<_xmlNode*> nodes);
  CXmlNodes(const CXmlNodes& other);
  CXmlNodes(CXmlNodesPtr ptr);  // takes the list; the pointed object dies with ptr
  ~CXmlNodes();

  // Holds the pointed object's list and hands the pointer back.
  CXmlNodesPtr operator=(CXmlNodesPtr ptr);
  CXmlNodes& operator=(const CXmlNodes& other);

  void Release();

  // The number of items; -1 for an empty list object (traced).
  LONG GetCount();
  CXmlNodePtr GetItem(LONG index);
  // The first item whose qualified name is exactly name.
  CXmlNodePtr GetItem(const char* name);
  CXmlNodePtr operator[](LONG index);
  CXmlNodePtr operator[](const char* name);

 private:
  struct List {
    std::shared_ptr<XmlDocHolder> doc;
    std::vector<_xmlNode*> nodes;
  };
  std::shared_ptr<const List> m_list;
};

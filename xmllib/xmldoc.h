#pragma once
// The shared holder of one libxml2 document and the tree primitives the node
// objects use. The holder owns the document and every node that was created
// loose or taken out of the tree; nothing is freed before the last document,
// node or list object that refers to the holder is gone. So a node object
// never dangles: removing, detaching or replacing content only unlinks.
// Every primitive that can fail raises XmlError.

#include <libxml/tree.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

using XmlNamespaceMap = std::map<std::string, std::string>;  // prefix -> namespace name

class XmlDocHolder {
 public:
  explicit XmlDocHolder(xmlDocPtr doc);
  ~XmlDocHolder();
  // A shared holder of doc; doc is freed when even that fails.
  static std::shared_ptr<XmlDocHolder> Adopt(xmlDocPtr doc);
  XmlDocHolder(const XmlDocHolder&) = delete;
  XmlDocHolder& operator=(const XmlDocHolder&) = delete;

  xmlDocPtr Doc() const { return m_doc; }

  // Declarations that prefixes in XPath expressions resolve through.
  void SetSelectionNamespaces(XmlNamespaceMap namespaces) { m_namespaces = std::move(namespaces); }

  // A new element outside the tree: "prefix:name" in the namespace, or the
  // bare name without one.
  xmlNodePtr NewElement(const std::string& name, const std::string& prefix,
                        const std::string& namespaceName);

  // Appends child as the last child of parent, taking it from wherever it
  // was. Text nodes are never merged, so node objects stay valid.
  void AppendChild(xmlNodePtr parent, xmlNodePtr child);
  // Takes node out of its parent; the holder keeps it.
  void Unlink(xmlNodePtr node);
  // Takes every child out of node (all kinds).
  void RemoveChildren(xmlNodePtr node);

  // The node's text: descendants' text joined for elements and documents.
  std::string Text(xmlNodePtr node) const;
  // The whole content of an element (or an attribute's value, or a text,
  // comment or instruction's data) becomes the text, written as is.
  void SetText(xmlNodePtr node, const std::string& text);

  // Attribute by its full name ("p:n" or "n"); nullptr when missing.
  xmlAttrPtr FindAttribute(xmlNodePtr element, const std::string& name) const;
  // Creates or replaces the attribute "prefix:name" (the bare name without a
  // prefix) in the namespace (none when empty) with the value as is.
  void SetAttribute(xmlNodePtr element, const std::string& name, const std::string& value,
                    const std::string& prefix, const std::string& namespaceName);

  // Nodes an XPath 1.0 expression selects from context, in document order.
  std::vector<xmlNodePtr> Select(xmlNodePtr context, const char* expression) const;

  // The node's markup in UTF-8; for the document node the declaration too.
  std::string Markup(xmlNodePtr node) const;
  // The document as a file's bytes: in the given encoding (null: the one the
  // document declares, UTF-8 without one), optionally indented.
  std::string Serialize(const char* encoding, bool indent) const;

 private:
  void KeepLoose(xmlNodePtr node) { m_loose.insert(node); }

  xmlDocPtr m_doc;
  std::unordered_set<xmlNodePtr> m_loose;
  XmlNamespaceMap m_namespaces;
};

using XmlDocRef = std::shared_ptr<XmlDocHolder>;

// The DOM name of a node: the qualified name of elements and attributes,
// "#text", "#comment", "#document" and so on for the others.
std::string XmlNodeName(const xmlNode* node);

#pragma once
// CXmlNode: one node of an XML document. Copies share the node; the node and
// its document stay alive while any node or list object refers to them, even
// after the CXml that made them is closed or gone.
//
// Failures follow the layer's convention: a trace line naming the operation
// and the reason, a soft assertion, and the failure value (FALSE, an empty
// string, an empty node or list). An empty node accepts every call.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/pxtypes.h"

struct _xmlNode;
class XmlDocHolder;
class CXmlNode;
class CXmlNodes;

// Owning pointers in which every call hands out a node or a list; a returned
// one is never null.
using CXmlNodePtr = std::unique_ptr<CXmlNode>;
using CXmlNodesPtr = std::unique_ptr<CXmlNodes>;

class CXmlNode {
 public:
  CXmlNode();
  CXmlNode(std::shared_ptr<XmlDocHolder> doc, _xmlNode* node);
  CXmlNode(const CXmlNode& other);
  CXmlNode(CXmlNodePtr ptr);  // takes the node; the pointed object dies with ptr
  ~CXmlNode();

  // Holds the pointed object's node and hands the pointer back.
  CXmlNodePtr operator=(CXmlNodePtr ptr);
  CXmlNode& operator=(const CXmlNode& other);

  void Release();
  BOOL IsNull() const;

  // Primitives.
  BOOL _GetValue(std::string& value);
  BOOL _SetValue(const std::string& value);
  BOOL _GetAttribute(const char* name, std::string& value);
  BOOL _SetAttribute(const char* name, const std::string& value, const char* prefix,
                     const char* namespaceName);

  // The node's text, parsed; the default's text is written first when the
  // text is empty (for bool: when it is neither "1" nor "0").
  std::string GetValue(const char* defaultValue);
  bool GetValue(bool defaultValue);
  int GetValue(int defaultValue);
  int64_t GetValue(int64_t defaultValue);
  float GetValue(float defaultValue);
  double GetValue(double defaultValue);
  DWORD GetValue(DWORD defaultValue);

  BOOL SetValue(const char* value);
  BOOL SetValue(bool value);
  BOOL SetValue(int value);
  BOOL SetValue(int64_t value);
  BOOL SetValue(float value);
  BOOL SetValue(double value);
  BOOL SetValue(DWORD value);

  // The attribute parsed; the default when it is empty or missing. Nothing is written.
  std::string GetAttribute(const char* name, const char* defaultValue);
  bool GetAttribute(const char* name, bool defaultValue);
  int GetAttribute(const char* name, int defaultValue);
  int64_t GetAttribute(const char* name, int64_t defaultValue);
  float GetAttribute(const char* name, float defaultValue);
  double GetAttribute(const char* name, double defaultValue);
  DWORD GetAttribute(const char* name, DWORD defaultValue);

  BOOL SetAttribute(const char* name, const char* value, const char* prefix = "",
                    const char* namespaceName = "");
  BOOL SetAttribute(const char* name, bool value, const char* prefix = "",
                    const char* namespaceName = "");
  BOOL SetAttribute(const char* name, int value, const char* prefix = "",
                    const char* namespaceName = "");
  BOOL SetAttribute(const char* name, int64_t value, const char* prefix = "",
                    const char* namespaceName = "");
  BOOL SetAttribute(const char* name, float value, const char* prefix = "",
                    const char* namespaceName = "");
  BOOL SetAttribute(const char* name, double value, const char* prefix = "",
                    const char* namespaceName = "");
  BOOL SetAttribute(const char* name, DWORD value, const char* prefix = "",
                    const char* namespaceName = "");

  // Tree.
  CXmlNodePtr GetChild(const char* name, BOOL create = TRUE);
  CXmlNodePtr NewChild(const char* name);
  void AttachChild(CXmlNodePtr& child);
  void AttachChild(CXmlNode& child);
  CXmlNodePtr GetParent();
  std::string GetName();
  BOOL RemoveAttribute(const char* name);
  BOOL HasChildren();
  CXmlNode& Detach();
  BOOL Remove();
  CXmlNodesPtr GetChildren();
  CXmlNodePtr SelectSingleNode(const char* expression);
  CXmlNodesPtr SelectNodes(const char* expression);
  std::string GetOuterXml();
  std::string GetInnerXml();

 private:
  // The text parsed; an empty one is replaced by the default's text first.
  template <typename T>
  T NumberValue(T defaultValue);
  // The attribute parsed; an empty or missing one reads as the default's text.
  template <typename T>
  T NumberAttribute(const char* name, T defaultValue);

  std::shared_ptr<XmlDocHolder> m_doc;
  _xmlNode* m_node = nullptr;
};

#include "xmllib/xmlnodes.h"

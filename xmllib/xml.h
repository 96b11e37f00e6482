#pragma once
// CXml: an XML document that is opened, loaded from text or created, handed
// out as nodes, queried with XPath 1.0 and saved. Texts are UTF-8.
//
// Failures follow the layer's convention: a trace line such as
// "CXml::Open( %s ) failed:%s\n", a soft assertion, and the failure value
// (FALSE, an empty string, an empty node or list; never a null pointer).

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "platform/pxtypes.h"
#include "xmllib/xmlnode.h"
#include "xmllib/xmlnodes.h"

class XmlDocHolder;

class CXml {
 public:
  CXml();
  ~CXml();
  CXml(const CXml&) = delete;
  CXml& operator=(const CXml&) = delete;

  // Closes what is open and starts a fresh empty document.
  BOOL CreateInstance();
  // Loads an existing file; a missing one changes nothing.
  BOOL Open(const char* path);
  // A new document with the root element "prefix:rootName" in the namespace.
  BOOL Create(const char* rootName, const char* prefix = "", const char* namespaceName = "");
  // Loads the document from UTF-8 text.
  BOOL LoadXml(const char* text);
  void Close();

  // The path of the last open or successful named save.
  std::string GetFilePath() const;
  // Why the last open or save failed, with the system's reason for a file
  // that could not be read or written; empty after one that succeeded.
  const std::string& GetLastError() const { return m_lastError; }

  // A new element of the document, placed nowhere in it yet.
  CXmlNodePtr CreateNode(const char* name, const char* prefix = "", const char* namespaceName = "");
  // Declares a prefix for XPath expressions (after open, create or load).
  void AddNamespace(const char* prefix, const char* namespaceName);
  CXmlNodePtr GetRoot();
  CXmlNodePtr SelectSingleNode(const char* expression);
  CXmlNodesPtr SelectNodes(const char* expression);

  // Null path: the remembered one. A named save that succeeds is remembered.
  // The file is replaced only once the whole document is written.
  BOOL Save(const char* path = nullptr);
  BOOL SaveWithFormatted(const char* path = nullptr, const char* encoding = "UTF-8");

  std::string Base64Encode(const BYTE* bytes, DWORD count);
  // length receives the decoded byte count; the bytes go into buffer when it
  // is given and its capacity holds them (a null buffer asks for the length).
  BOOL Base64Decode(const char* text, BYTE* buffer, size_t capacity, LONG& length);

 private:
  // operation names the calling save in the trace line.
  BOOL SaveAs(const char* path, const char* encoding, bool indent, const char* operation);

  std::shared_ptr<XmlDocHolder> m_doc;
  std::string m_filePath;
  std::map<std::string, std::string> m_namespaces;
  std::string m_lastError;
};

#include "xmllib/xml.h"

#include <libxml/parser.h>

#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "xmllib/base64.h"
#include "xmllib/xmldoc.h"
#include "xmllib/xmlerror.h"
#include "xmllib/xmlfile.h"

namespace {

// Never from the network, whitespace-only text dropped, every string owned
// by its node (so no node depends on a parser dictionary).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NODICT;

struct ParserFree {
  void operator()(xmlParserCtxtPtr c) const { xmlFreeParserCtxt(c); }
};

// Runs one read on a fresh parser context whose reports go to a capture;
// a document that is not well-formed raises the parser's message.
template <typename Read>
XmlDocRef Parse(Read&& read) {
  XmlErrorCapture capture;
  std::unique_ptr<xmlParserCtxt, ParserFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) capture.Throw("out of memory");
  ctxt->_private = &capture;
  ctxt->sax->serror = XmlErrorCapture::ParserHandler;
  xmlDocPtr doc = read(ctxt.get());
  if (!doc || !ctxt->wellFormed) {
    xmlFreeDoc(doc);
    capture.Throw("the document is not well-formed");
  }
  return XmlDocHolder::Adopt(doc);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding named in the XML declaration at the start of text, or "".
std::string DeclaredEncoding(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.substr(0, 5) != "<?xml" || text.size() < 6 || !IsBlank(text[5])) return {};
  text = text.substr(0, text.find("?>"));
  for (size_t at = text.find("encoding"); at != std::string_view::npos;
       at = text.find("encoding", at + 1)) {
    if (!IsBlank(text[at - 1])) continue;
    size_t i = at + 8;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size() || text[i] != '=') continue;
    ++i;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) continue;
    const size_t end = text.find(text[i], i + 1);
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(i + 1, end - i - 1));
  }
  return {};
}

void RequireDocument(const XmlDocRef& doc) {
  if (!doc) ThrowXmlError(kXmlInvalidPointer);
}

std::string OrEmpty(const char* s) { return s ? s : ""; }

}  // namespace

CXml::CXml() = default;

CXml::~CXml() { Close(); }

BOOL CXml::CreateInstance() {
  Close();
  XmlLibraryInit();
  try {
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (doc) m_doc = XmlDocHolder::Adopt(doc);
  } catch (...) {
  }
  PX_SOFT_ASSERT(m_doc != nullptr);
  return m_doc ? TRUE : FALSE;
}

BOOL CXml::Open(const char* path) {
  PX_SOFT_ASSERT(path != nullptr);
  m_lastError.clear();
  if (!XmlFileExists(path)) {
    m_lastError = path ? XmlInputFile(path).Error() : "no file name";
    return FALSE;
  }
  if (!CreateInstance()) {
    m_lastError = "no document";
    return FALSE;
  }
  // Remembered before loading: a file that does not parse is still the path.
  m_filePath = path;
  return XmlGuard([&] { return std::string("CXml::Open( ") + path + " )"; }, FALSE,
                  [&] {
                    try {
                      m_doc = Parse([&](xmlParserCtxtPtr ctxt) -> xmlDocPtr {
                        XmlInputFile file(path);
                        if (!file.IsOpen()) ThrowXmlIoError(file.Error());
                        xmlDocPtr doc = xmlCtxtReadIO(ctxt, XmlInputFile::Read, nullptr, &file,
                                                      nullptr, nullptr, kParseOptions);
                        if (!file.Error().empty()) {
                          xmlFreeDoc(doc);
                          ThrowXmlIoError(file.Error());
                        }
                        return doc;
                      });
                    } catch (const std::exception& e) {
                      m_lastError = e.what();
                      throw;
                    }
                    return TRUE;
                  });
}

BOOL CXml::Create(const char* rootName, const char* prefix, const char* namespaceName) {
  if (!CreateInstance()) return FALSE;
  m_filePath.clear();
  return XmlGuard(
      [&] {
        return std::string("CXml::Create( ") + XmlTraceText(rootName) + ", " +
               XmlTraceText(prefix) + ", " + XmlTraceText(namespaceName) + ")";
      },
      FALSE,
      [&] {
        if (!rootName) ThrowXmlError(kXmlInvalidPointer);
        xmlNodePtr root = m_doc->NewElement(rootName, OrEmpty(prefix), OrEmpty(namespaceName));
        m_doc->AppendChild(reinterpret_cast<xmlNodePtr>(m_doc->Doc()), root);
        return TRUE;
      });
}

BOOL CXml::LoadXml(const char* text) {
  PX_SOFT_ASSERT(text != nullptr);
  if (!CreateInstance()) return FALSE;
  return XmlGuard("CXml::LoadXml", FALSE, [&] {
    if (!text) ThrowXmlError(kXmlInvalidPointer);
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(INT_MAX)) ThrowXmlError("the text is too long");
    // The text is characters already: its declaration names no byte
    // encoding to decode, only the one a save writes.
    XmlDocRef doc = Parse([&](xmlParserCtxtPtr ctxt) {
      return xmlCtxtReadMemory(ctxt, text, static_cast<int>(length), nullptr, nullptr,
                               kParseOptions | XML_PARSE_IGNORE_ENC);
    });
    xmlDocPtr d = doc->Doc();
    xmlFree(const_cast<xmlChar*>(d->encoding));
    d->encoding = nullptr;
    const std::string declared = DeclaredEncoding(text);
    if (!declared.empty())
      d->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>(declared.c_str()));
    m_doc = std::move(doc);
    return TRUE;
  });
}

void CXml::Close() {
  m_namespaces.clear();
  m_filePath.clear();
  m_doc.reset();
}

std::string CXml::GetFilePath() const { return m_filePath; }

CXmlNodePtr CXml::CreateNode(const char* name, const char* prefix, const char* namespaceName) {
  PX_SOFT_ASSERT(m_doc != nullptr);
  return XmlGuard(
      [&] {
        return std::string("CXml::CreateNode( ") + XmlTraceText(name) + ", " +
               XmlTraceText(prefix) + ", " + XmlTraceText(namespaceName) + ")";
      },
      std::make_unique<CXmlNode>(),
      [&] {
        RequireDocument(m_doc);
        if (!name) ThrowXmlError(kXmlInvalidPointer);
        xmlNodePtr node = m_doc->NewElement(name, OrEmpty(prefix), OrEmpty(namespaceName));
        return std::make_unique<CXmlNode>(m_doc, node);
      });
}

void CXml::AddNamespace(const char* prefix, const char* namespaceName) {
  PX_SOFT_ASSERT(m_doc != nullptr);
  XmlGuard(
      [&] {
        return std::string("CXml::AddNamespace( ") + XmlTraceText(prefix) + ", " +
               XmlTraceText(namespaceName) + ")";
      },
      false,
      [&] {
        if (!prefix || !namespaceName) ThrowXmlError(kXmlInvalidPointer);
        m_namespaces[prefix] = namespaceName;
        RequireDocument(m_doc);
        for (const auto& entry : m_namespaces)
          if (xmlValidateNCName(reinterpret_cast<const xmlChar*>(entry.first.c_str()), 0) != 0)
            ThrowXmlError("invalid prefix: " + entry.first);
        m_doc->SetSelectionNamespaces(m_namespaces);
        return true;
      });
}

CXmlNodePtr CXml::GetRoot() {
  PX_SOFT_ASSERT(m_doc != nullptr);
  return XmlGuard("CXml::GetRoot", std::make_unique<CXmlNode>(), [&] {
    RequireDocument(m_doc);
    return std::make_unique<CXmlNode>(m_doc, xmlDocGetRootElement(m_doc->Doc()));
  });
}

CXmlNodePtr CXml::SelectSingleNode(const char* expression) {
  PX_SOFT_ASSERT(m_doc != nullptr);
  CXmlNode root(GetRoot());
  return root.IsNull() ? std::make_unique<CXmlNode>() : root.SelectSingleNode(expression);
}

CXmlNodesPtr CXml::SelectNodes(const char* expression) {
  PX_SOFT_ASSERT(m_doc != nullptr);
  CXmlNode root(GetRoot());
  return root.IsNull() ? std::make_unique<CXmlNodes>() : root.SelectNodes(expression);
}

BOOL CXml::SaveAs(const char* path, const char* encoding, bool indent, const char* operation) {
  PX_SOFT_ASSERT(m_doc != nullptr);
  m_lastError.clear();
  if (!m_doc) {
    m_lastError = "no document";
    return FALSE;
  }
  PX_SOFT_ASSERT(path != nullptr || !m_filePath.empty());
  const auto name = [&] { return std::string(operation) + "( " + XmlTraceText(path) + " )"; };
  return XmlGuard(name, FALSE, [&] {
    try {
      const std::string target = path ? path : m_filePath;
      if (target.empty()) ThrowXmlError("no file name");
      const std::string bytes = m_doc->Serialize(encoding, indent);
      std::string error;
      if (!XmlWriteFileReplacing(target, bytes.data(), bytes.size(), error)) ThrowXmlIoError(error);
    } catch (const std::exception& e) {
      m_lastError = e.what();
      throw;
    }
    if (path) m_filePath = path;
    return TRUE;
  });
}

BOOL CXml::Save(const char* path) { return SaveAs(path, nullptr, false, "CXml::Save"); }

BOOL CXml::SaveWithFormatted(const char* path, const char* encoding) {
  PX_SOFT_ASSERT(encoding != nullptr);
  return SaveAs(path, encoding ? encoding : "", true, "CXml::SaveWithFormatted");
}

std::string CXml::Base64Encode(const BYTE* bytes, DWORD count) {
  PX_SOFT_ASSERT(m_doc != nullptr);
  PX_SOFT_ASSERT(bytes != nullptr);
  return XmlGuard("CXml::Base64Encode", std::string(), [&] {
    RequireDocument(m_doc);
    if (!bytes && count > 0) ThrowXmlError(kXmlInvalidPointer);
    return Base64EncodeBytes(bytes, count);
  });
}

BOOL CXml::Base64Decode(const char* text, BYTE* buffer, size_t capacity, LONG& length) {
  PX_SOFT_ASSERT(m_doc != nullptr);
  return XmlGuard("CXml::Base64Decode", FALSE, [&] {
    RequireDocument(m_doc);
    if (!text) ThrowXmlError(kXmlInvalidPointer);
    std::vector<uint8_t> bytes;
    if (!Base64DecodeText(text, bytes)) ThrowXmlError("invalid Base64 text");
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) ThrowXmlError("the data is too long");
    length = static_cast<LONG>(bytes.size());
    if (buffer) {
      if (bytes.size() > capacity)
        ThrowXmlError("the buffer holds " + std::to_string(capacity) + " bytes, " +
                      std::to_string(bytes.size()) + " are needed");
      if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    }
    return TRUE;
  });
}

#include "xmllib/xmlerror.h"

#include <libxml/encoding.h>
#include <libxml/globals.h>
#include <libxml/parser.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

void ThrowXmlError(std::string message) { throw XmlError(std::move(message)); }

void ThrowXmlIoError(std::string message) { throw XmlIoError(std::move(message)); }

void XmlLibraryInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlAddEncodingAlias("GBK", "GB2312");
  });
}

namespace {

std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

void GenericHandler(void* capture, const char* fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  static_cast<XmlErrorCapture*>(capture)->RecordText(line, true);
}

}  // namespace

XmlErrorCapture::XmlErrorCapture() {
  XmlLibraryInit();
  m_oldStructured = xmlStructuredError;
  m_oldStructuredContext = xmlStructuredErrorContext;
  m_oldGeneric = xmlGenericError;
  m_oldGenericContext = xmlGenericErrorContext;
  xmlSetStructuredErrorFunc(this, StructuredHandler);
  xmlSetGenericErrorFunc(this, GenericHandler);
}

XmlErrorCapture::~XmlErrorCapture() {
  xmlSetStructuredErrorFunc(m_oldStructuredContext, m_oldStructured);
  xmlSetGenericErrorFunc(m_oldGenericContext, m_oldGeneric);
}

void XmlErrorCapture::Record(const xmlError* error) {
  if (!error) return;
  std::string text = Trimmed(error->message);
  if (error->line > 0) text += " (line " + std::to_string(error->line) + ")";
  RecordText(text.c_str(), error->level != XML_ERR_WARNING);
}

void XmlErrorCapture::RecordText(const char* text, bool isError) {
  std::string& slot = isError ? m_error : m_warning;
  if (!slot.empty()) return;
  slot = Trimmed(text);
  if (slot.empty()) slot = "unknown error";
  if (isError) m_hasError = true;
}

std::string XmlErrorCapture::Message(const char* fallback) const {
  if (!m_error.empty()) return m_error;
  if (!m_warning.empty()) return m_warning;
  return fallback;
}

void XmlErrorCapture::Throw(const char* fallback) const { ThrowXmlError(Message(fallback)); }

void XmlErrorCapture::ParserHandler(void* parserContext, xmlErrorPtr error) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(parserContext);
  if (ctxt && ctxt->_private) static_cast<XmlErrorCapture*>(ctxt->_private)->Record(error);
}

void XmlErrorCapture::StructuredHandler(void* capture, xmlErrorPtr error) {
  if (capture) static_cast<XmlErrorCapture*>(capture)->Record(error);
}

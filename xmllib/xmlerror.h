#pragma once
// Failure plumbing of the XML layer: the internal error that an operation
// raises, the guard that turns it into a trace line, a soft assertion and the
// failure value, and the capture of libxml2's own error reports.

#include <libxml/xmlerror.h>

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/pxtrace.h"

// The message of a request on a missing document or an empty node.
inline constexpr const char* kXmlInvalidPointer = "Invalid pointer";

// Raised inside an operation; never leaves the layer.
class XmlError : public std::exception {
 public:
  explicit XmlError(std::string message) : m_message(std::move(message)) {}
  const char* what() const noexcept override { return m_message.c_str(); }

 private:
  std::string m_message;
};

// A file that cannot be read or written: an ordinary failure of the
// system, traced but never asserted.
class XmlIoError : public XmlError {
 public:
  using XmlError::XmlError;
};

[[noreturn]] void ThrowXmlError(std::string message);
[[noreturn]] void ThrowXmlIoError(std::string message);

// libxml2 set up once per process: parser globals and the "GB2312" alias,
// so such documents decode and encode as GBK, the superset they are in use.
void XmlLibraryInit();

// While alive, every libxml2 report of this thread lands here instead of the
// console; the first error (or, without one, the first warning) is kept.
class XmlErrorCapture {
 public:
  XmlErrorCapture();
  ~XmlErrorCapture();
  XmlErrorCapture(const XmlErrorCapture&) = delete;
  XmlErrorCapture& operator=(const XmlErrorCapture&) = delete;

  bool HasError() const { return m_hasError; }
  // The captured text, or fallback when libxml2 said nothing.
  std::string Message(const char* fallback) const;
  // Raises the captured error (or fallback) as an XmlError.
  [[noreturn]] void Throw(const char* fallback) const;

  void Record(const xmlError* error);
  void RecordText(const char* text, bool isError);

  // Handler for a parser context's own structured error channel; the
  // context's _private must point at the capture.
  static void ParserHandler(void* parserContext, xmlErrorPtr error);
  // Handler for an XPath context (userData = the capture).
  static void StructuredHandler(void* capture, xmlErrorPtr error);

 private:
  std::string m_error;
  std::string m_warning;
  bool m_hasError = false;
  xmlStructuredErrorFunc m_oldStructured;
  void* m_oldStructuredContext;
  xmlGenericErrorFunc m_oldGeneric;
  void* m_oldGenericContext;
};

// Runs body(); an XmlError or any other exception becomes the trace line
// "<operation> failed:<reason>", a soft assertion (not for an XmlIoError)
// and the failure value. operation is a text or a function that makes it
// (called on failure only).
template <typename Operation, typename R, typename Body>
R XmlGuard(Operation&& operation, R failure, Body&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    try {
      if constexpr (std::is_invocable_v<Operation>)
        PxTrace("%s failed:%s\n", std::string(operation()).c_str(), e.what());
      else
        PxTrace("%s failed:%s\n", operation, e.what());
    } catch (...) {
    }
    if (!dynamic_cast<const XmlIoError*>(&e)) PxSoftAssertFailed("XML operation failed", __FILE__, __LINE__);
    return failure;
  }
}

// Text of a possibly null argument for a trace line.
inline const char* XmlTraceText(const char* s) { return s ? s : "(null)"; }

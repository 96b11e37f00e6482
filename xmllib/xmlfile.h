#pragma once
// Files of the XML layer. Paths are UTF-8 narrow strings used exactly as
// given: no URI unescaping, no current-directory lookups beyond the path.

#include <cstddef>
#include <functional>
#include <string>

// An existing file that can be opened for reading (a directory counts as missing).
bool XmlFileExists(const char* path);

// A file open for reading, fed to the parser through Read.
class XmlInputFile {
 public:
  explicit XmlInputFile(const char* path);
  ~XmlInputFile();
  XmlInputFile(const XmlInputFile&) = delete;
  XmlInputFile& operator=(const XmlInputFile&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  const std::string& Error() const { return m_error; }
  // Parser read callback: ctx is the XmlInputFile; -1 on a read error.
  static int Read(void* ctx, char* buffer, int len);

 private:
  int m_fd = -1;
  std::string m_error;
};

// The one way the layer writes a file: a temporary file in the target's
// folder, every write checked, flushed and closed, then renamed over the
// target. On failure the old file stays and error says why. A device or a
// pipe is not replaced but written into.
bool XmlWriteFileReplacing(const std::string& path, const void* data, size_t size,
                           std::string& error);

// The same for contents made piece by piece, so that a large file never has
// to be whole in memory: `produce` hands every piece to the write function
// it is given, and may put bytes over ones it wrote before (a length known
// only later) with the rewrite function, at an offset from the start of the
// file. Both answer false once a write has failed. When `produce` answers
// false on its own, nothing is replaced and error keeps the text it set.
using XmlPieceWriter = std::function<bool(const void* data, size_t size)>;
using XmlPieceRewriter = std::function<bool(size_t offset, const void* data, size_t size)>;
bool XmlWriteFileReplacing(
    const std::string& path,
    const std::function<bool(const XmlPieceWriter& write, const XmlPieceRewriter& rewrite)>& produce,
    std::string& error);

#include "xmllib/xmlfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace {

std::string ErrnoText(const char* what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

int OpenForReading(const char* path, int& err) {
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Creates a fresh file beside the target; the process umask gives it the
// permissions any new file would get.
int CreateTemporaryBeside(const std::string& path, std::string& tempPath) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::random_device seed;
  std::mt19937_64 random(seed());
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += kChars[random() % (sizeof kChars - 1)];
    tempPath = folder + "." + name + "." + suffix + ".tmp";
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Appends pieces to fd; the first failure's errno stays in err and every
// later piece is refused.
XmlPieceWriter PieceWriter(int fd, int& err) {
  return [fd, &err](const void* piece, size_t n) {
    if (err) return false;
    if (WriteAll(fd, static_cast<const char*>(piece), n)) return true;
    err = errno ? errno : EIO;
    return false;
  };
}

// Writes the producer's pieces straight into an existing node (a device or
// a pipe), which has no later bytes to put back.
bool WriteInto(
    const std::string& path,
    const std::function<bool(const XmlPieceWriter& write, const XmlPieceRewriter& rewrite)>& produce,
    std::string& error) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = ErrnoText("cannot open the file", errno);
    return false;
  }
  int err = 0;
  const XmlPieceWriter write = PieceWriter(fd, err);
  const XmlPieceRewriter rewrite = [&err](size_t, const void*, size_t) {
    if (!err) err = ESPIPE;
    return false;
  };
  const bool produced = produce(write, rewrite);
  bool ok = produced && err == 0;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok && (err || produced)) error = ErrnoText("cannot write the file", err ? err : EIO);
  return ok;
}

}  // namespace

bool XmlFileExists(const char* path) {
  if (!path || !*path) return false;
  int err = 0;
  const int fd = OpenForReading(path, err);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

XmlInputFile::XmlInputFile(const char* path) {
  int err = 0;
  m_fd = path ? OpenForReading(path, err) : -1;
  if (m_fd < 0) m_error = ErrnoText("cannot open the file", path ? err : EINVAL);
}

XmlInputFile::~XmlInputFile() {
  if (m_fd >= 0) ::close(m_fd);
}

int XmlInputFile::Read(void* ctx, char* buffer, int len) {
  auto* self = static_cast<XmlInputFile*>(ctx);
  if (len <= 0) return 0;
  for (;;) {
    const ssize_t n = ::read(self->m_fd, buffer, static_cast<size_t>(len));
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) {
      self->m_error = ErrnoText("read error", errno);
      return -1;
    }
  }
}

bool XmlWriteFileReplacing(const std::string& path, const void* data, size_t size,
                           std::string& error) {
  return XmlWriteFileReplacing(
      path, [&](const XmlPieceWriter& write, const XmlPieceRewriter&) { return write(data, size); },
      error);
}

bool XmlWriteFileReplacing(
    const std::string& path,
    const std::function<bool(const XmlPieceWriter& write, const XmlPieceRewriter& rewrite)>& produce,
    std::string& error) {
  if (path.empty()) {
    error = "no file name";
    return false;
  }
  struct stat target {};
  const bool targetExists = ::stat(path.c_str(), &target) == 0;
  if (targetExists && S_ISDIR(target.st_mode)) {
    error = ErrnoText("cannot replace", EISDIR);
    return false;
  }
  // A device or a pipe is written into as it is: a file renamed over it
  // would replace the node itself.
  if (targetExists && !S_ISREG(target.st_mode)) return WriteInto(path, produce, error);
  std::string tempPath;
  const int fd = CreateTemporaryBeside(path, tempPath);
  if (fd < 0) {
    error = ErrnoText("cannot create a temporary file", errno);
    return false;
  }
  int err = 0;
  const XmlPieceWriter write = PieceWriter(fd, err);
  const XmlPieceRewriter rewrite = [fd, &err](size_t offset, const void* piece, size_t n) {
    if (err) return false;
    const char* p = static_cast<const char*>(piece);
    while (n > 0) {
      const ssize_t done = ::pwrite(fd, p, n, static_cast<off_t>(offset));
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        err = done < 0 && errno ? errno : EIO;
        return false;
      }
      p += done;
      offset += static_cast<size_t>(done);
      n -= static_cast<size_t>(done);
    }
    return true;
  };
  const bool produced = produce(write, rewrite);
  bool ok = produced && err == 0;
  // An existing file keeps its permissions.
  if (ok && targetExists && ::fchmod(fd, target.st_mode & 07777) != 0) {
    ok = false;
    err = errno;
  }
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(tempPath.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tempPath.c_str());
    // A producer that gave up for a reason of its own has said why.
    if (err || produced) error = ErrnoText("cannot write the file", err ? err : EIO);
  }
  return ok;
}

#pragma once
// Helpers of the XML layer's tests: a scratch folder, file bytes and a
// recorder of trace lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pxtrace.h"
#include "support/scratchdir.h"

namespace xmltest {

using ScratchDir = testsupport::ScratchDir;

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Collects every trace line while alive.
class TraceRecorder {
 public:
  TraceRecorder() {
    m_old = PxSetTraceSink([this](const std::string& line) { m_lines.push_back(line); });
  }
  ~TraceRecorder() { PxSetTraceSink(m_old); }

  const std::vector<std::string>& Lines() const { return m_lines; }
  // Lines that start with prefix (assertion lines are left out that way).
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& l : m_lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  bool Has(const std::string& prefix) const { return Count(prefix) > 0; }
  // Lines of the layer's own failure texts ("CXml...failed:").
  int Failures() const {
    int n = 0;
    for (const auto& l : m_lines) n += l.rfind("CXml", 0) == 0 ? 1 : 0;
    return n;
  }
  void Clear() { m_lines.clear(); }

 private:
  std::vector<std::string> m_lines;
  PxTraceSink m_old;
};

}  // namespace xmltest

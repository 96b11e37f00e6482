// Import of a picture file into the document.

#include <cerrno>
#include <chrono>
#include <cstring>

#include "chromela/doc/chromeladoc.h"

namespace {

// The extension of the file name in lower case; a dot in a folder name
// does not count.
std::string LowerExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string extension =
      CChromelaDoc::GetFileExtension(slash == std::string::npos ? path : path.substr(slash + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return extension;
}

}  // namespace

bool CChromelaDoc::ImportImageFile(const std::string& path, std::string& error) {
  error.clear();
  const std::string extension = LowerExtension(path);
  if (extension.empty()) return false;
  const DWORD type = GetImageTypeFromExtension(extension);

  auto picture = std::make_unique<PxImage>(PX_TYPE_UNKNOWN);
  const auto start = std::chrono::steady_clock::now();
  errno = 0;
  const bool loaded = picture->Load(path.c_str(), type);
  const int openError = errno;
  const auto stop = std::chrono::steady_clock::now();
  if (!loaded || !picture->IsValid()) {
    error = picture->GetLastError();
    // Only a file that cannot be opened fails without a text.
    if (error.empty())
      error = "can't open " + path + ": " + std::strerror(openError ? openError : ENOENT);
    return false;
  }

  ResetDocument();
  m_AppendIndexes.clear();
  if (m_SheetImage.IsValid()) m_SheetImage.Destroy();
  m_pSourceImage = std::move(picture);
  m_EffectImage.Copy(*m_pSourceImage);
  m_nOutWidth = int(m_pSourceImage->GetWidth());
  m_nOutHeight = int(m_pSourceImage->GetHeight());
  m_fElapsed = std::chrono::duration<float>(stop - start).count();
  m_bLastWorkFailed = false;
  // A new kit: the next save must not go over the project there was.
  m_strProjectPath.clear();
  return true;
}

bool CChromelaDoc::ResizeImportedImage(int width, int height, std::string& error) {
  error.clear();
  if (!m_pSourceImage || !m_pSourceImage->IsValid()) return false;
  // A failed resampling leaves the picture as it was.
  if (!m_pSourceImage->Resample(width, height, 1)) {
    error = m_pSourceImage->GetLastError();
    if (error.empty()) error = "Resample: the size is not valid";
    return false;
  }
  m_EffectImage.Copy(*m_pSourceImage);
  m_nOutWidth = width;
  m_nOutHeight = height;
  return true;
}

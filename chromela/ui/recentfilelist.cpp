#include "chromela/ui/recentfilelist.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const char* const kSection = "Recent File List";

}  // namespace

void CRecentFileList::ReadList(QSettings& settings) {
  m_files.clear();
  settings.beginGroup(QString::fromUtf8(kSection));
  for (int i = 1; i <= m_nSize; ++i) {
    const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
    if (!path.isEmpty()) m_files << path;
  }
  settings.endGroup();
}

void CRecentFileList::WriteList(QSettings& settings) const {
  settings.beginGroup(QString::fromUtf8(kSection));
  settings.remove(QString());
  for (int i = 0; i < m_files.size(); ++i) settings.setValue(QStringLiteral("File%1").arg(i + 1), m_files[i]);
  settings.endGroup();
}

void CRecentFileList::Add(const QString& path) {
  const QString full = QFileInfo(path).absoluteFilePath();
  m_files.removeAll(full);
  m_files.prepend(full);
  while (m_files.size() > m_nSize) m_files.removeLast();
}

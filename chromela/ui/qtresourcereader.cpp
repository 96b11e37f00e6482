#include "chromela/ui/qtresourcereader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <new>

QtResourceReader& QtResourceReader::Instance() {
  static QtResourceReader reader;
  return reader;
}

bool QtResourceReader::Read(const char* name, std::vector<BYTE>& bytes) const {
  if (!name) return false;
  QString path = QString::fromUtf8(name);
  if (path.startsWith(QStringLiteral(":/")))
    path.remove(0, 2);
  else if (path.startsWith(u'/'))
    path.remove(0, 1);
  if (path.isEmpty()) return false;
  try {
    const QString full = QStringLiteral(":/") + path;
    if (!QFileInfo(full).isFile()) return false;  // folders of the store are no resources
    QFile file(full);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    bytes.assign(data.begin(), data.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

#include "controls/resourcestore.h"

#include <QFile>

namespace {

QString& Root() {
  static QString root = QStringLiteral(":/");
  return root;
}

// No resource of the controls comes near this; a larger file is not one.
constexpr qint64 kMaxResourceBytes = 16 * 1024 * 1024;

}  // namespace

QByteArray LoadControlResource(ResourceType type, const QString& name) {
  if (name.isEmpty() || name.contains(u'/')) return {};
  QString path = Root();
  switch (type) {
    case ResourceType::Menu:
      path += QStringLiteral("menus/%1.menu").arg(name);
      break;
    case ResourceType::Toolbar:
      path += QStringLiteral("toolbars/%1.toolbar").arg(name);
      break;
    case ResourceType::Bitmap:
      path += QStringLiteral("bitmaps/%1.bmp").arg(name);
      break;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxResourceBytes) return {};
  return f.readAll();
}

QString SetControlResourceRoot(const QString& root) {
  QString old = Root();
  Root() = root;
  return old;
}

#include "controls/controlid.h"

int ControlIdOf(const QObject* o) {
  if (!o) return 0;
  const QString name = o->objectName();
  qsizetype start = name.size();
  while (start > 0 && name[start - 1].isDigit() && name[start - 1].unicode() < 128) --start;
  // Ids are small; a longer digit tail is not one.
  if (start == name.size() || name.size() - start > 9) return 0;
  return name.mid(start).toInt();
}

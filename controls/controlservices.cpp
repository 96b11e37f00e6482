#include "controls/controlservices.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QUrl>

#include "controls/sysdraw.h"

namespace {

ControlServices& Services() {
  static ControlServices services;
  return services;
}

}  // namespace

ControlServices SetControlServices(ControlServices services) {
  ControlServices old = std::move(Services());
  Services() = std::move(services);
  return old;
}

void ControlBeep() {
  if (Services().Beep)
    Services().Beep();
  else
    QApplication::beep();
}

std::optional<COLORREF> ControlChooseColour(QWidget* owner, COLORREF initial) {
  if (Services().ChooseColour) return Services().ChooseColour(owner, initial);
  const QColor chosen = QColorDialog::getColor(ToQColor(initial), owner);
  if (!chosen.isValid()) return std::nullopt;
  return ToColorref(chosen);
}

void ControlOpenLink(const QString& link) {
  if (Services().OpenLink)
    Services().OpenLink(link);
  else
    QDesktopServices::openUrl(QUrl::fromUserInput(link));
}

void ControlPlaySound(const ControlSound& sound) {
  if (Services().PlaySound) Services().PlaySound(sound);
}

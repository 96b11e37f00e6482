#include "chromela/ui/uiservices.h"

#include <QPointer>
#include <QWidget>

#include "chromela/ui/qtuiservices.h"
#include "controls/controlservices.h"

namespace {

UiServices* g_services = nullptr;
QPointer<QWidget> g_mainWnd;

}  // namespace

UiServices& Ui() {
  static QtUiServices qtServices;
  return g_services ? *g_services : qtServices;
}

UiServices* SetUiServices(UiServices* services) { return std::exchange(g_services, services); }

void RouteControlServicesToUi() {
  ControlServices s;
  s.Beep = [] { Ui().Beep(); };
  s.ChooseColour = [](QWidget* owner, COLORREF initial) { return Ui().ChooseColour(owner, initial); };
  s.OpenLink = [](const QString& link) { Ui().OpenUrl(link); };
  // Button sounds stay silent.
  SetControlServices(std::move(s));
}

QString AppTitle() { return QStringLiteral("Chromela"); }

QWidget* AfxGetMainWnd() { return g_mainWnd.data(); }

void AfxSetMainWnd(QWidget* window) { g_mainWnd = window; }

int AfxMessageBox(const QString& text, MsgButtons buttons, std::optional<MsgIcon> icon) {
  if (!icon) {
    const bool question = buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel;
    icon = question ? MsgIcon::Question : MsgIcon::Warning;
  }
  return Ui().MessageBox(AfxGetMainWnd(), text, AppTitle(), buttons, *icon);
}

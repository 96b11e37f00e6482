#include "chromela/ui/keylockstate.h"

#include "chromela/ui/statusbar.h"

#ifdef CHROMELA_HAVE_X11
#include <QGuiApplication>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

bool DesktopKeyLockState(KeyLock lock) {
#ifdef CHROMELA_HAVE_X11
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return false;
  const char* name = lock == KeyLock::Caps ? "Caps Lock" : lock == KeyLock::Num ? "Num Lock" : "Scroll Lock";
  const Atom atom = XInternAtom(display, name, True);
  if (atom == None) return false;
  Bool on = False;
  if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
  return on;
#else
  (void)lock;
  return false;
#endif
}

#pragma once
// Shared pieces of the control tests: the scripted services and pixel helpers.

#include <QImage>
#include <QWidget>
#include <optional>
#include <vector>

#include "controls/controlservices.h"
#include "platform/pxtypes.h"

// Installs counting services for the lifetime of the object.
class ScriptedServices {
 public:
  ScriptedServices();
  ~ScriptedServices();

  int beeps = 0;
  std::vector<QString> links;
  std::vector<ControlSound> sounds;
  std::vector<COLORREF> dialogStarts;          // initial colour of every colour dialog
  std::optional<COLORREF> dialogAnswer;        // what the dialog returns (nothing = cancel)

 private:
  ControlServices old_;
};

// The widget as it paints itself, in a 32-bit image.
QImage Render(QWidget* w);

inline COLORREF PixelAt(const QImage& img, int x, int y) {
  const QRgb p = img.pixel(x, y);
  return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
}

// Drops widgets that asked to be deleted later.
void FlushDeferredDeletes();

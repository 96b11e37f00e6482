#pragma once
// DlgColorSelectBar: a dock bar with a palette grid of its own that hosts a
// palette window. The bar answers no click on its grid; the colour it
// reports is the palette window's. The grid carries control id 1004
// ("static1004"), the palette window is "dialog105".

#include <QDockWidget>

#include "chromela/ui/dlgcurpalette.h"
#include "pigmenta/panelcolorpalette.h"
#include "platform/pxtypes.h"

class DlgColorSelectBar : public QDockWidget {
  Q_OBJECT

 public:
  // Shows the palette window at once, as a window of its own owned by the bar.
  explicit DlgColorSelectBar(QWidget* parent = nullptr);
  ~DlgColorSelectBar() override;

  COLORREF GetCurrentColour() const { return m_dlgPalette.GetCurrentColour(); }
  void SetCurrentColour(COLORREF colour) { m_dlgPalette.SetCurrentColour(colour); }

  CPanelColorPalette m_PanelPalette;
  DlgCurPalette m_dlgPalette;
};

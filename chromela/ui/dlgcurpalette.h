#pragma once
// DlgCurPalette: the palette window. The palette grid of Pigmenta shows the
// palette being edited (the window keeps none of its own); above it are a
// swatch and the "<r,g,b>" text of the colour picked last, and the buttons
// "+" (add a colour), "-" (delete the picked colour) and "√" (apply). The
// window has no OK or Cancel button and no default button: Enter is OK, Esc
// and the close box are Cancel. Items carry their control id in their
// object name ("static1004" is the grid, "button1013" the "+").

#include <QDialog>
#include <QString>

#include "pigmenta/panelcolorpalette.h"
#include "platform/pxtypes.h"

class QLineEdit;
class QPushButton;

class DlgCurPalette : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 105;
  // "+" adds no colour beyond this: the colour cut that follows a changed
  // number of colours takes at most 255.
  static constexpr int kMaxColours = 255;

  // Without a parent the window has no owner.
  explicit DlgCurPalette(QWidget* parent = nullptr);
  ~DlgCurPalette() override;

  // Runs the window modally through the program's UiServices; returns
  // QDialog::Accepted when the palette was confirmed.
  int DoModal();

  // The colour picked last and shown in the swatch (white at the start).
  COLORREF GetCurrentColour() const { return m_crCurrent; }
  void SetCurrentColour(COLORREF colour);

  // The palette being edited. The caller sets it before the window runs and
  // copies it out after OK, while this object still exists.
  CPanelColorPalette m_PanelPalette;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnPaletteColour(COLORREF colour, int index);
  void OnAddColour();
  void OnDeleteColour();
  void OnApplyColours();
  void OnOK();
  // Moves m_strColorName to the edit (false) or back (true).
  void UpdateData(bool saveAndValidate);
  // Dialog units of the window's font in pixels.
  QRect DialogRect(int x, int y, int width, int height) const;

  COLORREF m_crCurrent = 0xFFFFFF;
  QString m_strColorName;
  QWidget* m_pSwatch = nullptr;
  QLineEdit* m_pNameEdit = nullptr;
};

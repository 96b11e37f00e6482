#pragma once
// CMyColorDialog: the program's colour dialog, captioned "Tintara-颜色".
// When a colour is confirmed it takes that colour's name from a window
// titled with "PANTONE": the text of the first window inside it that is 234
// pixels wide and whose text contains "PANTONE". Without such a window the
// name is empty.

#include <QColorDialog>
#include <QString>

#include "platform/pxtypes.h"

class CMyColorDialog : public QColorDialog {
  Q_OBJECT

 public:
  // Always Qt's own dialog, whatever the flags, so that OK comes through here.
  explicit CMyColorDialog(COLORREF clrInit = 0, QColorDialog::ColorDialogOptions flags = {},
                          QWidget* parent = nullptr);
  ~CMyColorDialog() override;

  // Runs the dialog modally through the program's UiServices; returns
  // QDialog::Accepted when a colour was confirmed.
  int DoModal();
  // The colour shown or confirmed (red in the low byte).
  COLORREF GetColor() const;

  // OK takes the colour's name first.
  void done(int result) override;

  // The name taken when the colour was last confirmed.
  QString m_strColorName;

 protected:
  // Takes the colour's name; true keeps the dialog open.
  virtual bool OnColorOK();
};

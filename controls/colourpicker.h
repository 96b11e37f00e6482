#pragma once
// A push button that shows a colour and drops down a CColourPopup when it is
// clicked. What happens in the popup is reported with the five signals below;
// each carries the colour and the picker's control id (the number at the end
// of its object name).

#include <QPushButton>
#include <QString>

#include "platform/pxtypes.h"

// Values of the colour drop-down notifications.
constexpr UINT WM_COLOUR_CHANGE = 2025;
constexpr UINT WM_COLOUR_OPEN = 2026;
constexpr UINT WM_COLOUR_CLOSE = 2027;
constexpr UINT WM_COLOUR_OK = 2028;
constexpr UINT WM_COLOUR_CANCEL = 2029;

class CColourPicker : public QPushButton {
  Q_OBJECT

 public:
  explicit CColourPicker(QWidget* parent = nullptr);

  // The text colour in selection mode 1, else the background colour.
  COLORREF GetColour() const;
  void SetColour(COLORREF colour);

  void SetBkColour(COLORREF colour);
  void SetTextColour(COLORREF colour);
  COLORREF GetBkColour() const { return m_crBk; }
  COLORREF GetTextColour() const { return m_crText; }

  // An empty text hides the popup's box.
  void SetDefaultText(const QString& text);
  void SetCustomText(const QString& text);

  // Every highlight move in the popup also sets the picker's colour.
  void SetTrackSelection(bool track) { m_bTrackSelection = track; }
  bool GetTrackSelection() const { return m_bTrackSelection; }
  // 1: the picked colour is the text colour; anything else: the background.
  void SetSelectionMode(int mode) { m_nSelectionMode = mode; }
  int GetSelectionMode() const { return m_nSelectionMode; }

  bool IsOpen() const { return m_bOpen; }
  QRect GetArrowRect() const { return m_rcArrow; }
  QSize sizeHint() const override;

  static CColourPicker* FindItem(const QWidget* parent, int id);

 signals:
  void ColourChange(COLORREF colour, int controlId);
  void ColourOpen(COLORREF colour, int controlId);
  void ColourClose(COLORREF colour, int controlId);
  void ColourOk(COLORREF colour, int controlId);
  void ColourCancel(COLORREF colour, int controlId);

 public slots:
  // From the popup.
  void OnSelChange(COLORREF colour);
  void OnSelEndOk(COLORREF colour);
  void OnSelEndCancel(COLORREF colour);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  virtual void DrawItem(QPainter& p);

 private:
  void OnClicked();
  void AdjustSize();
  int ArrowSide() const;
  int ControlId() const;

  bool m_bOpen = false;
  bool m_bTrackSelection = false;
  COLORREF m_crBk;
  COLORREF m_crText;
  int m_nSelectionMode = 2;
  QRect m_rcArrow;
  QString m_strDefaultText;
  QString m_strCustomText;
};

// Data exchange of a dialog: on saving the variable takes the picker's
// colour, on loading the picker takes the variable.
void ExchangePickerColour(bool saveAndValidate, CColourPicker& picker, COLORREF& colour);

#pragma once
// The drop-down of CColourPicker: a popup window with a grid of 40 named
// colours, a default box ("自动") above and a custom box below that opens
// the colour dialog. It is made on the heap for one drop-down, reports to its
// picker through the three signals and deletes itself when it has ended.

#include <QString>
#include <QWidget>

#include "platform/pxtypes.h"

class CColourPicker;

struct PopupColour {
  COLORREF colour;
  const char* name;  // UTF-8
};

inline constexpr int PopupColourCount = 40;
extern const PopupColour PopupColourTable[PopupColourCount];

class CColourPopup : public QWidget {
  Q_OBJECT

 public:
  // Cell indices besides the colour cells 0..count-1.
  static constexpr int CellNone = -1;
  static constexpr int CellCustom = -2;
  static constexpr int CellDefault = -3;

  CColourPopup();
  CColourPopup(const QPoint& pt, COLORREF colour, CColourPicker* picker, const QString& defaultText,
               const QString& customText);
  ~CColourPopup() override;

  BOOL Create(const QPoint& pt, COLORREF colour, CColourPicker* picker, const QString& defaultText,
              const QString& customText);

  int GetHighlight() const { return m_nHighlight; }
  int GetInitialCell() const { return m_nInitialCell; }
  COLORREF GetCurrentColour() const { return m_crCurrent; }
  int GetBoxSize() const { return m_nBoxSize; }
  int GetMargin() const { return m_nMargin; }
  // Client rectangle of a colour cell or of a shown box.
  QRect CellRect(int index) const;

 signals:
  void SelChange(COLORREF colour);
  void SelEndOk(COLORREF colour);
  void SelEndCancel(COLORREF colour);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void LayOut(const QPoint& pt);
  void MarkInitialCell(COLORREF colour);
  void MoveHighlight(int index);
  void FinishSelection(bool ok);
  void PaintCell(QPainter& p, int index);
  bool IsShown(int index) const;
  // The cell under a client point as the mouse sees it; CellNoChange for none.
  int HitCell(QPoint pt) const;
  int FirstShown(std::initializer_list<int> targets) const;
  int NextByKey(int key) const;

  static constexpr int CellNoChange = -100;

  int m_nColourCount = PopupColourCount;
  int m_nColumns = 8;
  int m_nRows = 0;
  int m_nBoxSize = 20;
  int m_nMargin = 2;
  int m_nHighlight = CellNone;
  int m_nInitialCell = CellNone;
  QString m_strDefaultText;
  QString m_strCustomText;
  QRect m_rcDefault;
  QRect m_rcCustom;
  COLORREF m_crInitial = 0;
  COLORREF m_crCurrent = 0;
  CColourPicker* m_pPicker = nullptr;
  bool m_bFinished = false;
};

#pragma once
// The palette grid: shows the colours of its palette model as 20 x 20 pixel
// cells, row by row, scrolling vertically. A press on a cell reports the
// cell's colour and index through PaletteColor (delivered from the event
// loop, after the mouse handler has returned); a double-click asks for a new
// colour for the cell and reports that as well.

#include <QAbstractScrollArea>
#include <QPointer>
#include <QRect>
#include <functional>
#include <string>
#include <vector>

#include "pigmenta/colorpalette.h"
#include "pigmenta/palettegrid.h"
#include "pigmenta/pigmentaexport.h"
#include "platform/pxtypes.h"

class QPainter;

class PIGMENTA_EXPORT CPanelColorPalette : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Asks the user for a colour starting from `initial`; returns true with
  // `chosen` set when confirmed.
  using ColorChooser = std::function<bool(QWidget* owner, COLORREF initial, COLORREF& chosen)>;

  // `pParent` is the widget's parent and the owner that is told of picked
  // colours; without one, nothing is reported.
  explicit CPanelColorPalette(QWidget* pParent = nullptr);
  ~CPanelColorPalette() override;

  // The model's own entries and their count (see CColorPalette::GetPaletteData).
  RGBQUAD* GetShowPalette(int& count);
  // Copies the caller's palette in; NULL or a count of 0 or less empties it.
  void SetShowPalette(const RGBQUAD* palette, int count);
  void AddNewColor(COLORREF colour);
  void DeleteColor(COLORREF colour);
  // Where each entry came from (see CColorPalette::GetEntryOrigins); a
  // double-clicked cell keeps its origin with its new colour.
  const std::vector<int>& GetEntryOrigins() const { return m_ColorPalette.GetEntryOrigins(); }
  std::string GetNameByValue(COLORREF colour) const;

  // Draws the whole visible grid with the current scroll position into
  // `painter`, in viewport coordinates. A NULL painter draws nothing.
  void DrawColorGrid(QPainter* painter);

  // Replaces the colour dialog used on double-click; an empty function
  // restores the standard colour dialog.
  void SetColorChooser(ColorChooser chooser);

  // Layout for the current viewport and palette.
  PaletteGrid Grid() const;
  // Entry under a viewport point, -1 for none.
  int HitTest(const QPoint& point) const;

 signals:
  // The colour (red in the low byte) and index of a picked or changed cell.
  void PaletteColor(COLORREF colour, int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnLButtonDown(const QPoint& point);
  void OnStnDblclick(const QPoint& point);
  void PostPaletteColor(COLORREF colour, int index);
  void PaletteChanged();
  void UpdateScrollRange();
  int EntryCount() const;
  COLORREF EntryColor(int index);

  CColorPalette m_ColorPalette;
  QRect m_rcCell{0, 0, 20, 20};
  QPointer<QWidget> m_pParent;
  ColorChooser m_chooser;
};

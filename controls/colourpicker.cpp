#include "controls/colourpicker.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "controls/colourpopup.h"
#include "controls/controlid.h"
#include "controls/sysdraw.h"

namespace {

// Width of the classic 3-D edge.
constexpr int kEdge = 2;

// A scroll-bar style down arrow: a raised button with a black triangle,
// flat and shifted by one pixel when pushed, embossed when inactive.
void DrawDownArrow(QPainter& p, const QWidget* w, const QRect& r, bool pushed, bool inactive) {
  if (r.isEmpty()) return;
  p.fillRect(r, SysColor(w, SysColour::BtnFace));
  if (pushed) {
    const QColor shadow = SysColor(w, SysColour::BtnShadow);
    Draw3dRect(p, r, shadow, shadow);
  } else {
    DrawEdge(p, w, r, EdgeRaised);
  }
  const int rows = std::max(2, std::min(r.width(), r.height()) / 4 + 1);
  const QPoint top(r.left() + r.width() / 2 + (pushed ? 1 : 0),
                   r.top() + (r.height() - rows) / 2 + (pushed ? 1 : 0));
  auto triangle = [&](QPoint at, const QColor& c) {
    for (int i = 0; i < rows; ++i) {
      const int half = rows - 1 - i;
      p.fillRect(at.x() - half, at.y() + i, 2 * half + 1, 1, c);
    }
  };
  if (inactive) {
    triangle(top + QPoint(1, 1), SysColor(w, SysColour::BtnHilight));
    triangle(top, SysColor(w, SysColour::BtnShadow));
  } else {
    triangle(top, SysColor(w, SysColour::BtnText));
  }
}

}  // namespace

CColourPicker::CColourPicker(QWidget* parent)
    : QPushButton(parent),
      m_crBk(ToColorref(SysColor(this, SysColour::BtnFace))),
      m_crText(ToColorref(SysColor(this, SysColour::BtnText))),
      m_strDefaultText(QString::fromUtf8("自动")),
      m_strCustomText(QString::fromUtf8("其它颜色...")) {
  connect(this, &QAbstractButton::clicked, this, &CColourPicker::OnClicked);
  AdjustSize();
}

CColourPicker* CColourPicker::FindItem(const QWidget* parent, int id) {
  return FindControl<CColourPicker>(parent, id);
}

int CColourPicker::ControlId() const { return ControlIdOf(this); }

COLORREF CColourPicker::GetColour() const { return m_nSelectionMode == 1 ? m_crText : m_crBk; }

void CColourPicker::SetColour(COLORREF colour) {
  if (m_nSelectionMode == 1)
    SetTextColour(colour);
  else
    SetBkColour(colour);
}

void CColourPicker::SetBkColour(COLORREF colour) {
  m_crBk = colour;
  if (isVisible()) repaint();
}

void CColourPicker::SetTextColour(COLORREF colour) {
  m_crText = colour;
  if (isVisible()) repaint();
}

void CColourPicker::SetDefaultText(const QString& text) { m_strDefaultText = text; }

void CColourPicker::SetCustomText(const QString& text) { m_strCustomText = text; }

int CColourPicker::ArrowSide() const {
  const int thumb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int arrowW = std::max(thumb, 5 * kEdge), arrowH = std::max(thumb, 5 * kEdge);
  return std::max(arrowW, arrowH);
}

void CColourPicker::AdjustSize() {
  const int s = ArrowSide();
  setMinimumWidth(2 * kEdge + 2 * s);
  setFixedHeight(s + 2 * kEdge);
  resize(std::max(width(), 2 * kEdge + 2 * s), s + 2 * kEdge);
  m_rcArrow = QRect(width() - s - kEdge, kEdge, s, height() - 2 * kEdge);
}

QSize CColourPicker::sizeHint() const {
  const int s = ArrowSide();
  return QSize(std::max(QPushButton::sizeHint().width(), 2 * kEdge + 2 * s), s + 2 * kEdge);
}

void CColourPicker::resizeEvent(QResizeEvent* e) {
  QPushButton::resizeEvent(e);
  const int s = ArrowSide();
  m_rcArrow = QRect(width() - s - kEdge, kEdge, s, height() - 2 * kEdge);
}

void CColourPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawItem(p);
}

void CColourPicker::DrawItem(QPainter& p) {
  const bool selected = isDown() || m_bOpen;
  const bool disabled = !isEnabled();
  DrawDownArrow(p, this, m_rcArrow, selected, disabled);

  QRect r = rect();
  DrawEdge(p, this, r, EdgeSunken);
  r.adjust(kEdge, kEdge, -kEdge, -kEdge);
  r.setRight(r.right() - m_rcArrow.width());

  const bool faceSwatch = disabled || m_crBk == CLR_DEFAULT;
  p.fillRect(r, faceSwatch ? SysColor(this, SysColour::BtnFace) : ToQColor(m_crBk));

  const QString caption = text();
  if (!caption.isEmpty()) {
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (disabled) {
      DrawEmbossedText(p, this, r, flags, caption);
    } else {
      p.setPen(m_crText == CLR_DEFAULT ? QColor(Qt::black) : ToQColor(m_crText));
      p.drawText(r, flags, caption);
    }
  }
  if (hasFocus()) DrawFocusRect(p, r.adjusted(1, 1, -1, -1));
}

void CColourPicker::OnClicked() {
  m_bOpen = true;
  update();
  const COLORREF colour = GetColour();
  new CColourPopup(mapToGlobal(QPoint(0, height())), colour, this, m_strDefaultText, m_strCustomText);
  emit ColourOpen(colour, ControlId());
}

void CColourPicker::OnSelChange(COLORREF colour) {
  if (m_bTrackSelection) SetColour(colour);
  emit ColourChange(colour, ControlId());
}

void CColourPicker::OnSelEndOk(COLORREF colour) {
  m_bOpen = false;
  const COLORREF before = GetColour();
  SetColour(colour);
  update();
  const int id = ControlId();
  emit ColourClose(colour, id);
  emit ColourOk(colour, id);
  if (colour != before) emit ColourChange(colour, id);
}

void CColourPicker::OnSelEndCancel(COLORREF colour) {
  m_bOpen = false;
  SetColour(colour);
  update();
  const int id = ControlId();
  emit ColourClose(colour, id);
  emit ColourCancel(colour, id);
}

void ExchangePickerColour(bool saveAndValidate, CColourPicker& picker, COLORREF& colour) {
  if (saveAndValidate)
    colour = picker.GetColour();
  else
    picker.SetColour(colour);
}

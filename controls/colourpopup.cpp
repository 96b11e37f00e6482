#include "controls/colourpopup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <algorithm>

#include "controls/colourpicker.h"
#include "controls/controlservices.h"
#include "controls/sysdraw.h"
#include "platform/pxtrace.h"

const PopupColour PopupColourTable[PopupColourCount] = {
    {RGB(0, 0, 0), "黑色"},          {RGB(165, 42, 0), "褐色"},      {RGB(0, 64, 64), "橄榄绿"},
    {RGB(0, 85, 0), "深绿"},         {RGB(0, 0, 94), "深水蓝"},      {RGB(0, 0, 139), "深蓝"},
    {RGB(75, 0, 130), "靛青"},       {RGB(40, 40, 40), "深灰"},      {RGB(139, 0, 0), "深红"},
    {RGB(255, 104, 32), "橙色"},     {RGB(139, 139, 0), "深黄"},     {RGB(0, 147, 0), "绿色"},
    {RGB(56, 142, 142), "水蓝"},     {RGB(0, 0, 255), "蓝色"},       {RGB(123, 123, 192), "蓝灰"},
    {RGB(102, 102, 102), "灰-40"},   {RGB(255, 0, 0), "红色"},       {RGB(255, 173, 91), "浅橙色"},
    {RGB(50, 205, 50), "石灰色"},    {RGB(60, 179, 113), "海绿"},    {RGB(127, 255, 212), "淡绿"},
    {RGB(125, 158, 192), "浅绿"},    {RGB(128, 0, 128), "紫罗兰"},   {RGB(127, 127, 127), "灰-50"},
    {RGB(255, 192, 203), "粉红"},    {RGB(255, 215, 0), "金色"},     {RGB(255, 255, 0), "黄色"},
    {RGB(0, 255, 0), "亮绿"},        {RGB(64, 224, 208), "青绿"},    {RGB(192, 255, 255), "天蓝"},
    {RGB(72, 0, 72), "洋李"},        {RGB(192, 192, 192), "浅灰"},   {RGB(255, 228, 225), "玫瑰"},
    {RGB(210, 180, 140), "棕褐"},    {RGB(255, 255, 224), "浅黄"},   {RGB(152, 251, 152), "淡绿"},
    {RGB(175, 238, 238), "淡青"},    {RGB(104, 131, 139), "淡蓝"},   {RGB(230, 230, 250), "淡紫"},
    {RGB(255, 255, 255), "白色"},
};

namespace {

// The window background behind the cells and boxes.
const QColor kMarginGrey(192, 192, 192);

}  // namespace

CColourPopup::CColourPopup() : QWidget(nullptr, Qt::Popup) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

CColourPopup::CColourPopup(const QPoint& pt, COLORREF colour, CColourPicker* picker,
                           const QString& defaultText, const QString& customText)
    : CColourPopup() {
  Create(pt, colour, picker, defaultText, customText);
}

CColourPopup::~CColourPopup() = default;

BOOL CColourPopup::Create(const QPoint& pt, COLORREF colour, CColourPicker* picker,
                          const QString& defaultText, const QString& customText) {
  PX_SOFT_ASSERT(picker != nullptr);
  if (!picker) return FALSE;
  m_pPicker = picker;
  m_crInitial = m_crCurrent = colour;
  // A child of the picker, so it goes when the picker goes.
  setParent(picker, Qt::Popup);
  setFont(QApplication::font());
  connect(this, &CColourPopup::SelChange, picker, &CColourPicker::OnSelChange);
  connect(this, &CColourPopup::SelEndOk, picker, &CColourPicker::OnSelEndOk);
  connect(this, &CColourPopup::SelEndCancel, picker, &CColourPicker::OnSelEndCancel);
  // Switching to another application cancels the drop-down.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s != Qt::ApplicationActive) FinishSelection(false);
  });

  m_strDefaultText = defaultText;
  m_strCustomText = customText;
  LayOut(pt);
  MarkInitialCell(colour);
  show();
  return TRUE;
}

bool CColourPopup::IsShown(int index) const {
  if (index == CellDefault) return !m_strDefaultText.isEmpty();
  if (index == CellCustom) return !m_strCustomText.isEmpty();
  return index >= 0 && index < m_nColourCount;
}

void CColourPopup::LayOut(const QPoint& pt) {
  const int m = m_nMargin;
  if (m_nBoxSize - 2 * m - 2 < 5) m_nBoxSize = 2 * m + 7;

  int textW = 0, textH = 0;
  if (IsShown(CellDefault) || IsShown(CellCustom)) {
    const QFontMetrics fm(font());
    for (const QString* t : {&m_strDefaultText, &m_strCustomText}) {
      if (t->isEmpty()) continue;
      textW = std::max(textW, fm.horizontalAdvance(*t));
      textH = std::max(textH, fm.height());
    }
    textW += 2 * m;
    textH += 2 * m + 2 * m + 2;
  }

  m_nColumns = 8;
  m_nRows = (m_nColourCount + m_nColumns - 1) / m_nColumns;
  int winW = m_nColumns * m_nBoxSize + 2 * m;
  int winH = m_nRows * m_nBoxSize + 2 * m;

  if (IsShown(CellDefault)) {
    winW = std::max(winW, textW);
    textW = winW - 2 * m;
    m_rcDefault = QRect(QPoint(m, m), QPoint(m + textW - 1, textH + 2 * m - 1));
    winH += m_rcDefault.height() + 2 * m;
  }
  if (IsShown(CellCustom)) {
    winW = std::max(winW, textW);
    textW = winW - 2 * m;
    const int top = winH;
    m_rcCustom = QRect(QPoint(m, top), QPoint(m + textW - 1, top + m + textH - 1));
    winH += m_rcCustom.height() + 2 * m;
  }

  // Keep the window on the screen; at the bottom it opens above the picker.
  QRect win(pt, QSize(winW, winH));
  const QScreen* screen = QGuiApplication::screenAt(pt);
  if (!screen && m_pPicker) screen = m_pPicker->screen();
  if (screen) {
    const QRect sg = screen->geometry();
    if (win.right() > sg.right()) win.moveLeft(win.left() - (win.right() - sg.right()));
    if (win.left() < sg.left()) win.moveLeft(sg.left());
    if (win.bottom() > sg.bottom())
      win.moveTop(win.top() - ((m_pPicker ? m_pPicker->height() : 0) + win.height()));
  }
  setGeometry(win);
}

QRect CColourPopup::CellRect(int index) const {
  if (index == CellDefault) return m_rcDefault;
  if (index == CellCustom) return m_rcCustom;
  if (index < 0 || index >= m_nColourCount) return QRect();
  const int col = index % m_nColumns, row = index / m_nColumns;
  int top = row * m_nBoxSize + m_nMargin;
  if (IsShown(CellDefault)) top += m_rcDefault.height() + m_nMargin;
  return QRect(col * m_nBoxSize + m_nMargin, top, m_nBoxSize, m_nBoxSize);
}

void CColourPopup::MarkInitialCell(COLORREF colour) {
  m_nInitialCell = CellNone;
  if (colour == CLR_DEFAULT && IsShown(CellDefault)) {
    m_nInitialCell = CellDefault;
    return;
  }
  for (int i = 0; i < m_nColourCount; ++i) {
    if (PopupColourTable[i].colour == colour) {
      m_nInitialCell = i;
      return;
    }
  }
  if (IsShown(CellCustom)) m_nInitialCell = CellCustom;
}

// ------------------------------------------------------------------ painting

void CColourPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kMarginGrey);
  if (IsShown(CellDefault)) PaintCell(p, CellDefault);
  for (int i = 0; i < m_nColourCount; ++i) PaintCell(p, i);
  if (IsShown(CellCustom)) PaintCell(p, CellCustom);
  DrawEdge(p, this, rect(), EdgeRaised);
}

void CColourPopup::PaintCell(QPainter& p, int index) {
  QRect r = CellRect(index);
  if (r.isEmpty()) return;
  const int m = m_nMargin;
  const bool highlighted = index == m_nHighlight;
  const bool initial = index == m_nInitialCell;
  const int edge = highlighted ? EdgeRaisedInner : (initial ? EdgeSunkenOuter : 0);
  const QColor face = SysColor(this, SysColour::BtnFace);
  const QColor shadow = SysColor(this, SysColour::BtnShadow);

  if (index < 0) {
    if (index == CellCustom) {
      const int sepTop = r.top();
      r.setTop(r.top() + 2 * m);
      p.fillRect(r, face);
      p.fillRect(r.left() + 2 * m, sepTop, r.width() - 4 * m, 1, shadow);
      p.fillRect(r.left() + 2 * m, sepTop + 1, r.width() - 4 * m, 1, SysColor(this, SysColour::BtnHilight));
    } else {
      p.fillRect(r, face);
    }
    p.fillRect(r.adjusted(1, 1, -1, -1), initial && !highlighted ? SysColor(this, SysColour::Light3D) : face);
    if (index == CellDefault) Draw3dRect(p, r.adjusted(2 * m, 2 * m, -2 * m, -2 * m), shadow, shadow);
    if (edge) DrawEdge(p, this, r, edge);
    p.setFont(font());
    p.setPen(SysColor(this, SysColour::BtnText));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine,
               index == CellDefault ? m_strDefaultText : m_strCustomText);
    return;
  }

  p.fillRect(r, initial && !highlighted ? SysColor(this, SysColour::BtnHilight) : face);
  if (edge) DrawEdge(p, this, r, edge);
  const QRect swatch = r.adjusted(m + 1, m + 1, -(m + 1), -(m + 1));
  Draw3dRect(p, swatch, shadow, shadow);
  p.fillRect(swatch.adjusted(1, 1, -1, -1), ToQColor(PopupColourTable[index].colour));
}

// ------------------------------------------------------------- mouse and keys

int CColourPopup::HitCell(QPoint pt) const {
  pt -= QPoint(m_nMargin, m_nMargin);
  if (IsShown(CellCustom) && m_rcCustom.contains(pt)) return CellCustom;
  if (IsShown(CellDefault)) {
    if (m_rcDefault.contains(pt)) return CellDefault;
    pt.ry() -= m_rcDefault.height();
  }
  // Division truncates toward zero, as the hit test always has.
  const int row = pt.y() / m_nBoxSize, col = pt.x() / m_nBoxSize;
  if (row < 0 || row >= m_nRows || col < 0 || col >= m_nColumns) return CellNoChange;
  const int index = row * m_nColumns + col;
  return index < m_nColourCount ? index : CellNoChange;
}

void CColourPopup::mouseMoveEvent(QMouseEvent* e) {
  const int cell = HitCell(e->position().toPoint());
  if (cell != CellNoChange && cell != m_nHighlight) MoveHighlight(cell);
}

void CColourPopup::mousePressEvent(QMouseEvent* e) {
  if (rect().contains(e->position().toPoint())) return;
  // A press outside ends the drop-down; a press on the picker itself must
  // not open it again at once.
  if (m_pPicker && m_pPicker->rect().contains(m_pPicker->mapFromGlobal(e->globalPosition().toPoint())))
    setAttribute(Qt::WA_NoMouseReplay);
  FinishSelection(false);
}

void CColourPopup::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  FinishSelection(rect().contains(e->position().toPoint()));
}

int CColourPopup::FirstShown(std::initializer_list<int> targets) const {
  for (int t : targets)
    if (IsShown(t)) return t;
  return 0;
}

int CColourPopup::NextByKey(int key) const {
  const int h = m_nHighlight, last = m_nColourCount - 1, cols = m_nColumns;
  switch (key) {
    case Qt::Key_Down:
      if (h == CellDefault || h == CellNone) return 0;
      if (h == CellCustom) return FirstShown({CellDefault, 0});
      return h + cols <= last ? h + cols : FirstShown({CellCustom, CellDefault, 0});
    case Qt::Key_Up:
      if (h == CellDefault) return FirstShown({CellCustom, last});
      if (h == CellCustom || h == CellNone) return last;
      return h >= cols ? h - cols : FirstShown({CellDefault, CellCustom, last});
    case Qt::Key_Right:
      if (h == CellDefault || h == CellNone) return 0;
      if (h == CellCustom) return FirstShown({CellDefault, 0});
      return h < last ? h + 1 : FirstShown({CellCustom, CellDefault, 0});
    case Qt::Key_Left:
      if (h == CellDefault) return FirstShown({CellCustom, last});
      if (h == CellCustom || h == CellNone) return last;
      return h > 0 ? h - 1 : FirstShown({CellDefault, CellCustom, last});
    default:
      return CellNoChange;
  }
}

void CColourPopup::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Left:
      MoveHighlight(NextByKey(e->key()));
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      FinishSelection(true);
      return;
    case Qt::Key_Escape:
      m_crCurrent = m_crInitial;
      FinishSelection(false);
      return;
    default:
      QWidget::keyPressEvent(e);
  }
}

void CColourPopup::MoveHighlight(int index) {
  const int old = m_nHighlight;
  m_nHighlight = index;
  if (IsShown(old)) update(CellRect(old));
  if (IsShown(index)) update(CellRect(index));

  COLORREF colour;
  if (index == CellCustom) {
    colour = m_crInitial;  // the current colour stays as it is
  } else if (index == CellDefault) {
    colour = m_crCurrent = CLR_DEFAULT;
  } else if (index >= 0 && index < m_nColourCount) {
    colour = m_crCurrent = PopupColourTable[index].colour;
  } else {
    return;
  }
  emit SelChange(colour);
}

bool CColourPopup::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    const auto* he = static_cast<QHelpEvent*>(e);
    for (int i = 0; i < m_nColourCount; ++i) {
      const QRect r = CellRect(i);
      if (r.contains(he->pos())) {
        QToolTip::showText(he->globalPos(), QString::fromUtf8(PopupColourTable[i].name), this, r);
        return true;
      }
    }
    QToolTip::hideText();
    e->ignore();
    return true;
  }
  return QWidget::event(e);
}

void CColourPopup::closeEvent(QCloseEvent* e) {
  // Qt closes a popup on a press outside it and when the application loses
  // the focus: both cancel.
  FinishSelection(false);
  e->accept();
}

void CColourPopup::FinishSelection(bool ok) {
  if (m_bFinished) return;
  m_bFinished = true;
  hide();  // gives up the mouse and the keyboard

  if (ok && m_nHighlight == CellCustom) {
    const std::optional<COLORREF> chosen = ControlChooseColour(m_pPicker, m_crInitial);
    m_crCurrent = chosen ? *chosen : m_crInitial;
  }
  if (!ok) m_crCurrent = m_crInitial;

  if (ok)
    emit SelEndOk(m_crCurrent);
  else
    emit SelEndCancel(m_crCurrent);
  deleteLater();
}

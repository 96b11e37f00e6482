// Measuring and drawing of the owner-drawn items, in the classic and the XP look.

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <algorithm>

#include "controls/sysdraw.h"
#include "controls/vxmenu.h"

namespace {

// A rectangle given by its edges, right and bottom left out.
QRect Edges(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

void Fill(QPainter& p, const QRect& r, COLORREF c) {
  if (r.width() > 0 && r.height() > 0) p.fillRect(r, ToQColor(c));
}

void Frame(QPainter& p, const QRect& r, COLORREF c) { Draw3dRect(p, r, ToQColor(c), ToQColor(c)); }

int RoundHalf(double v) { return std::max(0, static_cast<int>(v + 0.5)); }

}  // namespace

// ------------------------------------------------------------------ colours

COLORREF VxMenu::SysColour(int index) const { return SysColourOf(palette(), index); }

COLORREF VxMenu::SysColourOf(const QPalette& pal, int index) {
  auto c = [&pal](QPalette::ColorRole role) { return ToColorref(pal.color(QPalette::Active, role)); };
  switch (index) {
    case COLOR_MENU:
      return c(QPalette::Window);
    case COLOR_WINDOW:
      return c(QPalette::Base);
    case COLOR_MENUTEXT:
      return c(QPalette::WindowText);
    case COLOR_HIGHLIGHT:
      return c(QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT:
      return c(QPalette::HighlightedText);
    // The button colours as the other controls take them.
    case COLOR_3DFACE:
      return c(QPalette::Button);
    case COLOR_3DSHADOW:
      return c(QPalette::Dark);
    case COLOR_BTNTEXT:
      return c(QPalette::ButtonText);
    case COLOR_3DHILIGHT:
      return c(QPalette::Light);
    case COLOR_GRAYTEXT:
      return ToColorref(pal.color(QPalette::Disabled, QPalette::Text));
    default:
      return 0;
  }
}

COLORREF VxMenu::BlendTowardWhite(COLORREF c, double factor) {
  if (!(factor > 0.0 && factor <= 1.0)) return c;
  auto up = [factor](BYTE v) { return static_cast<BYTE>(static_cast<int>(factor * (255 - v) + v)); };
  return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

COLORREF VxMenu::BlendTowardBlack(COLORREF c, double factor) {
  if (!(factor > 0.0 && factor <= 1.0)) return c;
  auto down = [factor](BYTE v) { return static_cast<BYTE>(static_cast<int>(v - factor * v)); };
  return RGB(down(GetRValue(c)), down(GetGValue(c)), down(GetBValue(c)));
}

QFont VxMenu::MenuFont() { return QApplication::font("QMenu"); }

int VxMenu::MenuBarHeight() { return QFontMetrics(MenuFont()).height() + 6; }

// ---------------------------------------------------------------- measuring

namespace {

int ColumnGap() { return (VxMenu::UsesXPDrawing() && VxMenu::GetXP3DImages()) ? 7 : 4; }

}  // namespace

void VxMenu::MeasureItem(VxMeasureItem* mi) const {
  if (!mi || !mi->entry) return;
  const int W = m_imageWidth, H = m_imageHeight, G = ColumnGap();
  if (mi->entry->flags & MF_SEPARATOR) {
    mi->itemWidth = 0;
    mi->itemHeight = static_cast<UINT>(std::max(MenuBarHeight() / 2, (H + G) / 2));
    return;
  }
  const int textWidth = QFontMetrics(MenuFont()).horizontalAdvance(mi->entry->text);
  mi->itemWidth = static_cast<UINT>(UsesXPDrawing() ? W + G + 8 + textWidth : 2 * W + 1 + textWidth);
  mi->itemHeight = static_cast<UINT>(std::max(MenuBarHeight(), H + G));
}

// ------------------------------------------------------------ check marks

void VxMenu::DrawTick(QPainter& p, int x, int y, COLORREF colour) {
  static constexpr int kRise[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int i = 0; i < 7; ++i) Fill(p, QRect(x + i, y + kRise[i], 1, 3), colour);
}

void VxMenu::DrawBullet(QPainter& p, int x, int y, COLORREF colour) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(ToQColor(colour));
  p.setBrush(ToQColor(colour));
  p.drawEllipse(QRect(x, y, 5, 5));
  p.restore();
}

void VxMenu::DrawCheckClassic(QPainter& p, const QRect& r, BOOL selected, bool bullet) const {
  COLORREF face = SysColour(IsXPThemeActive() ? COLOR_3DFACE : COLOR_MENU);
  if (!selected) face = BlendTowardWhite(face, 0.6);
  Fill(p, r, face);
  if (HasNewShell()) Draw3dRect(p, r, ToQColor(SysColour(COLOR_3DSHADOW)), ToQColor(SysColour(COLOR_3DHILIGHT)));
  if (bullet)
    DrawBullet(p, r.left() + 5, r.top() + 4, SysColour(COLOR_MENUTEXT));
  else
    DrawTick(p, r.left() + 4, r.top() + 4, SysColour(COLOR_MENUTEXT));
}

void VxMenu::DrawCheckXP(QPainter& p, const QRect& r, bool bullet, COLORREF frame) const {
  Fill(p, r, BlendTowardWhite(frame, 0.85));
  Frame(p, r, frame);
  if (bullet)
    DrawBullet(p, r.left() + 5, r.top() + 4, SysColour(COLOR_MENUTEXT));
  else
    DrawTick(p, r.left() + 5, r.top() + 4, SysColour(COLOR_MENUTEXT));
}

// ------------------------------------------------------- disabled images

namespace {

// Ink pixels of a bitmap: those the test does not call background.
template <class Background>
std::vector<QPoint> Ink(const QImage& bitmap, int srcX, int srcY, int width, int height, Background background) {
  std::vector<QPoint> ink;
  const QImage src = bitmap.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int sx = srcX + x, sy = srcY + y;
      if (sx < 0 || sy < 0 || sx >= src.width() || sy >= src.height()) continue;
      if (!background(src.pixel(sx, sy) & 0xFFFFFFu)) ink.emplace_back(x, y);
    }
  return ink;
}

QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFFu; }

}  // namespace

void VxMenu::DrawEmbossed(QPainter& p, int x, int y, int width, int height, const QImage& bitmap, int srcX,
                          int srcY, COLORREF background) const {
  if (width <= 0 || height <= 0) return;
  const QRgb face = Rgb(SysColour(COLOR_3DFACE)), hilight = Rgb(SysColour(COLOR_3DHILIGHT));
  const std::vector<QPoint> ink =
      Ink(bitmap, srcX, srcY, width, height, [&](QRgb c) { return c == face || c == hilight; });
  const QColor hi = ToQColor(SysColour(COLOR_3DHILIGHT)), sh = ToQColor(SysColour(COLOR_3DSHADOW));
  // The highlight copy one pixel down-right, then the same with the shadow
  // ink on top at the place itself.
  QImage work(width, height, QImage::Format_RGB32);
  work.fill(ToQColor(background));
  for (const QPoint& q : ink) work.setPixelColor(q, hi);
  p.drawImage(x + 1, y + 1, work);
  work.fill(ToQColor(background));
  for (const QPoint& q : ink)
    if (q.x() + 1 < width && q.y() + 1 < height) work.setPixelColor(q + QPoint(1, 1), hi);
  for (const QPoint& q : ink) work.setPixelColor(q, sh);
  p.drawImage(x, y, work);
}

void VxMenu::DrawEmbossedMono(QPainter& p, int x, int y, int width, int height, const QImage& bitmap, int srcX,
                              int srcY, COLORREF background) const {
  if (width <= 0 || height <= 0) return;
  // Rendered images stand on the button face, which is not ink.
  const QRgb face = Rgb(SysColour(COLOR_3DFACE));
  const std::vector<QPoint> ink = Ink(bitmap, srcX, srcY, width, height, [&](QRgb c) { return c == face; });
  Fill(p, QRect(x, y, width, height), background);
  for (const QPoint& q : ink) Fill(p, QRect(x + 1 + q.x(), y + 1 + q.y(), 1, 1), SysColour(COLOR_3DHILIGHT));
  for (const QPoint& q : ink) Fill(p, QRect(x + q.x(), y + q.y(), 1, 1), SysColour(COLOR_3DSHADOW));
}

QImage VxMenu::RenderImage(const VxImageList& list, int index) const {
  QImage out(m_imageWidth, m_imageHeight, QImage::Format_RGB32);
  out.fill(ToQColor(SysColour(COLOR_3DFACE)));
  const QImage icon = list.Icon(index);
  if (!icon.isNull()) {
    QPainter p(&out);
    p.drawImage(QRect(0, 0, m_imageWidth, m_imageHeight), icon);
  }
  return out;
}

// ------------------------------------------------------------- memory DC

VxMenuMemDC::VxMenuMemDC(QPainter* target, const QRect& rect)
    : m_bitmap(rect.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32), m_target(target), m_rect(rect) {
  m_bitmap.fill(Qt::black);
  m_painter = std::make_unique<QPainter>(&m_bitmap);
  // Drawing uses the target's coordinates.
  m_painter->translate(-rect.topLeft());
  m_painter->setFont(target->font());
}

VxMenuMemDC::~VxMenuMemDC() {
  m_painter->end();
  m_target->drawImage(m_rect.topLeft(), m_bitmap, QRect(QPoint(0, 0), m_rect.size()));
}

// ---------------------------------------------------------------- drawing

namespace {

enum class ImageKind { None, Selected, Disabled, Plain };

// Which image an item shows and how.
struct ImagePick {
  int source = -1;
  int index = -1;
  const VxImageList* list = nullptr;
  bool shared = false;
  bool variants = false;
  bool checkBitmap = false;
  ImageKind kind = ImageKind::None;
};

void DrawImage(QPainter& p, const VxImageList* list, int index, QPoint at) {
  if (!list) return;
  const QImage img = list->Icon(index);
  if (!img.isNull()) p.drawImage(at, img);
}

// Label at the left, accelerator right-aligned, W short of the right edge.
void DrawItemText(QPainter& p, QRect r, const QString& text, int W, COLORREF colour, int dx = 0, int dy = 0) {
  if (text.isEmpty()) return;
  QString label = text, accel;
  const qsizetype first = text.indexOf(u'\t');
  if (first >= 0) {
    label = text.left(first);
    accel = text.mid(text.lastIndexOf(u'\t') + 1);
    r.setRight(r.right() - W);
  }
  r.translate(dx, dy);
  p.save();
  p.setPen(ToQColor(colour));
  p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, label);
  if (!accel.isEmpty())
    p.drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, accel);
  p.restore();
}

}  // namespace

void VxMenu::DrawItem(VxDrawItem* di) const {
  if (!di || !di->painter || !di->entry) return;
  di->painter->save();
  di->painter->setFont(MenuFont());
  if (GetDrawMode() != 1)
    DrawItemClassic(di);
  else
    DrawItemXP(di);
  di->painter->restore();
}

namespace {

ImagePick PickImage(const VxDrawItem* di, bool xp, int normalCheckId, int selectedCheckId,
                    const VxImageList* sharedList, BOOL xp3D, const std::vector<UINT_PTR>& sharedIds) {
  const VxMenuData* e = di->entry;
  ImagePick pick;
  pick.source = e->imageSource;
  pick.index = e->imageIndex;
  pick.list = e->images.get();
  if (pick.source < 0 && e->sharedIndex >= 0 && (!xp || pick.index < 0)) {
    pick.list = sharedList;
    pick.index = e->sharedIndex;
    pick.source = 0;
    pick.shared = true;
  }
  if (xp && xp3D) {
    if (!pick.shared && pick.index == 0 && pick.list && pick.list->Count() > 2) pick.variants = true;
    if (pick.shared && pick.index >= 0 && static_cast<size_t>(pick.index) + 2 < sharedIds.size() &&
        sharedIds[pick.index + 1] == sharedIds[pick.index] && sharedIds[pick.index + 2] == sharedIds[pick.index])
      pick.variants = true;
  }
  const bool selected = di->itemState & ODS_SELECTED, greyed = di->itemState & ODS_GRAYED,
             checked = di->itemState & ODS_CHECKED;
  if (checked && pick.source < 0 && ((selected && selectedCheckId > 0) || normalCheckId > 0)) {
    pick.checkBitmap = true;
  } else if (pick.source != -1) {
    pick.kind = (selected && !greyed) ? ImageKind::Selected : greyed ? ImageKind::Disabled : ImageKind::Plain;
  }
  return pick;
}

}  // namespace

void VxMenu::DrawItemClassic(VxDrawItem* di) const {
  QPainter& p = *di->painter;
  const COLORREF B = SysColour(IsXPThemeActive() ? COLOR_3DFACE : COLOR_MENU);
  const int W = m_imageWidth, H = m_imageHeight;
  if ((di->itemState & ODS_GRAYED) && (di->itemState & ODS_SELECTED) && !s_classicHighlightDisabled)
    di->itemState &= ~ODS_SELECTED;
  const QRect item = di->rect;
  const int L = item.left(), T = item.top(), R = item.left() + item.width(), Bot = item.top() + item.height();

  if (di->entry->flags & MF_SEPARATOR) {
    Fill(p, item, B);
    const int top = T + item.height() / 2;
    Fill(p, Edges(L, top, R, top + 1), SysColour(COLOR_3DSHADOW));
    Fill(p, Edges(L, top + 1, R, top + 2), SysColour(COLOR_3DHILIGHT));
    return;
  }
  const bool selected = di->itemState & ODS_SELECTED, greyed = di->itemState & ODS_GRAYED,
             checked = di->itemState & ODS_CHECKED;
  const int dy = std::max(0, (item.height() - 4 - H) / 2);
  const ImagePick pick = PickImage(di, false, m_normalCheckId, m_selectedCheckId, s_sharedImages.get(), s_xp3DImages,
                                   s_sharedImageIds);
  const bool hasImage = pick.kind != ImageKind::None;

  COLORREF textColour = SysColour(COLOR_MENUTEXT);
  if (selected) {
    Fill(p, (hasImage || pick.checkBitmap || checked) ? Edges(L + W + 5, T, R, Bot) : item,
         SysColour(COLOR_HIGHLIGHT));
    textColour = SysColour(COLOR_HIGHLIGHTTEXT);
  } else {
    Fill(p, item, B);
    Frame(p, item, B);
  }

  if (hasImage || pick.checkBitmap) {
    const QRect inner = Edges(L + 1, T + dy + 1, L + W + 3, T + H + dy + 3);
    const QRect outer = Edges(L, T + dy, L + W + 4, T + H + dy + 4);
    const QPoint at(L + 2, T + dy + 2);
    const QColor hi = ToQColor(SysColour(COLOR_3DHILIGHT)), sh = ToQColor(SysColour(COLOR_3DSHADOW));
    if (pick.checkBitmap) {
      if (m_checkImages) {
        Fill(p, inner, B);
        Frame(p, outer, B);
        DrawImage(p, m_checkImages.get(), selected ? 1 : 0, at);
      }
    } else if (pick.kind == ImageKind::Disabled) {
      Frame(p, outer, B);
      if (pick.list) {
        const QImage img = RenderImage(*pick.list, pick.index);
        if (m_monoDisabled)
          DrawEmbossedMono(p, at.x(), at.y(), W, H, img, 0, 0, B);
        else
          DrawEmbossed(p, at.x(), at.y(), W, H, img, 0, 0, B);
      }
    } else if (pick.kind == ImageKind::Selected) {
      Fill(p, inner, B);
      if (HasNewShell()) {
        if (checked)
          Draw3dRect(p, outer, sh, hi);
        else
          Draw3dRect(p, outer, hi, sh);
      }
      DrawImage(p, pick.list, pick.index, at);
    } else if (checked) {
      Fill(p, inner, BlendTowardWhite(B, 0.6));
      if (HasNewShell()) Draw3dRect(p, outer, sh, hi);
      DrawImage(p, pick.list, pick.index, at);
    } else {
      Fill(p, inner, B);
      Frame(p, outer, B);
      DrawImage(p, pick.list, pick.index, at);
    }
  }

  if (checked && pick.source < 0 && !pick.checkBitmap)
    DrawCheckClassic(p, Edges(L + 1, T + dy + 2, L + W + 1, T + H + dy + 2), selected, di->radio);

  const QRect textRect = Edges(L + W + 9, T - 1, R, Bot - 1);
  const QString& text = di->entry->text;
  if (greyed) {
    if (!selected) {
      DrawItemText(p, textRect, text, W, SysColour(COLOR_3DHILIGHT), 1, 1);
      DrawItemText(p, textRect, text, W, SysColour(COLOR_GRAYTEXT));
    } else {
      DrawItemText(p, textRect, text, W, B);
    }
  } else {
    DrawItemText(p, textRect, text, W, textColour);
  }
}

void VxMenu::DrawItemXP(VxDrawItem* di) const {
  const bool xpTheme = IsXPThemeActive();
  const COLORREF Wc = SysColour(COLOR_WINDOW);
  const COLORREF Cc = xpTheme ? SysColour(COLOR_3DFACE) : BlendTowardWhite(SysColour(COLOR_3DFACE), 0.25);
  const COLORREF S = SysColour(COLOR_HIGHLIGHT);
  const COLORREF Sf = BlendTowardWhite(S, xpTheme ? 0.7 : 0.85);
  const int W = m_imageWidth, H = m_imageHeight, G = ColumnGap(), C = W + G;

  // A greyed item loses its highlight and is drawn off-screen first.
  std::unique_ptr<VxMenuMemDC> mem;
  QPainter* target = di->painter;
  if ((di->itemState & ODS_GRAYED) && !s_xpHighlightDisabled) {
    di->itemState &= ~ODS_SELECTED;
    mem = std::make_unique<VxMenuMemDC>(di->painter, di->rect);
    target = mem->Painter();
    target->setFont(MenuFont());
  }
  QPainter& p = *target;
  const QRect item = di->rect;
  const int L = item.left(), T = item.top(), R = item.left() + item.width(), Bot = item.top() + item.height();
  const QRect column = Edges(L, T, L + C, Bot);

  if (di->entry->flags & MF_SEPARATOR) {
    Fill(p, item, Wc);
    const int top = T + item.height() / 2;
    const int left = L + C + G;
    Fill(p, Edges(left, top, R, top + 1), SysColour(COLOR_3DSHADOW));
    Fill(p, Edges(left, top + 1, R, top + 2), SysColour(COLOR_3DHILIGHT));
    Fill(p, column, Cc);
    Frame(p, column, Cc);
    return;
  }

  const bool selected = di->itemState & ODS_SELECTED, greyed = di->itemState & ODS_GRAYED,
             checked = di->itemState & ODS_CHECKED;
  if (selected) {
    Fill(p, item, Sf);
    Frame(p, item, S);
  } else {
    Fill(p, item, Wc);
    Fill(p, column, Cc);
    Frame(p, item, Wc);
    Frame(p, column, Cc);
  }

  const int dy = RoundHalf((item.height() - H) / 2.0), dx = RoundHalf((C - W) / 2.0);
  const QPoint at(L + dx, T + dy);
  const QRect box = Edges(L + 1, T + 1, L + C - 1, Bot - 1);
  const ImagePick pick = PickImage(di, true, m_normalCheckId, m_selectedCheckId, s_sharedImages.get(), s_xp3DImages,
                                   s_sharedImageIds);
  if (pick.checkBitmap) {
    if (m_checkImages) {
      Fill(p, box, Cc);
      DrawImage(p, m_checkImages.get(), selected ? 1 : 0, at);
    }
  } else if (pick.kind == ImageKind::Disabled) {
    if (pick.list) {
      const QImage img = RenderImage(*pick.list, pick.index);
      if (m_monoDisabled)
        DrawEmbossedMono(p, at.x(), at.y(), W, H, img, 0, 0, selected ? Sf : Cc);
      else
        DrawEmbossed(p, at.x(), at.y(), W, H, img, 0, 0, selected ? Sf : Cc);
    }
    if (selected) Frame(p, item, S);
  } else if (pick.kind == ImageKind::Selected) {
    Fill(p, box, Sf);
    if (checked) {
      Frame(p, box, S);
      DrawImage(p, pick.list, pick.index, at - QPoint(1, 1));
    } else if (pick.variants) {
      DrawImage(p, pick.list, pick.index + 2, at + QPoint(1, 1));
      DrawImage(p, pick.list, pick.index, at - QPoint(1, 1));
    } else {
      DrawImage(p, pick.list, pick.index, at);
    }
  } else if (pick.kind == ImageKind::Plain) {
    if (checked) {
      Fill(p, box, BlendTowardWhite(S, 0.85));
      Frame(p, box, S);
      DrawImage(p, pick.list, pick.index, at - QPoint(1, 1));
    } else {
      Fill(p, box, Cc);
      Frame(p, box, Cc);
      DrawImage(p, pick.list, pick.variants ? pick.index + 1 : pick.index, at);
    }
  }

  if (checked && pick.source < 0 && !pick.checkBitmap) {
    const int dx16 = RoundHalf((C - 16) / 2.0), dy16 = RoundHalf((item.height() - 16) / 2.0);
    DrawCheckXP(p, QRect(L + dx16, T + dy16, 16, 16), di->radio, S);
  }

  COLORREF textColour = SysColour(COLOR_MENUTEXT);
  if (greyed) {
    textColour = SysColour(COLOR_GRAYTEXT);
    if (!xpTheme && !selected) textColour = BlendTowardWhite(textColour, 0.4);
  }
  DrawItemText(p, Edges(L + C + 8, T - 1, R, Bot - 1), di->entry->text, W, textColour);
}

// ------------------------------------------------------------------- style

namespace {

struct OwnerDrawn {
  const VxMenu* menu = nullptr;
  QAction* action = nullptr;
  VxMenuData* entry = nullptr;
};

OwnerDrawn FindOwnerDrawn(const QStyleOption* option, const QWidget* widget) {
  OwnerDrawn o;
  o.menu = qobject_cast<const VxMenu*>(widget);
  if (!o.menu || !option) return o;
  o.action = qobject_cast<QAction*>(option->styleObject);
  if (!o.action) return o;
  // Only an entry the menu still lists is read.
  VxMenuData* e = VxMenu::EntryOf(o.action);
  for (int i = 0; e && i < o.menu->EntryCount(); ++i)
    if (o.menu->Entry(i) == e) o.entry = e;
  return o;
}

}  // namespace

QSize VxMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const {
  if (type == CT_MenuItem) {
    const OwnerDrawn o = FindOwnerDrawn(option, widget);
    if (o.entry) {
      VxMeasureItem mi{o.entry, 0, 0};
      o.menu->MeasureItem(&mi);
      // An item without width would be left out of the layout; the widest item sets the width anyway.
      return QSize(std::max(1, static_cast<int>(mi.itemWidth)), static_cast<int>(mi.itemHeight));
    }
  }
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void VxMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
  if (element == CE_MenuItem) {
    const OwnerDrawn o = FindOwnerDrawn(option, widget);
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (o.entry && mi) {
      VxDrawItem di;
      di.itemId = VxMenu::CommandOf(o.action);
      di.menu = o.menu;
      di.painter = painter;
      di.rect = option->rect;
      di.entry = o.entry;
      if (option->state & State_Selected) di.itemState |= ODS_SELECTED;
      if (!(option->state & State_Enabled)) di.itemState |= ODS_GRAYED;
      if (mi->checked) di.itemState |= ODS_CHECKED;
      di.radio = mi->checkType == QStyleOptionMenuItem::Exclusive;
      o.menu->DrawItem(&di);
      return;
    }
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

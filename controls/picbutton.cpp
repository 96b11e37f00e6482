#include "controls/picbutton.h"

#include <QApplication>
#include <QCursor>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "controls/sysdraw.h"
#include "controls/vxmenu.h"

namespace {

// Texts kept by the button are cut to this many bytes, never inside a character.
constexpr int kMaxTextBytes = 259;

QString CutToBytes(const QString& s, int maxBytes) {
  const QByteArray u = s.toUtf8();
  if (u.size() <= maxBytes) return s;
  int n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(u[n]) & 0xC0) == 0x80) --n;
  return QString::fromUtf8(u.left(n));
}

QImage LoadImage(const QString& path, const QSize& size) {
  QImageReader reader(path);
  if (size.isValid()) reader.setScaledSize(size);
  return reader.read();
}

using PixelMap = COLORREF (*)(COLORREF);

COLORREF GrayOf(COLORREF c) {
  const int g = static_cast<int>(GetRValue(c) * 0.299 + GetGValue(c) * 0.587 + GetBValue(c) * 0.114);
  const BYTE v = static_cast<BYTE>(std::clamp(g, 0, 255));
  return RGB(v, v, v);
}

COLORREF DarkOf(COLORREF c) { return CPicButton::DarkenColour(c, 0.25); }

// Applies f to every pixel that the keep test leaves alone; alpha stays.
template <class Keep>
QImage MapPixels(const QImage& img, PixelMap f, Keep keep) {
  QImage out = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    QRgb* px = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if (keep(px[x])) continue;
      const COLORREF c = f(RGB(static_cast<BYTE>(qRed(px[x])), static_cast<BYTE>(qGreen(px[x])),
                               static_cast<BYTE>(qBlue(px[x]))));
      px[x] = qRgba(GetRValue(c), GetGValue(c), GetBValue(c), qAlpha(px[x]));
    }
  }
  return out;
}

QImage MapBitmap(const QImage& img, COLORREF transparent, PixelMap f) {
  const QRgb t = qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent)) & 0xFFFFFFu;
  return MapPixels(img, f, [t](QRgb p) { return (p & 0xFFFFFFu) == t; });
}

// Icons keep their see-through and their black pixels.
QImage MapIcon(const QImage& img, PixelMap f) {
  return MapPixels(img, f, [](QRgb p) { return qAlpha(p) == 0 || (p & 0xFFFFFFu) == 0; });
}

}  // namespace

CPicButton::CPicButton(QWidget* parent) : QPushButton(parent), m_menu(std::make_unique<VxMenu>()) {
  setMouseTracking(true);
  ResetColours(false);
  connect(this, &QAbstractButton::clicked, this, &CPicButton::OnClicked);
}

CPicButton::~CPicButton() { m_menu->DestroyMenu(); }

void CPicButton::Redraw(bool repaint) {
  if (repaint) update();
}

// ------------------------------------------------------------------- colours

DWORD CPicButton::SetColor(BYTE index, COLORREF colour, bool repaint) {
  if (index >= ColourCount) return ResultInvalidIndex;
  m_crColours[index] = colour;
  Redraw(repaint);
  return ResultOk;
}

DWORD CPicButton::GetColor(BYTE index, COLORREF* colour) const {
  if (index >= ColourCount) return ResultInvalidIndex;
  if (colour) *colour = m_crColours[index];
  return ResultOk;
}

DWORD CPicButton::ResetColours(bool repaint) {
  const COLORREF face = ToColorref(SysColor(this, SysColour::BtnFace));
  const COLORREF text = ToColorref(SysColor(this, SysColour::BtnText));
  for (int i = 0; i < ColourCount; ++i) m_crColours[i] = (i % 2 == 0) ? face : text;
  Redraw(repaint);
  return ResultOk;
}

DWORD CPicButton::ShiftColor(BYTE index, short offset, bool repaint) {
  if (index >= ColourCount) return ResultInvalidIndex;
  if (offset < -255 || offset > 255) return ResultBadParam;
  const COLORREF c = m_crColours[index];
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  // One offset for all three channels, reduced so that none leaves 0..255.
  int o = offset;
  if (o > 0)
    o = std::min({o, 255 - r, 255 - g, 255 - b});
  else
    o = std::max({o, -r, -g, -b});
  m_crColours[index] = RGB(static_cast<BYTE>(r + o), static_cast<BYTE>(g + o), static_cast<BYTE>(b + o));
  Redraw(repaint);
  return ResultOk;
}

// --------------------------------------------------------------------- looks

DWORD CPicButton::SetFlatLook(bool flat, bool repaint) {
  m_bIsFlat = flat;
  if (!flat) m_bHovering = false;
  Redraw(repaint);
  return ResultOk;
}

DWORD CPicButton::SetBorderShown(bool show, bool repaint) {
  m_bDrawBorder = show;
  Redraw(repaint);
  return ResultOk;
}

DWORD CPicButton::SetFlatFocusShown(bool show, bool repaint) {
  m_bDrawFlatFocus = show;
  Redraw(repaint);
  return ResultOk;
}

DWORD CPicButton::SetHoverAlways(bool always) {
  m_bHoverAlways = always;
  return ResultOk;
}

DWORD CPicButton::SetImagePlacement(int placement, bool repaint) {
  if (placement < ImageLeft || placement > ImageOverlap) return ResultInvalidPlacement;
  m_nPlacement = placement;
  Redraw(repaint);
  return ResultOk;
}

DWORD CPicButton::SetPressOffset(int style, bool repaint) {
  if (style == 0)
    m_ptPressOffset = QPoint(1, 1);
  else if (style == 1)
    m_ptPressOffset = QPoint(0, 2);
  else
    return ResultInvalidPressStyle;
  Redraw(repaint);
  return ResultOk;
}

DWORD CPicButton::SetCheck(bool checked, bool repaint) {
  if (isCheckable()) {
    setChecked(checked);
    Redraw(repaint);
  }
  return ResultOk;
}

bool CPicButton::GetCheck() const { return isCheckable() && isChecked(); }

// -------------------------------------------------------------------- images

void CPicButton::FreeImages() {
  m_icons = {};
  m_bitmaps = {};
}

COLORREF CPicButton::DarkenColour(COLORREF colour, double factor) {
  if (!(factor > 0.0 && factor <= 1.0)) return colour;
  auto dark = [factor](BYTE c) { return static_cast<BYTE>(c - factor * c); };
  return RGB(dark(GetRValue(colour)), dark(GetGValue(colour)), dark(GetBValue(colour)));
}

QImage CPicButton::MakeGrayBitmap(const QImage& img, COLORREF transparent) {
  return MapBitmap(img, transparent, GrayOf);
}

QImage CPicButton::MakeDarkBitmap(const QImage& img, COLORREF transparent) {
  return MapBitmap(img, transparent, DarkOf);
}

QImage CPicButton::BuildMask(const QImage& bitmap, COLORREF transparent) {
  QImage out = bitmap.convertToFormat(QImage::Format_ARGB32);
  if (out.isNull()) return out;
  const QRgb t = qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent)) & 0xFFFFFFu;
  for (int y = 0; y < out.height(); ++y) {
    QRgb* px = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((px[x] & 0xFFFFFFu) == t) px[x] = 0;
  }
  return out;
}

DWORD CPicButton::SetIcons(const QImage& in, const QImage& out) {
  FreeImages();
  if (in.isNull()) return ResultInvalidResource;
  m_icons[0] = in.convertToFormat(QImage::Format_ARGB32);
  if (!out.isNull()) m_icons[1] = out.convertToFormat(QImage::Format_ARGB32);
  Redraw(true);
  return ResultOk;
}

DWORD CPicButton::SetIcons(const QImage& in, int special) {
  FreeImages();
  if (in.isNull()) return ResultInvalidResource;
  m_icons[0] = in.convertToFormat(QImage::Format_ARGB32);
  if (special == AutoGray)
    m_icons[1] = MapIcon(m_icons[0], GrayOf);
  else if (special == AutoDarker)
    m_icons[1] = MapIcon(m_icons[0], DarkOf);
  Redraw(true);
  return ResultOk;
}

DWORD CPicButton::SetIcons(const QString& inPath, const QString& outPath, const QSize& size) {
  const QImage in = LoadImage(inPath, size);
  QImage out;
  if (!outPath.isEmpty()) {
    out = LoadImage(outPath, size);
    if (out.isNull()) {
      FreeImages();
      return ResultInvalidResource;
    }
  }
  return SetIcons(in, out);
}

DWORD CPicButton::SetBitmapPair(const QImage& in, COLORREF transparentIn, const QImage& out,
                                COLORREF transparentOut) {
  FreeImages();
  if (in.isNull()) return ResultInvalidResource;
  QImage first = BuildMask(in, transparentIn);
  if (first.isNull()) return ResultFailedMask;
  QImage second;
  if (!out.isNull()) {
    second = BuildMask(out, transparentOut);
    if (second.isNull()) return ResultFailedMask;
  }
  m_bitmaps = {first, second};
  Redraw(true);
  return ResultOk;
}

DWORD CPicButton::SetBitmapPair(const QImage& in, COLORREF transparentIn, int special) {
  if (in.isNull()) {
    FreeImages();
    return ResultInvalidResource;
  }
  QImage second;
  if (special == AutoGray)
    second = MakeGrayBitmap(in, transparentIn);
  else if (special == AutoDarker)
    second = MakeDarkBitmap(in, transparentIn);
  return SetBitmapPair(in, transparentIn, second, transparentIn);
}

DWORD CPicButton::SetBitmapPair(const QString& inPath, COLORREF transparentIn, const QString& outPath,
                                COLORREF transparentOut) {
  const QImage in = LoadImage(inPath, QSize());
  QImage out;
  if (!outPath.isEmpty()) {
    out = LoadImage(outPath, QSize());
    if (out.isNull()) {
      FreeImages();
      return ResultInvalidResource;
    }
  }
  return SetBitmapPair(in, transparentIn, out, transparentOut);
}

DWORD CPicButton::FitToImage(bool repaint) {
  const QImage& first = !m_icons[0].isNull() ? m_icons[0] : m_bitmaps[0];
  if (!first.isNull()) resize(first.size());
  m_ptImageOrigin = QPoint(0, 0);
  Redraw(repaint);
  return ResultOk;
}

// ----------------------------------------------------------- cursor and tips

DWORD CPicButton::SetHoverCursor(const QString& path) {
  unsetCursor();
  m_bHasCursor = false;
  if (path.isEmpty()) return ResultOk;
  const QPixmap pm(path);
  if (pm.isNull()) return ResultInvalidResource;
  setCursor(QCursor(pm));
  m_bHasCursor = true;
  return ResultOk;
}

DWORD CPicButton::SetTipText(const QString& text, bool activate) {
  m_strTip = text;
  EnableTip(activate);
  return ResultOk;
}

void CPicButton::EnableTip(bool activate) {
  m_bTipActive = activate;
  setToolTip(m_bTipActive ? m_strTip : QString());
}

DWORD CPicButton::UseBalloonTips(bool balloon) {
  m_bBalloonTips = balloon;
  return ResultOk;
}

// ------------------------------------------------------ link, sounds, parent

DWORD CPicButton::SetLink(const QString& link) {
  m_strLink = CutToBytes(link, kMaxTextBytes);
  return ResultOk;
}

DWORD CPicButton::SetSoundForEvent(const QString& name, bool resource, bool onClick, bool async) {
  const int i = onClick ? 1 : 0;
  if (name.isNull()) {
    m_sounds[i] = ControlSound();
    m_bHasSound[i] = false;
    return ResultOk;
  }
  m_sounds[i] = ControlSound{resource ? name : CutToBytes(name, kMaxTextBytes), resource, async};
  m_bHasSound[i] = true;
  return ResultOk;
}

DWORD CPicButton::SetParentBackground(bool on, bool repaint) {
  m_bParentBackground = on;
  Redraw(repaint);
  return ResultOk;
}

DWORD CPicButton::CaptureParentBackground(const QPixmap* background) {
  if (!m_bParentBackground || !background || background->isNull()) return ResultBadParam;
  // The given pixels are the parent's; keep the part behind the button.
  m_pmBackground = background->copy(geometry());
  return ResultOk;
}

// ------------------------------------------------------------------ painting

void CPicButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  m_bPressed = isDown() || (isCheckable() ? isChecked() : m_bMenuShown);
  m_bFocused = hasFocus();
  m_bDisabled = !isEnabled();

  QRect item = rect();
  if (m_bParentBackground) {
    // Without captured pixels the parent shows through by itself.
    if (!m_pmBackground.isNull()) p.drawPixmap(0, 0, m_pmBackground);
  } else {
    DrawBackground(p, item);
  }
  DrawBorder(p, item);

  const QString title = text();
  const bool hasTitle = !title.isEmpty();
  QRect caption = item;
  if (!m_icons[0].isNull())
    DrawButtonIcon(p, hasTitle, item, caption, m_bPressed, m_bDisabled);
  else if (!m_bitmaps[0].isNull())
    DrawButtonBitmap(p, hasTitle, item, caption, m_bPressed, m_bDisabled);
  if (hasTitle) DrawButtonText(p, hasTitle, item, caption, m_bPressed, m_bDisabled);

  if (m_bFocused && (!m_bIsFlat || m_bDrawFlatFocus)) DrawFocusRect(p, item.adjusted(3, 3, -3, -3));
}

DWORD CPicButton::DrawBackground(QPainter& p, QRect& item) {
  if (!m_bIsFlat && (m_bFocused || isDefault())) {
    Draw3dRect(p, item, Qt::black, Qt::black);
    item.adjust(1, 1, -1, -1);
  }
  const COLORREF c = (m_bHovering || m_bPressed) ? m_crColours[ColourBkHover]
                     : m_bFocused                ? m_crColours[ColourBkFocus]
                                                 : m_crColours[ColourBkNormal];
  p.fillRect(item, ToQColor(c));
  return ResultOk;
}

DWORD CPicButton::DrawBorder(QPainter& p, const QRect& item) {
  const QColor hilight = SysColor(this, SysColour::BtnHilight);
  const QColor shadow = SysColor(this, SysColour::BtnShadow);
  if (m_bPressed) {
    if (m_bIsFlat) {
      if (m_bDrawBorder) Draw3dRect(p, item, shadow, hilight);
    } else {
      Draw3dRect(p, item, shadow, shadow);
    }
    return ResultOk;
  }
  if (m_bIsFlat) {
    if (m_bHovering && m_bDrawBorder) Draw3dRect(p, item, hilight, shadow);
    return ResultOk;
  }
  // Right and bottom are one past the last pixel; a line leaves out its end.
  const int l = item.left(), t = item.top(), r = item.left() + item.width(), b = item.top() + item.height();
  auto poly = [&p](QPoint a, QPoint m, QPoint z, const QColor& c) {
    DrawLineTo(p, a, m, c);
    DrawLineTo(p, m, z, c);
  };
  poly({l, b - 1}, {l, t}, {r, t}, hilight);
  poly({l + 1, b - 1}, {l + 1, t + 1}, {r, t + 1}, SysColor(this, SysColour::Light3D));
  poly({l, b - 1}, {r - 1, b - 1}, {r - 1, t - 1}, SysColor(this, SysColour::DkShadow3D));
  poly({l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t}, shadow);
  return ResultOk;
}

int CPicButton::ImageSlot(bool pressed, const std::array<QImage, 2>& images) const {
  if (pressed || (m_bHovering && !isCheckable())) return 0;
  return images[1].isNull() ? 0 : 1;
}

QRect CPicButton::PlaceImage(bool hasTitle, const QRect& item, QRect& caption, bool pressed,
                             const QSize& image) const {
  const int w = image.width(), h = image.height();
  // Centring halves with truncation toward zero.
  const int centreX = item.left() + (item.width() - w) / 2;
  const int centreY = item.top() + (item.height() - h) / 2;
  QRect r(item.topLeft(), image);
  switch (m_nPlacement) {
    case ImageLeft:
      if (!hasTitle) {
        r.moveLeft(centreX);
      } else {
        r.moveLeft(item.left() + m_ptImageOrigin.x());
        caption.setLeft(caption.left() + w + m_ptImageOrigin.x());
      }
      r.moveTop(centreY);
      break;
    case ImageAbove:
      r.moveLeft(centreX);
      if (!hasTitle) {
        r.moveTop(centreY);
      } else {
        r.moveTop(item.top() + m_ptImageOrigin.y());
        caption.setTop(caption.top() + h);
      }
      break;
    case ImageRight:
      if (!hasTitle) {
        r.moveLeft(centreX);
      } else {
        caption.setLeft(item.left() + m_ptImageOrigin.x());
        caption.setRight(caption.right() - w - m_ptImageOrigin.x());
        r.moveLeft(width() - w - m_ptImageOrigin.x());
      }
      r.moveTop(centreY);
      break;
    default:
      break;  // overlap: the top-left corner of the item
  }
  if (pressed && !isCheckable()) r.translate(m_ptPressOffset);
  return r;
}

void CPicButton::DrawButtonIcon(QPainter& p, bool hasTitle, const QRect& item, QRect& caption, bool pressed,
                                bool disabled) {
  const QImage& img = m_icons[ImageSlot(pressed, m_icons)];
  const QRect r = PlaceImage(hasTitle, item, caption, pressed, img.size());
  if (disabled)
    DrawEmbossedImage(p, this, r.topLeft(), img);
  else
    p.drawImage(r.topLeft(), img);
}

void CPicButton::DrawButtonBitmap(QPainter& p, bool hasTitle, const QRect& item, QRect& caption, bool pressed,
                                  bool disabled) {
  const QImage& img = m_bitmaps[ImageSlot(pressed, m_bitmaps)];
  const QRect r = PlaceImage(hasTitle, item, caption, pressed, img.size());
  if (disabled && m_bShowDisabledBitmap)
    DrawEmbossedImage(p, this, r.topLeft(), img);
  else
    p.drawImage(r.topLeft(), img);
}

void CPicButton::DrawButtonText(QPainter& p, bool, const QRect&, QRect& caption, bool pressed, bool disabled) {
  if (pressed && !isCheckable()) caption.translate(m_ptPressOffset);
  const int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
  if (disabled) {
    DrawEmbossedText(p, this, caption, flags, text());
    return;
  }
  const COLORREF c = (m_bHovering || pressed) ? m_crColours[ColourFgHover]
                     : m_bFocused             ? m_crColours[ColourFgFocus]
                                              : m_crColours[ColourFgNormal];
  p.save();
  p.setPen(ToQColor(c));
  p.drawText(caption, flags, text());
  p.restore();
}

// --------------------------------------------------------------------- hover

void CPicButton::mouseMoveEvent(QMouseEvent* e) {
  QPushButton::mouseMoveEvent(e);
  if (!m_bIsFlat) return;
  // A drag that started elsewhere never starts the hover look.
  if ((e->buttons() & Qt::LeftButton) && !m_bHovering) return;
  const bool over = rect().contains(e->position().toPoint());
  if (over && (m_bHoverAlways || QApplication::activeWindow() != nullptr)) {
    if (!m_bHovering) {
      m_bHovering = true;
      repaint();
      if (m_bHasSound[0]) ControlPlaySound(m_sounds[0]);
    }
  } else {
    EndHover(true);
  }
}

void CPicButton::EndHover(bool repaintNow) {
  if (!m_bHovering) return;
  m_bHovering = false;
  if (repaintNow) repaint();
}

void CPicButton::leaveEvent(QEvent* e) {
  QPushButton::leaveEvent(e);
  EndHover(true);
}

void CPicButton::focusOutEvent(QFocusEvent* e) {
  QPushButton::focusOutEvent(e);
  EndHover(true);
}

void CPicButton::changeEvent(QEvent* e) {
  QPushButton::changeEvent(e);
  switch (e->type()) {
    case QEvent::EnabledChange:
      if (!isEnabled()) EndHover(true);
      break;
    case QEvent::ActivationChange:
      if (!isActiveWindow()) EndHover(true);
      break;
    case QEvent::PaletteChange:
      // The system colours changed: the table starts again from them.
      m_pmBackground = QPixmap();
      ResetColours(true);
      break;
    default:
      break;
  }
}

void CPicButton::OnClicked() {
  setFocus(Qt::MouseFocusReason);
  if (m_bHasSound[1]) ControlPlaySound(m_sounds[1]);
  if (isCheckable()) {
    update();  // the check has already turned over
  } else if (m_menu->HasHandle()) {
    OpenMenu();
  } else if (!m_strLink.isEmpty()) {
    ControlOpenLink(m_strLink);
  }
}

// ------------------------------------------------------------ drop-down menu

DWORD CPicButton::AttachMenu(UINT menuId, QObject* owner, bool xpLook, UINT toolbarId, const QSize& imageSize,
                             COLORREF toolbarBackground, bool repaint) {
  m_menu->DestroyMenu();
  m_menuOwner = nullptr;
  if (menuId != 0) {
    VxMenu::SetDrawMode(xpLook ? 1 : 0);
    if (!m_menu->LoadMenu(menuId)) {
      Redraw(repaint);
      return ResultInvalidResource;
    }
    if (toolbarId != 0) {
      m_menu->SetMaskColour(toolbarBackground);
      m_menu->SetImageSize(imageSize.width(), imageSize.height());
      if (!m_menu->AddToolbarImages(toolbarId)) {
        m_menu->DestroyMenu();
        Redraw(repaint);
        return ResultInvalidResource;
      }
    }
  }
  m_menuOwner = owner;
  Redraw(repaint);
  return ResultOk;
}

DWORD CPicButton::SetMenuNotify(QObject* window, UINT message, std::intptr_t lParam) {
  m_menuNotify = window;
  m_nMenuNotifyMessage = message;
  m_nMenuNotifyParam = lParam;
  return ResultOk;
}

void CPicButton::OpenMenu() {
  m_bMenuShown = true;
  repaint();
  QMenu* popup = m_menu->GetSubMenu(0);
  if (m_menuNotify) {
    ControlMessage told(m_nMenuNotifyMessage, VxMenu::MenuHandle(popup), m_nMenuNotifyParam);
    QCoreApplication::sendEvent(m_menuNotify, &told);
  }
  UINT_PTR command = 0;
  if (popup) {
    // The button may go while the menu is open.
    QPointer<CPicButton> self(this);
    const QAction* chosen = popup->exec(mapToGlobal(QPoint(0, height())));
    if (!self) return;
    command = chosen ? VxMenu::CommandOf(chosen) : 0;
  }
  m_bMenuShown = false;
  repaint();
  if (command != 0 && m_menuOwner) QCoreApplication::postEvent(m_menuOwner, new ControlMessage(WM_COMMAND, command, 0));
}

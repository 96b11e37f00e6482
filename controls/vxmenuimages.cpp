// Images of the owner-drawn menus: image lists, bitmaps and toolbars from
// the resource store, the shared list, check marks and the XP variants.

#include <QApplication>
#include <QPainter>
#include <QToolBar>
#include <algorithm>
#include <cstring>

#include "controls/resourcestore.h"
#include "controls/sysdraw.h"
#include "controls/vxmenu.h"

// --------------------------------------------------------------- image list

QImage VxImageList::Fit(const QImage& img) const {
  if (img.size() == m_size) return img;
  QImage out(m_size, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.drawImage(QRect(QPoint(0, 0), m_size), img);
  return out;
}

int VxImageList::Add(const QImage& bitmap, COLORREF mask) {
  if (bitmap.isNull() || m_size.isEmpty()) return -1;
  const QImage src = bitmap.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask)) & 0xFFFFFFu;
  const int count = std::max(1, src.width() / m_size.width());
  const int first = Count();
  for (int k = 0; k < count; ++k) {
    QImage tile = src.copy(k * m_size.width(), 0, m_size.width(), m_size.height());
    for (int y = 0; y < tile.height(); ++y) {
      auto* px = reinterpret_cast<QRgb*>(tile.scanLine(y));
      for (int x = 0; x < tile.width(); ++x)
        if ((px[x] & 0xFFFFFFu) == key) px[x] = 0;
    }
    m_images.push_back(tile);
  }
  return first;
}

int VxImageList::AddIcon(const QImage& icon) {
  if (icon.isNull() || m_size.isEmpty()) return -1;
  m_images.push_back(Fit(icon.convertToFormat(QImage::Format_ARGB32)));
  return Count() - 1;
}

bool VxImageList::Replace(int index, const QImage& icon) {
  if (index < 0 || index >= Count() || icon.isNull()) return false;
  m_images[index] = Fit(icon.convertToFormat(QImage::Format_ARGB32));
  return true;
}

QImage VxImageList::Icon(int index) const {
  if (index < 0 || index >= Count()) return {};
  return m_images[index];
}

// ---------------------------------------------------------------- bitmaps

namespace {

// The header of a stored bitmap; false when there is none.
bool ReadInfoHeader(const QByteArray& bytes, BITMAPINFOHEADER& h) {
  constexpr int kFileHeader = 14;
  if (bytes.size() < kFileHeader + static_cast<int>(sizeof(BITMAPINFOHEADER))) return false;
  if (bytes[0] != 'B' || bytes[1] != 'M') return false;
  std::memcpy(&h, bytes.constData() + kFileHeader, sizeof h);
  return h.biSize >= sizeof(BITMAPINFOHEADER);
}

// A 16-colour bitmap's standard greys follow the button colours.
QImage MapSystemColours(const QImage& img) {
  const QPalette pal = QApplication::palette();
  QImage out = img.convertToFormat(QImage::Format_RGB32);
  const std::pair<QRgb, COLORREF> map[] = {
      {qRgb(0, 0, 0), VxMenu::SysColourOf(pal, COLOR_BTNTEXT)},
      {qRgb(128, 128, 128), VxMenu::SysColourOf(pal, COLOR_3DSHADOW)},
      {qRgb(192, 192, 192), VxMenu::SysColourOf(pal, COLOR_3DFACE)},
      {qRgb(255, 255, 255), VxMenu::SysColourOf(pal, COLOR_3DHILIGHT)},
  };
  for (int y = 0; y < out.height(); ++y) {
    auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      for (const auto& [from, to] : map)
        if ((px[x] | 0xFF000000u) == (from | 0xFF000000u)) {
          px[x] = ToQColor(to).rgb();
          break;
        }
  }
  return out;
}

QImage LoadBitmapResource(const QString& name, bool mapped) {
  const QByteArray bytes = LoadControlResource(ResourceType::Bitmap, name);
  BITMAPINFOHEADER h{};
  if (!ReadInfoHeader(bytes, h)) return {};
  QImage img = QImage::fromData(bytes, "BMP");
  if (img.isNull()) return {};
  if (mapped && VxMenu::BitmapColourCount(h) == 16) return MapSystemColours(img);
  return img;
}

}  // namespace

WORD VxMenu::BitmapColourCount(const BITMAPINFOHEADER& header) {
  if (header.biClrUsed != 0) return static_cast<WORD>(header.biClrUsed);
  switch (header.biBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

QImage VxMenu::LoadMappedBitmap(UINT id) {
  const QByteArray bytes = LoadControlResource(ResourceType::Bitmap, QString::number(id));
  BITMAPINFOHEADER h{};
  if (!ReadInfoHeader(bytes, h) || BitmapColourCount(h) != 16) return {};
  return LoadBitmapResource(QString::number(id), true);
}

void VxMenu::AddVariants(VxImageList& list) {
  QImage faded = RenderImage(list, 0);
  FadeBitmap(faded);
  list.Add(faded, SysColour(COLOR_3DFACE));
  QImage shadow = RenderImage(list, 0);
  ShadowBitmap(shadow);
  list.Add(shadow, SysColour(COLOR_3DFACE));
}

BOOL VxMenu::AddResourceBitmap(VxImageList& list, UINT bitmapId) {
  QImage bmp = LoadMappedBitmap(bitmapId);
  if (bmp.isNull()) bmp = LoadBitmapResource(QString::number(bitmapId), false);
  if (bmp.isNull()) return FALSE;
  const COLORREF mask = m_useMaskColour ? m_maskColour : SysColour(COLOR_3DFACE);
  if (list.Add(bmp, mask) < 0) return FALSE;
  if (UsesXPDrawing() && s_xp3DImages) AddVariants(list);
  return TRUE;
}

namespace {

template <class Map>
void MapNonBackground(QImage& bitmap, COLORREF background, Map map) {
  bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
  const QRgb bg = qRgb(GetRValue(background), GetGValue(background), GetBValue(background)) & 0xFFFFFFu;
  for (int x = 0; x < bitmap.width(); ++x)
    for (int y = 0; y < bitmap.height(); ++y) {
      const QRgb c = bitmap.pixel(x, y) & 0xFFFFFFu;
      if (c == bg) continue;
      const COLORREF to = map(RGB(static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qBlue(c))));
      bitmap.setPixel(x, y, ToQColor(to).rgb());
    }
}

}  // namespace

void VxMenu::FadeBitmap(QImage& bitmap) const {
  MapNonBackground(bitmap, SysColour(COLOR_3DFACE), [](COLORREF c) { return BlendTowardWhite(c, 0.3); });
}

void VxMenu::ShadowBitmap(QImage& bitmap) const {
  COLORREF shadow = SysColour(COLOR_3DSHADOW);
  if (!IsXPThemeActive()) shadow = BlendTowardWhite(shadow, 0.49);
  MapNonBackground(bitmap, SysColour(COLOR_3DFACE), [shadow](COLORREF) { return shadow; });
}

BOOL VxMenu::CopyImageWithVariants(const VxImageList* source, int index, VxImageList* target) {
  if (!source || !target || index < 0) return FALSE;
  const QImage icon = source->Icon(index);
  if (icon.isNull()) return FALSE;
  target->Create(source->ImageSize().width(), source->ImageSize().height());
  target->AddIcon(icon);
  if (UsesXPDrawing() && s_xp3DImages) AddVariants(*target);
  return TRUE;
}

int VxMenu::FindSharedImage(UINT_PTR command) {
  const auto it = std::find(s_sharedImageIds.begin(), s_sharedImageIds.end(), command);
  return it == s_sharedImageIds.end() ? -1 : static_cast<int>(it - s_sharedImageIds.begin());
}

BOOL VxMenu::HasSharedVariants(int index) {
  const int count = s_sharedImages ? s_sharedImages->Count() : 0;
  if (index < 0 || index + 1 >= count || index + 2 >= count) return FALSE;
  if (static_cast<size_t>(index) + 2 >= s_sharedImageIds.size()) return FALSE;
  return s_sharedImageIds[index] == s_sharedImageIds[index + 1] && s_sharedImageIds[index] == s_sharedImageIds[index + 2];
}

int VxMenu::AddSharedImage(const VxImageList& list, int index, UINT_PTR command) {
  // The size of the first menu that adds an image stays for the process.
  if (!s_sharedImages) s_sharedImages = std::make_unique<VxImageList>(m_imageWidth, m_imageHeight);
  const QImage icon = list.Icon(index);
  if (icon.isNull()) return -1;
  const bool variants = UsesXPDrawing() && s_xp3DImages;
  QImage faded, shadow;
  if (variants) {
    faded = RenderImage(list, index);
    FadeBitmap(faded);
    shadow = RenderImage(list, index);
    ShadowBitmap(shadow);
  }
  const COLORREF face = SysColour(COLOR_3DFACE);
  const int found = FindSharedImage(command);
  if (found < 0) {
    const int result = static_cast<int>(s_sharedImageIds.size());
    s_sharedImages->AddIcon(icon);
    s_sharedImageIds.push_back(command);
    if (variants) {
      s_sharedImages->Add(faded, face);
      s_sharedImages->Add(shadow, face);
      s_sharedImageIds.push_back(command);
      s_sharedImageIds.push_back(command);
    }
    return result;
  }
  s_sharedImages->Replace(found, icon);
  if (variants && static_cast<size_t>(found) + 2 < s_sharedImageIds.size() &&
      s_sharedImageIds[found + 1] == command && s_sharedImageIds[found + 2] == command) {
    VxImageList temp(s_sharedImages->ImageSize().width(), s_sharedImages->ImageSize().height());
    temp.Add(faded, face);
    temp.Add(shadow, face);
    s_sharedImages->Replace(found + 1, temp.Icon(0));
    s_sharedImages->Replace(found + 2, temp.Icon(1));
  }
  return found;
}

QImage VxMenu::MakeSwatchBitmap(QSize swatch, QSize image, COLORREF fill, COLORREF border, int hatch) const {
  QImage out(image, QImage::Format_RGB32);
  if (out.isNull()) return out;
  QRect area(QPoint(0, 0), swatch);
  if (swatch != image) {
    out.fill(ToQColor(SysColour(IsXPThemeActive() ? COLOR_3DFACE : COLOR_MENU)));
    area.moveTo((image.width() - swatch.width()) / 2, (image.height() - swatch.height()) / 2);
  }
  QPainter p(&out);
  if (hatch == -1) {
    p.fillRect(area, ToQColor(fill));
  } else {
    static constexpr Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    p.fillRect(area, Qt::white);
    p.fillRect(area, QBrush(ToQColor(fill), (hatch >= 0 && hatch < 6) ? kHatch[hatch] : Qt::SolidPattern));
  }
  Draw3dRect(p, area, ToQColor(border), ToQColor(border));
  return out;
}

void VxMenu::SetCheckBitmaps(int normalId, int selectedId) {
  if (normalId <= 0 || selectedId <= 0) return;
  m_normalCheckId = normalId;
  m_selectedCheckId = selectedId;
  // A list shared with the parent is left to it; this menu gets its own.
  if (!m_checkImages || m_checkImagesShared) {
    m_checkImages = std::make_shared<VxImageList>();
    m_checkImagesShared = FALSE;
  }
  m_checkImages->Create(m_imageWidth, m_imageHeight);
  if (!AddResourceBitmap(*m_checkImages, static_cast<UINT>(normalId)) ||
      !AddResourceBitmap(*m_checkImages, static_cast<UINT>(selectedId)))
    m_checkImages.reset();
}

// ---------------------------------------------------------------- toolbars

BOOL VxMenuToolBar::LoadToolBar(const QString& name) {
  if (name.isEmpty()) return FALSE;
  const QByteArray b = LoadControlResource(ResourceType::Toolbar, name);
  auto word = [&b](int at) {
    return static_cast<WORD>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
  };
  if (b.size() < 8 || word(0) != 1) return FALSE;
  const int width = word(2), height = word(4), count = word(6);
  if (width == 0 || height == 0 || b.size() < 8 + 2 * static_cast<qsizetype>(count)) return FALSE;
  std::vector<UINT> buttons(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) buttons[i] = word(8 + 2 * i);
  m_buttons = std::move(buttons);
  m_imageWidth = width;
  m_imageHeight = height;
  return LoadBitmap(name);
}

BOOL VxMenuToolBar::LoadBitmap(const QString& name) {
  m_bitmap = LoadBitmapResource(name, true);
  return m_bitmap.isNull() ? FALSE : TRUE;
}

int VxMenuToolBar::ButtonImage(int i) const {
  if (i < 0 || i >= ButtonCount() || m_buttons[i] == 0) return -1;
  int image = 0;
  for (int k = 0; k < i; ++k)
    if (m_buttons[k] != 0) ++image;
  return image;
}

int VxMenuToolBar::CommandToIndex(UINT command) const {
  for (int i = 0; i < ButtonCount(); ++i)
    if (m_buttons[i] == command) return i;
  return -1;
}

BOOL VxMenu::FindToolbarImage(UINT command, UINT toolbarId, int& imageIndex) {
  VxMenuToolBar bar;
  if (!bar.LoadToolBar(toolbarId)) return FALSE;
  const int pos = bar.CommandToIndex(command);
  if (pos < 0) return FALSE;
  if (bar.ButtonImage(pos) > 0) imageIndex = bar.ButtonImage(pos);
  return TRUE;
}

BOOL VxMenu::AddToolbarImages(UINT toolbarId) {
  VxMenuToolBar bar;
  if (!bar.LoadToolBar(toolbarId)) return FALSE;
  int w = 0, h = 0;
  bar.GetImageSize(w, h);
  m_imageWidth = std::max(m_imageWidth, w);
  m_imageHeight = std::max(m_imageHeight, h);
  VxImageList temp(m_imageWidth, m_imageHeight);
  if (!AddResourceBitmap(temp, toolbarId)) return FALSE;
  for (int i = 0; i < bar.ButtonCount(); ++i) {
    const UINT command = bar.ButtonCommand(i);
    if (command == 0 || GetMenuState(command, MF_BYCOMMAND) == kMenuStateNotFound) continue;
    int index = bar.CommandToIndex(command);
    if (bar.ButtonImage(i) > 0) index = bar.ButtonImage(i);
    ModifyOwnerDrawItem(QString(), command, &temp, index);
  }
  return TRUE;
}

BOOL VxMenu::AddToolbarImages(const UINT* toolbarIds, int count) {
  if (!toolbarIds) return FALSE;
  BOOL all = TRUE;
  for (int i = 0; i < count; ++i)
    if (!AddToolbarImages(toolbarIds[i])) all = FALSE;
  return all;
}

void VxMenu::AddImagesFromToolBar(const QToolBar* toolBar, int bitmapId) {
  if (!toolBar) return;
  int image = 0;
  for (QAction* button : toolBar->actions()) {
    if (button->isSeparator()) continue;
    const int index = image++;
    const auto command = static_cast<UINT>(CommandOf(button));
    if (command == 0 || GetMenuState(command, MF_BYCOMMAND) == kMenuStateNotFound) continue;
    int pos = -1;
    VxMenu* owner = FindCommandOwner(command, pos);
    if (!owner) continue;
    QAction* item = owner->actions()[pos];
    VxMenuData* entry = owner->EntryAt(pos);
    if (!entry || entry->commandId != command) entry = owner->ListedEntryOf(item);
    if (!entry) entry = owner->MakeItemEntry(static_cast<UINT>(pos), MF_OWNERDRAW | MF_BYPOSITION, command, item->text());
    entry->imageSource = bitmapId;
    entry->commandId = command;
    entry->flags = MF_OWNERDRAW;
    entry->imageIndex = index;
    entry->images = std::make_unique<VxImageList>(m_imageWidth, m_imageHeight);
    if (!AddResourceBitmap(*entry->images, static_cast<UINT>(bitmapId))) {
      entry->images.reset();
      entry->imageSource = -1;
      entry->imageIndex = -1;
    }
    owner->FrameworkModify(static_cast<UINT>(pos), MF_BYPOSITION, entry->flags, command, entry);
  }
}

#include "vxmenutest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include "controls/resourcestore.h"

namespace {

void PutWord(QByteArray& b, WORD w) {
  b.append(static_cast<char>(w & 0xFF));
  b.append(static_cast<char>(w >> 8));
}

void PutItems(QByteArray& b, const std::vector<BlobItem>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    const BlobItem& it = items[i];
    PutWord(b, static_cast<WORD>(it.flags | (i + 1 == items.size() ? MF_END : 0)));
    if (!(it.flags & MF_POPUP)) PutWord(b, it.id);
    for (QChar c : it.text) PutWord(b, c.unicode());
    PutWord(b, 0);
    if (it.flags & MF_POPUP) PutItems(b, it.items);
  }
}

}  // namespace

QByteArray MenuBlob(const std::vector<BlobItem>& top) {
  QByteArray b;
  PutWord(b, 0);
  PutWord(b, 0);
  PutItems(b, top);
  return b;
}

QByteArray ToolbarBlob(WORD width, WORD height, const std::vector<WORD>& ids) {
  QByteArray b;
  PutWord(b, 1);
  PutWord(b, width);
  PutWord(b, height);
  PutWord(b, static_cast<WORD>(ids.size()));
  for (WORD id : ids) PutWord(b, id);
  return b;
}

QImage Strip(int w, int h, const std::vector<QRgb>& colours, QRgb around) {
  QImage img(w * static_cast<int>(colours.size()), h, QImage::Format_RGB32);
  img.fill(around);
  for (size_t k = 0; k < colours.size(); ++k)
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x) img.setPixel(static_cast<int>(k) * w + x, y, colours[k]);
  return img;
}

QByteArray Bmp16(const QImage& img) {
  // The 16 colours of the standard palette.
  const QList<QRgb> table = {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                             qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                             qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                             qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
  const QImage indexed = img.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  QImageWriter(&buf, "bmp").write(indexed);
  return out;
}

QByteArray Bmp24(const QImage& img) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  QImageWriter(&buf, "bmp").write(img.convertToFormat(QImage::Format_RGB32));
  return out;
}

ResourceFolder::ResourceFolder() { old_ = SetControlResourceRoot(dir_.path() + "/"); }

ResourceFolder::~ResourceFolder() { SetControlResourceRoot(old_); }

void ResourceFolder::Put(const QString& kind, const QString& file, const QByteArray& bytes) {
  QDir(dir_.path()).mkpath(kind);
  QFile f(dir_.path() + "/" + kind + "/" + file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

void VxMenuTest::SetUp() {
  SetVxMenuDesktop(VxMenuDesktop());
  VxMenu::SetDrawModes(0, 1);
  VxMenu::SetXP3DImages(TRUE);
  VxMenu::SetHighlightDisabled(TRUE, FALSE);
}

void VxMenuTest::TearDown() { SetUp(); }

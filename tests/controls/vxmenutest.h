#pragma once
// Helpers shared by the owner-drawn menu tests: a resource folder the store
// reads from, menu and toolbar blobs in their stored layouts, bitmaps, and a
// fixture that puts the menus' process-wide settings back.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

#include "controls/vxmenu.h"

struct BlobItem {
  BlobItem(WORD f, WORD i, QString t, std::vector<BlobItem> sub = {})
      : flags(f), id(i), text(std::move(t)), items(std::move(sub)) {}
  WORD flags = 0;  // MF_END is added by the writer
  WORD id = 0;
  QString text;
  std::vector<BlobItem> items;  // a popup's own
};

// Header (version 0, offset 0) and the items, the last of each level with MF_END.
QByteArray MenuBlob(const std::vector<BlobItem>& top);
QByteArray ToolbarBlob(WORD width, WORD height, const std::vector<WORD>& ids);

// A strip of images w x h each, one solid colour per image with a border
// of `around` one pixel wide.
QImage Strip(int w, int h, const std::vector<QRgb>& colours, QRgb around);
// The image stored as a 16-colour bitmap (8 bits a pixel, 16 colours used).
QByteArray Bmp16(const QImage& img);
// The image stored as a 24-bit bitmap.
QByteArray Bmp24(const QImage& img);

class ResourceFolder {
 public:
  ResourceFolder();
  ~ResourceFolder();
  void Put(const QString& kind, const QString& file, const QByteArray& bytes);
  void Menu(UINT id, const QByteArray& b) { Put("menus", QString("%1.menu").arg(id), b); }
  void Toolbar(UINT id, const QByteArray& b) { Put("toolbars", QString("%1.toolbar").arg(id), b); }
  void Bitmap(UINT id, const QByteArray& b) { Put("bitmaps", QString("%1.bmp").arg(id), b); }

 private:
  QTemporaryDir dir_;
  QString old_;
};

// Every test starts from the program's settings: the fixed version code,
// no theme, classic mode 0 and XP mode 1, 3-D images on.
class VxMenuTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  ResourceFolder res;
};

#pragma once
// The owner-drawn menu family: a QMenu whose items carry a VxMenuData entry
// (text and where the image comes from) and are measured and drawn by the
// menu itself, in the classic look (flat items, images in raised or sunken
// frames) or the XP look (white items, a tinted image column, a light framed
// highlight). A QProxyStyle set on each VxMenu alone hands Qt's measure and
// draw requests for those items to MeasureItem and DrawItem.
//
// A menu "handle" is the QMenu itself; an item is a QAction whose data is
// its command id (for a popup the submenu handle). Owner-drawn items have no
// menu string of their own: their text lives in the entry.

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QRect>
#include <QSize>
#include <QString>
#include <QToolBar>
#include <QEvent>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/pxtypes.h"

class QPainter;

using UINT_PTR = std::uintptr_t;

// Menu flags and states of the items.
constexpr UINT MF_STRING = 0x0;
constexpr UINT MF_GRAYED = 0x1;
constexpr UINT MF_DISABLED = 0x2;
constexpr UINT MF_CHECKED = 0x8;
constexpr UINT MF_POPUP = 0x10;
constexpr UINT MF_END = 0x80;
constexpr UINT MF_OWNERDRAW = 0x100;
constexpr UINT MF_BYCOMMAND = 0x0;
constexpr UINT MF_BYPOSITION = 0x400;
constexpr UINT MF_SEPARATOR = 0x800;
constexpr UINT kMenuStateNotFound = 0xFFFFFFFF;

// Owner-draw item states.
constexpr UINT ODS_SELECTED = 0x1;
constexpr UINT ODS_GRAYED = 0x2;
constexpr UINT ODS_CHECKED = 0x8;

// Answer of the keyboard's mnemonic query that executes the item.
constexpr UINT MNC_EXECUTE = 2;
constexpr DWORD MakeLResult(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }

constexpr UINT WM_COMMAND = 0x0111;

// A window message sent or posted to a QObject (the menu owner of a button,
// or whoever asked to be told before a drop-down opens).
class ControlMessage : public QEvent {
 public:
  static QEvent::Type EventType();
  ControlMessage(UINT message, UINT_PTR wParam, std::intptr_t lParam)
      : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam) {}
  UINT message;
  UINT_PTR wParam;
  std::intptr_t lParam;
};

enum WindowsVersion : int {
  VersionWin32s = 0,
  VersionOtherNT = 1,
  VersionWin95 = 2,
  VersionWin98 = 3,
  VersionWinME = 4,
  VersionWinNT4 = 5,
  VersionWin2000 = 6,
  VersionWinXP = 7,
};

// What the desktop tells the menus about itself. The program keeps the
// default: a fixed XP version code and no theme recorded, so the theme is
// never the classic one.
struct VxMenuDesktop {
  WindowsVersion version = VersionWinXP;
  // File name of the current theme; nothing when none is recorded.
  std::function<std::optional<QString>()> ThemeFile;
};

// Installs a desktop (empty ThemeFile: none recorded); returns the old one.
// The version code is detected anew and the theme question asked again.
VxMenuDesktop SetVxMenuDesktop(VxMenuDesktop desktop);

// The version code of the desktop.
int DetectWindowsVersion();

// A list of images of one size, each with its see-through pixels.
class VxImageList {
 public:
  VxImageList() = default;
  VxImageList(int width, int height) : m_size(width, height) {}

  void Create(int width, int height) {
    m_size = QSize(width, height);
    m_images.clear();
  }
  QSize ImageSize() const { return m_size; }
  int Count() const { return static_cast<int>(m_images.size()); }
  // A bitmap as one image or a strip of images of the list's width; pixels
  // of the mask colour become see-through. The index of the first added
  // image, -1 when nothing could be added.
  int Add(const QImage& bitmap, COLORREF mask);
  // An image with its own see-through pixels, fitted to the list's size.
  int AddIcon(const QImage& icon);
  bool Replace(int index, const QImage& icon);
  // The image at index, a null image when there is none.
  QImage Icon(int index) const;

 private:
  QImage Fit(const QImage& img) const;

  QSize m_size;
  std::vector<QImage> m_images;  // ARGB32, m_size each
};

struct VxMenuData {
  // The text; a null string when the item has none. A tab separates the
  // label from the accelerator drawn at the right.
  QString text;
  int imageIndex = -1;
  int sharedIndex = -1;
  int imageSource = -1;
  UINT flags = 0;
  UINT_PTR commandId = 0;
  int synced = 0;
  std::unique_ptr<VxImageList> images;

  void SetTextW(const QString& t) { text = t; }
  void SetTextA(const char* t);
  const QString& GetTextW() const { return text; }
  QByteArray GetTextA() const;
};

// What Qt asks to be measured: the entry; width and height are written back.
struct VxMeasureItem {
  const VxMenuData* entry = nullptr;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
};

// What Qt asks to be drawn.
struct VxDrawItem {
  UINT_PTR itemId = 0;
  UINT itemState = 0;  // ODS_*
  const QMenu* menu = nullptr;
  QPainter* painter = nullptr;
  QRect rect;
  VxMenuData* entry = nullptr;
  bool radio = false;  // the checked mark of the item is a bullet
};

// Draws into an image covering rect, in the target's coordinates, and
// copies it to the target when it goes.
class VxMenuMemDC {
 public:
  VxMenuMemDC(QPainter* target, const QRect& rect);
  ~VxMenuMemDC();
  VxMenuMemDC(const VxMenuMemDC&) = delete;
  VxMenuMemDC& operator=(const VxMenuMemDC&) = delete;
  QPainter* Painter() { return m_painter.get(); }

 private:
  QImage m_bitmap;
  QPainter* m_target;
  QRect m_rect;
  std::unique_ptr<QPainter> m_painter;
};

// A toolbar resource read from the resource store: its image size, its
// buttons and the strip of their images.
class VxMenuToolBar {
 public:
  BOOL LoadToolBar(const QString& name);
  BOOL LoadToolBar(UINT id) { return LoadToolBar(QString::number(id)); }
  BOOL LoadBitmap(const QString& name);
  void GetImageSize(int& width, int& height) const {
    width = m_imageWidth;
    height = m_imageHeight;
  }
  int ButtonCount() const { return static_cast<int>(m_buttons.size()); }
  UINT ButtonCommand(int i) const { return m_buttons[i]; }
  // Image of the button: the running count of the real buttons before it.
  int ButtonImage(int i) const;
  int CommandToIndex(UINT command) const;
  const QImage& Bitmap() const { return m_bitmap; }

 private:
  int m_imageWidth = 0;
  int m_imageHeight = 0;
  std::vector<UINT> m_buttons;
  QImage m_bitmap;
};

class VxMenu : public QMenu {
  Q_OBJECT

 public:
  VxMenu();
  ~VxMenu() override;

  // ------------------------------------------------------- lifetime, settings
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  bool HasHandle() const { return m_hasHandle; }
  virtual BOOL DestroyMenu();

  static BOOL IsOwnedMenu(const QMenu* menu);
  static const std::vector<const QMenu*>& OwnedMenus() { return s_ownedMenus; }

  void SetImageSize(int width, int height) {
    m_imageWidth = width;
    m_imageHeight = height;
  }
  QSize ImageSize() const { return {m_imageWidth, m_imageHeight}; }
  void SetMaskColour(COLORREF c) {
    m_maskColour = c;
    m_useMaskColour = TRUE;
  }
  void ClearMaskColour() { m_useMaskColour = FALSE; }
  void SetMonoDisabled() { m_monoDisabled = TRUE; }
  void ClearMonoDisabled() { m_monoDisabled = FALSE; }
  BOOL GetMonoDisabled() const { return m_monoDisabled; }

  static BOOL HasNewShell();
  static BOOL IsXPThemeActive();
  static BOOL IsClassicThemeSelected();
  static UINT GetDrawMode();
  static BOOL UsesXPDrawing();
  static BOOL HighlightsDisabled();
  static void SetDrawMode(UINT mode);
  // The modes used without and with the XP theme.
  static void SetDrawModes(UINT classic, UINT xp) {
    s_classicDrawMode = classic;
    s_xpDrawMode = xp;
  }
  static void SetXP3DImages(BOOL on) { s_xp3DImages = on; }
  static BOOL GetXP3DImages() { return s_xp3DImages; }
  static void SetHighlightDisabled(BOOL classic, BOOL xp) {
    s_classicHighlightDisabled = classic;
    s_xpHighlightDisabled = xp;
  }
  static int WindowsVersionCode() { return s_windowsVersion; }

  // ------------------------------------------------------------ measure, draw
  virtual void MeasureItem(VxMeasureItem* mi) const;
  virtual void DrawItem(VxDrawItem* di) const;
  void DrawItemClassic(VxDrawItem* di) const;
  void DrawItemXP(VxDrawItem* di) const;

  static COLORREF BlendTowardWhite(COLORREF c, double factor);
  static COLORREF BlendTowardBlack(COLORREF c, double factor);
  static void DrawTick(QPainter& p, int x, int y, COLORREF colour);
  static void DrawBullet(QPainter& p, int x, int y, COLORREF colour);
  void DrawCheckClassic(QPainter& p, const QRect& r, BOOL selected, bool bullet) const;
  void DrawCheckXP(QPainter& p, const QRect& r, bool bullet, COLORREF frame) const;
  void DrawEmbossed(QPainter& p, int x, int y, int width, int height, const QImage& bitmap, int srcX, int srcY,
                    COLORREF background) const;
  void DrawEmbossedMono(QPainter& p, int x, int y, int width, int height, const QImage& bitmap, int srcX, int srcY,
                        COLORREF background) const;
  // One image of a list on the button face, W x H.
  QImage RenderImage(const VxImageList& list, int index) const;
  // The menu font and the menu bar height of the desktop.
  static QFont MenuFont();
  static int MenuBarHeight();
  // A system colour by its Windows number (COLOR_*), from the menu's palette.
  COLORREF SysColour(int index) const;
  static COLORREF SysColourOf(const QPalette& palette, int index);

  // ------------------------------------------------------------------ images
  BOOL AddResourceBitmap(VxImageList& list, UINT bitmapId);
  static QImage LoadMappedBitmap(UINT id);
  static WORD BitmapColourCount(const BITMAPINFOHEADER& header);
  void FadeBitmap(QImage& bitmap) const;
  void ShadowBitmap(QImage& bitmap) const;
  BOOL CopyImageWithVariants(const VxImageList* source, int index, VxImageList* target);
  int AddSharedImage(const VxImageList& list, int index, UINT_PTR command);
  static int FindSharedImage(UINT_PTR command);
  static BOOL HasSharedVariants(int index);
  static const VxImageList* SharedImages() { return s_sharedImages.get(); }
  QImage MakeSwatchBitmap(QSize swatch, QSize image, COLORREF fill, COLORREF border, int hatch) const;
  void SetCheckBitmaps(int normalId, int selectedId);
  const VxImageList* CheckImages() const { return m_checkImages.get(); }
  BOOL AddToolbarImages(UINT toolbarId);
  BOOL AddToolbarImages(const UINT* toolbarIds, int count);
  BOOL FindToolbarImage(UINT command, UINT toolbarId, int& imageIndex);
  // The toolbar's actions carry their command ids as data; the image of a
  // real button is the running count of the real buttons before it.
  void AddImagesFromToolBar(const QToolBar* toolBar, int bitmapId);

  // --------------------------------------------------------- item operations
  BOOL AppendOwnerDrawItem(const QString& text, UINT flags, UINT_PTR id, int imageSource);
  BOOL AppendOwnerDrawItem(const QString& text, UINT flags, UINT_PTR id, const VxImageList* list, int index);
  BOOL AppendMenu(UINT flags, UINT_PTR id, const QString& text, int imageSource = -1) {
    return AppendOwnerDrawItem(text, flags, id, imageSource);
  }
  BOOL AppendMenu(UINT flags, UINT_PTR id, const QString& text, const VxImageList* list, int index) {
    return AppendOwnerDrawItem(text, flags, id, list, index);
  }
  BOOL AppendMenu(UINT flags, UINT_PTR id, const QString& text, const QImage& bitmap);
  BOOL AppendMenu(UINT flags, UINT_PTR id, const char* text, int imageSource = -1) {
    return AppendMenu(flags, id, FromAnsi(text), imageSource);
  }
  BOOL InsertOwnerDrawItem(UINT position, const QString& text, UINT flags, UINT_PTR id, int imageSource);
  BOOL InsertOwnerDrawItem(UINT position, const QString& text, UINT flags, UINT_PTR id, const VxImageList* list,
                           int index);
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id, const QString& text, int imageSource = -1) {
    return InsertOwnerDrawItem(position, text, flags, id, imageSource);
  }
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id, const QString& text, const VxImageList* list, int index) {
    return InsertOwnerDrawItem(position, text, flags, id, list, index);
  }
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id, const QString& text, const QImage& bitmap);
  BOOL AppendMenu(UINT flags, UINT_PTR id, const char* text, const VxImageList* list, int index) {
    return AppendMenu(flags, id, FromAnsi(text), list, index);
  }
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id, const char* text, int imageSource = -1) {
    return InsertMenu(position, flags, id, FromAnsi(text), imageSource);
  }
  // A null text keeps the item's text.
  BOOL ModifyOwnerDrawItem(const QString& text, UINT_PTR id, int imageSource);
  BOOL ModifyOwnerDrawItem(const QString& text, UINT_PTR id, const VxImageList* list, int index);
  BOOL ModifyOwnerDrawItem(const QString& text, UINT_PTR id, const QImage& bitmap);
  BOOL ModifyOwnerDrawItem(const QString& text, UINT_PTR id, COLORREF fill, COLORREF border, int hatch,
                           const QSize* swatch);
  BOOL ModifyOwnerDrawItem(const QString& text, const QString& optionText, int imageSource);
  BOOL ModifyOwnerDrawItem(const char* text, UINT_PTR id, int imageSource) {
    return ModifyOwnerDrawItem(FromAnsi(text), id, imageSource);
  }
  VxMenu* AppendOwnerDrawPopup(const QString& text);
  VxMenu* AppendOwnerDrawPopup(const char* text) { return AppendOwnerDrawPopup(FromAnsi(text)); }
  BOOL AppendOwnerDrawItem(const char* text, UINT flags, UINT_PTR id, int imageSource) {
    return AppendOwnerDrawItem(FromAnsi(text), flags, id, imageSource);
  }
  BOOL AppendOwnerDrawItem(const char* text, UINT flags, UINT_PTR id, const VxImageList* list, int index) {
    return AppendOwnerDrawItem(FromAnsi(text), flags, id, list, index);
  }
  BOOL InsertOwnerDrawItem(UINT position, const char* text, UINT flags, UINT_PTR id, int imageSource) {
    return InsertOwnerDrawItem(position, FromAnsi(text), flags, id, imageSource);
  }
  BOOL InsertOwnerDrawItem(UINT position, const char* text, UINT flags, UINT_PTR id, const VxImageList* list,
                           int index) {
    return InsertOwnerDrawItem(position, FromAnsi(text), flags, id, list, index);
  }
  BOOL ModifyOwnerDrawItem(const char* text, UINT_PTR id, const VxImageList* list, int index) {
    return ModifyOwnerDrawItem(FromAnsi(text), id, list, index);
  }
  BOOL ModifyOwnerDrawItem(const char* text, const char* optionText, int imageSource) {
    return ModifyOwnerDrawItem(FromAnsi(text), FromAnsi(optionText), imageSource);
  }

  BOOL RemoveMenu(UINT position, UINT flags);
  BOOL DeleteMenu(UINT position, UINT flags);
  int RemoveMenu(const QString& text, int neighbourMode);
  int DeleteMenu(const QString& text, int neighbourMode);
  int RemoveMenu(const char* text, int neighbourMode) { return RemoveMenu(FromAnsi(text), neighbourMode); }
  int DeleteMenu(const char* text, int neighbourMode) { return DeleteMenu(FromAnsi(text), neighbourMode); }

  BOOL GetItemText(UINT id, QString& text, UINT flags) const;
  BOOL GetItemText(UINT id, QByteArray& text, UINT flags) const;
  BOOL SetItemText(UINT id, const QString& text, UINT flags);
  BOOL SetItemText(UINT id, const char* text, UINT flags) { return SetItemText(id, FromAnsi(text), flags); }

  QMenu* GetSubMenu(int position) const;
  QMenu* GetSubMenu(const QString& text) const;
  VxMenu* GetOwnedSubMenu(const QString& text) const;
  VxMenu* GetOwnedSubMenu(const char* text) const { return GetOwnedSubMenu(FromAnsi(text)); }
  int GetEntryIndexByText(const QString& text) const;
  int GetEntryIndexByText(const char* text) const { return GetEntryIndexByText(FromAnsi(text)); }

  virtual BOOL LoadMenu(UINT id) { return LoadMenu(QString::number(id)); }
  virtual BOOL LoadMenu(const QString& name);

  VxMenuData* MakeItemEntry(UINT position, UINT flags, UINT_PTR id, const QString& text);
  VxMenu* FindCommandOwner(UINT_PTR id, int& position);
  VxMenu* FindNextCommandOwner(UINT_PTR id, int& position, const std::vector<VxMenu*>& menus,
                               const std::vector<int>& positions);
  VxMenuData* FindEntryByText(const QString& text) const;
  VxMenuData* FindEntryByText(const char* text) const { return FindEntryByText(FromAnsi(text)); }
  VxMenuData* FindEntryByCommand(UINT_PTR id);
  void ResyncEntries();
  static void ResyncMenu(QMenu* menu);
  void MarkAllEntries(int value);
  VxMenuData* TakeUnsyncedEntry(UINT_PTR id);
  void DeleteUnsyncedEntries();
  int TopLevelOffset() const;
  void PlainTopLevelPopups();
  void AlignAccelerators();
  static DWORD MatchMnemonic(UINT character, UINT flags, QMenu* menu);

  // -------------------------------------------------- the menu as Windows has it
  int GetMenuItemCount() const { return static_cast<int>(actions().size()); }
  UINT GetMenuItemID(int position) const;
  // The item's flags and state, kMenuStateNotFound when there is no such item.
  UINT GetMenuState(UINT id, UINT flags) const;
  // The plain text of the item (empty for an owner-drawn one).
  QString GetMenuString(UINT id, UINT flags) const;
  int EntryCount() const { return static_cast<int>(m_entries.size()); }
  VxMenuData* Entry(int i) const { return m_entries[i].get(); }
  BOOL IsFromResource() const { return m_fromResource; }

  static UINT_PTR MenuHandle(const QMenu* m) { return reinterpret_cast<UINT_PTR>(m); }
  static UINT_PTR CommandOf(const QAction* a);
  static VxMenuData* EntryOf(const QAction* a);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

 private:
  static QString FromAnsi(const char* t) { return t ? QString::fromLocal8Bit(t) : QString(); }
  UINT PrepareFlags(UINT flags, UINT_PTR id, bool insert);
  void SharedImageFromSource(VxMenuData* entry, UINT_PTR command, int imageSource);
  QAction* MakeAction(UINT flags, UINT_PTR id, const QString& text, VxMenuData* entry);
  void ApplyItem(QAction* a, UINT flags, UINT_PTR id, const QString& text, VxMenuData* entry);
  BOOL FrameworkAppend(UINT flags, UINT_PTR id, VxMenuData* entry, const QString& text = QString());
  BOOL FrameworkInsert(int position, UINT flags, UINT_PTR id, VxMenuData* entry);
  BOOL FrameworkModify(UINT id, UINT byFlags, UINT flags, UINT_PTR newId, VxMenuData* entry,
                       const QString& text = QString());
  BOOL FrameworkRemove(int position);
  QAction* FindAction(UINT id, UINT flags) const;
  void ForgetEntry(VxMenuData* entry);
  void RemoveOrDeleteSubMenu(VxMenu* sub, bool destroy);
  BOOL RemoveOrDelete(UINT position, UINT flags, bool destroy);
  int RemoveOrDeleteText(const QString& text, int neighbourMode, bool destroy);
  void AddVariants(VxImageList& list);
  std::unique_ptr<VxMenu> MakeChild() const;
  VxMenuData* EntryAt(int index) const;
  // The item's entry when this menu lists it.
  VxMenuData* ListedEntryOf(const QAction* a) const;
  static void SetItemEntry(QAction* a, VxMenuData* entry);
  BOOL ModifyEveryItem(const QString& text, UINT_PTR id, const std::function<void(VxMenuData*)>& setImage);

  std::vector<std::unique_ptr<VxMenuData>> m_entries;
  std::vector<const QMenu*> m_subMenus;
  // The popups this menu made, which it deletes.
  std::vector<QPointer<VxMenu>> m_created;
  int m_imageWidth = 16;
  int m_imageHeight = 15;
  COLORREF m_maskColour = 0x00C0C0C0;
  BOOL m_useMaskColour = FALSE;
  BOOL m_monoDisabled = FALSE;
  // Shared with the submenus this menu makes.
  std::shared_ptr<VxImageList> m_checkImages;
  BOOL m_checkImagesShared = FALSE;
  int m_selectedCheckId = -1;
  int m_normalCheckId = -1;
  BOOL m_fromResource = FALSE;
  bool m_hasHandle = false;

  static int s_windowsVersion;
  static std::vector<const QMenu*> s_ownedMenus;
  static std::unique_ptr<VxImageList> s_sharedImages;
  static std::vector<UINT_PTR> s_sharedImageIds;
  static UINT s_classicDrawMode;
  static UINT s_xpDrawMode;
  static BOOL s_classicHighlightDisabled;
  static BOOL s_xpHighlightDisabled;
  static BOOL s_xp3DImages;

  friend class VxMenuStyle;
  friend VxMenuDesktop SetVxMenuDesktop(VxMenuDesktop);
};

// Measures and draws the owner-drawn items of the one menu it is set on;
// everything else goes to the application's style.
class VxMenuStyle : public QProxyStyle {
  Q_OBJECT

 public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
};

// System colour numbers used by the drawing.
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_3DHILIGHT = 20;

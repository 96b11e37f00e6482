#include "controls/vxmenu.h"

#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyleOptionMenuItem>
#include <algorithm>

#include "controls/resourcestore.h"

// ------------------------------------------------------------ process-wide

namespace {

VxMenuDesktop& Desktop() {
  static VxMenuDesktop desktop;
  return desktop;
}

struct ThemeAnswer {
  bool asked = false;
  bool classic = false;
};

ThemeAnswer& Theme() {
  static ThemeAnswer answer;
  return answer;
}

const char* const kEntryProperty = "vxMenuEntry";

// A loaded menu nests no deeper than this.
constexpr int kMaxMenuDepth = 16;

}  // namespace

QEvent::Type ControlMessage::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

int DetectWindowsVersion() { return Desktop().version; }

int VxMenu::s_windowsVersion = DetectWindowsVersion();
std::vector<const QMenu*> VxMenu::s_ownedMenus;
std::unique_ptr<VxImageList> VxMenu::s_sharedImages;
std::vector<UINT_PTR> VxMenu::s_sharedImageIds;
UINT VxMenu::s_classicDrawMode = 0;
UINT VxMenu::s_xpDrawMode = 1;
BOOL VxMenu::s_classicHighlightDisabled = TRUE;
BOOL VxMenu::s_xpHighlightDisabled = FALSE;
BOOL VxMenu::s_xp3DImages = TRUE;

VxMenuDesktop SetVxMenuDesktop(VxMenuDesktop desktop) {
  VxMenuDesktop old = std::move(Desktop());
  Desktop() = std::move(desktop);
  Theme() = ThemeAnswer();
  VxMenu::s_windowsVersion = DetectWindowsVersion();
  return old;
}

// ------------------------------------------------------------------ entries

void VxMenuData::SetTextA(const char* t) { SetTextW(t ? QString::fromLocal8Bit(t) : QString()); }

QByteArray VxMenuData::GetTextA() const { return text.toLocal8Bit(); }

// ----------------------------------------------------------------- lifetime

VxMenu::VxMenu() {
  auto* style = new VxMenuStyle;
  style->setParent(this);
  setStyle(style);
}

VxMenu::~VxMenu() { VxMenu::DestroyMenu(); }

BOOL VxMenu::CreateMenu() {
  if (m_hasHandle) return FALSE;
  m_hasHandle = true;
  return TRUE;
}

BOOL VxMenu::CreatePopupMenu() { return CreateMenu(); }

namespace {

void EraseAll(std::vector<const QMenu*>& v, const QMenu* m) { std::erase(v, m); }

}  // namespace

BOOL VxMenu::DestroyMenu() {
  EraseAll(s_ownedMenus, this);
  for (auto it = m_subMenus.rbegin(); it != m_subMenus.rend(); ++it) {
    const QMenu* sub = *it;
    EraseAll(s_ownedMenus, sub);
    // Only the popups this menu made are deleted; others are let go.
    for (auto c = m_created.begin(); c != m_created.end(); ++c) {
      if (c->data() == sub) {
        VxMenu* own = c->data();
        m_created.erase(c);
        delete own;
        break;
      }
    }
  }
  m_subMenus.clear();
  for (auto& c : m_created) delete c.data();
  m_created.clear();
  // Items go with the handle; popups of others are only detached.
  for (QAction* a : actions()) {
    removeAction(a);
    if (a->parent() == this) delete a;
  }
  m_entries.clear();
  m_checkImages.reset();
  m_checkImagesShared = FALSE;
  const BOOL had = m_hasHandle ? TRUE : FALSE;
  m_hasHandle = false;
  return had;
}

BOOL VxMenu::IsOwnedMenu(const QMenu* menu) {
  if (!menu) return FALSE;
  return std::find(s_ownedMenus.begin(), s_ownedMenus.end(), menu) != s_ownedMenus.end();
}

// ------------------------------------------------------------------ styles

BOOL VxMenu::IsClassicThemeSelected() {
  ThemeAnswer& t = Theme();
  if (t.asked) return t.classic;
  t.asked = true;
  t.classic = false;
  if (!Desktop().ThemeFile) return FALSE;
  const std::optional<QString> file = Desktop().ThemeFile();
  static const QString kClassic = QStringLiteral("Windows Classic.theme");
  if (file && file->size() >= kClassic.size() && file->right(kClassic.size()).compare(kClassic, Qt::CaseInsensitive) == 0)
    t.classic = true;
  return t.classic;
}

BOOL VxMenu::HasNewShell() { return s_windowsVersion > VersionOtherNT; }

BOOL VxMenu::IsXPThemeActive() { return s_windowsVersion == VersionWinXP && !IsClassicThemeSelected(); }

UINT VxMenu::GetDrawMode() { return IsXPThemeActive() ? s_xpDrawMode : s_classicDrawMode; }

BOOL VxMenu::UsesXPDrawing() { return GetDrawMode() == 1; }

BOOL VxMenu::HighlightsDisabled() { return UsesXPDrawing() ? s_xpHighlightDisabled : s_classicHighlightDisabled; }

void VxMenu::SetDrawMode(UINT mode) {
  s_classicDrawMode = mode;
  s_xpDrawMode = mode;
}

// ---------------------------------------------------------- the Qt side

UINT_PTR VxMenu::CommandOf(const QAction* a) {
  return a ? static_cast<UINT_PTR>(a->data().toULongLong()) : 0;
}

VxMenuData* VxMenu::EntryOf(const QAction* a) {
  if (!a) return nullptr;
  return reinterpret_cast<VxMenuData*>(a->property(kEntryProperty).value<quintptr>());
}

void VxMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  // The style finds the item (and its entry) through this.
  option->styleObject = const_cast<QAction*>(action);
}

void VxMenu::keyPressEvent(QKeyEvent* e) {
  const QString t = e->text();
  if (t.size() == 1 && t[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    const DWORD r = MatchMnemonic(t[0].unicode(), MF_POPUP, this);
    const int pos = static_cast<int>(r & 0xFFFF);
    if ((r >> 16) == MNC_EXECUTE && pos < GetMenuItemCount()) {
      QAction* a = actions()[pos];
      if (a->isEnabled() && !a->isSeparator()) {
        setActiveAction(a);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QMenu::keyPressEvent(&enter);
        return;
      }
    }
  }
  QMenu::keyPressEvent(e);
}

void VxMenu::ApplyItem(QAction* a, UINT flags, UINT_PTR id, const QString& text, VxMenuData* entry) {
  a->setData(QVariant::fromValue(static_cast<qulonglong>(id)));
  SetItemEntry(a, entry);
  a->setSeparator((flags & MF_SEPARATOR) != 0);
  a->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
  if (flags & MF_CHECKED) {
    a->setCheckable(true);
    a->setChecked(true);
  } else if (a->isCheckable()) {
    a->setChecked(false);
  }
  // An owner-drawn item has no menu string; the entry holds its text.
  a->setText((flags & MF_OWNERDRAW) ? QString() : text);
}

QAction* VxMenu::MakeAction(UINT flags, UINT_PTR id, const QString& text, VxMenuData* entry) {
  QAction* a = nullptr;
  if (flags & MF_POPUP) {
    auto* sub = reinterpret_cast<QMenu*>(id);
    a = sub->menuAction();
  } else {
    a = new QAction(this);
  }
  ApplyItem(a, flags, id, text, entry);
  return a;
}

BOOL VxMenu::FrameworkAppend(UINT flags, UINT_PTR id, VxMenuData* entry, const QString& text) {
  if ((flags & MF_POPUP) && id == 0) return FALSE;
  addAction(MakeAction(flags, id, text, entry));
  return TRUE;
}

BOOL VxMenu::FrameworkInsert(int position, UINT flags, UINT_PTR id, VxMenuData* entry) {
  if ((flags & MF_POPUP) && id == 0) return FALSE;
  const QList<QAction*> items = actions();
  QAction* before = (position >= 0 && position < items.size()) ? items[position] : nullptr;
  insertAction(before, MakeAction(flags, id, QString(), entry));
  return TRUE;
}

QAction* VxMenu::FindAction(UINT id, UINT flags) const {
  const QList<QAction*> items = actions();
  if (flags & MF_BYPOSITION) return id < static_cast<UINT>(items.size()) ? items[static_cast<int>(id)] : nullptr;
  for (QAction* a : items) {
    if (QMenu* sub = a->menu()) {
      if (auto* vx = qobject_cast<VxMenu*>(sub)) {
        if (QAction* f = vx->FindAction(id, flags)) return f;
      } else {
        for (QAction* s : sub->actions())
          if (!s->menu() && CommandOf(s) == id) return s;
      }
    } else if (!a->isSeparator() && CommandOf(a) == id) {
      return a;
    }
  }
  return nullptr;
}

BOOL VxMenu::FrameworkModify(UINT id, UINT byFlags, UINT flags, UINT_PTR newId, VxMenuData* entry,
                             const QString& text) {
  QAction* a = FindAction(id, byFlags);
  if (!a) return FALSE;
  if ((flags & MF_POPUP) && a->menu() == nullptr) {
    // Turning an item into a popup puts the submenu's own item in its place.
    auto* sub = reinterpret_cast<QMenu*>(newId);
    QAction* pa = sub->menuAction();
    insertAction(a, pa);
    removeAction(a);
    if (a->parent() == this) delete a;
    a = pa;
  }
  ApplyItem(a, flags, newId, text, entry);
  return TRUE;
}

BOOL VxMenu::FrameworkRemove(int position) {
  const QList<QAction*> items = actions();
  if (position < 0 || position >= items.size()) return FALSE;
  QAction* a = items[position];
  removeAction(a);
  a->setProperty(kEntryProperty, QVariant());
  // Popups of others are only detached.
  if (a->parent() == this) delete a;
  return TRUE;
}

UINT VxMenu::GetMenuItemID(int position) const {
  const QList<QAction*> items = actions();
  if (position < 0 || position >= items.size()) return kMenuStateNotFound;
  if (items[position]->menu()) return kMenuStateNotFound;
  return static_cast<UINT>(CommandOf(items[position]));
}

UINT VxMenu::GetMenuState(UINT id, UINT flags) const {
  const QAction* a = FindAction(id, flags);
  if (!a) return kMenuStateNotFound;
  UINT s = 0;
  if (a->menu()) s |= MF_POPUP;
  if (a->isSeparator()) s |= MF_SEPARATOR;
  if (a->isChecked()) s |= MF_CHECKED;
  if (!a->isEnabled()) s |= MF_GRAYED;
  if (EntryOf(a)) s |= MF_OWNERDRAW;
  return s;
}

QString VxMenu::GetMenuString(UINT id, UINT flags) const {
  const QAction* a = FindAction(id, flags);
  return a ? a->text() : QString();
}

VxMenuData* VxMenu::EntryAt(int index) const {
  return (index >= 0 && index < EntryCount()) ? m_entries[index].get() : nullptr;
}

std::unique_ptr<VxMenu> VxMenu::MakeChild() const {
  auto sub = std::make_unique<VxMenu>();
  sub->m_selectedCheckId = m_selectedCheckId;
  sub->m_normalCheckId = m_normalCheckId;
  sub->m_checkImages = m_checkImages;
  sub->m_checkImagesShared = TRUE;
  sub->CreatePopupMenu();
  return sub;
}

// --------------------------------------------------------- item operations

UINT VxMenu::PrepareFlags(UINT flags, UINT_PTR id, bool insert) {
  if (id == 0) return (insert || (flags & MF_BYPOSITION)) ? 0xD00 : 0x900;
  flags |= MF_OWNERDRAW;
  if (flags & MF_POPUP) {
    const auto* sub = reinterpret_cast<const QMenu*>(id);
    s_ownedMenus.push_back(sub);
    m_subMenus.push_back(sub);
  }
  return flags;
}

void VxMenu::SharedImageFromSource(VxMenuData* entry, UINT_PTR command, int imageSource) {
  if (imageSource < 0) {
    entry->sharedIndex = FindSharedImage(command);
    return;
  }
  int index = 0;
  FindToolbarImage(static_cast<UINT>(command), static_cast<UINT>(imageSource), index);
  VxImageList temp(m_imageWidth, m_imageHeight);
  if (AddResourceBitmap(temp, static_cast<UINT>(imageSource)))
    entry->sharedIndex = AddSharedImage(temp, index, command);
}

BOOL VxMenu::AppendOwnerDrawItem(const QString& text, UINT flags, UINT_PTR id, int imageSource) {
  flags = PrepareFlags(flags, id, false);
  auto owned = std::make_unique<VxMenuData>();
  VxMenuData* entry = owned.get();
  m_entries.push_back(std::move(owned));
  entry->SetTextW(text);
  SharedImageFromSource(entry, id, imageSource);
  entry->flags = flags;
  entry->commandId = id;
  const BOOL r = FrameworkAppend(flags, id, entry);
  if (m_fromResource) PlainTopLevelPopups();
  return r;
}

BOOL VxMenu::AppendOwnerDrawItem(const QString& text, UINT flags, UINT_PTR id, const VxImageList* list,
                                 int index) {
  flags = PrepareFlags(flags, id, false);
  auto owned = std::make_unique<VxMenuData>();
  VxMenuData* entry = owned.get();
  m_entries.push_back(std::move(owned));
  entry->SetTextW(text);
  if (list) {
    entry->imageSource = 0;
    entry->imageIndex = 0;
    entry->images = std::make_unique<VxImageList>();
    if (!CopyImageWithVariants(list, index, entry->images.get())) {
      entry->images.reset();
      entry->imageSource = -1;
      entry->imageIndex = -1;
    }
  }
  entry->flags = flags;
  entry->commandId = id;
  return FrameworkAppend(flags, id, entry);
}

BOOL VxMenu::AppendMenu(UINT flags, UINT_PTR id, const QString& text, const QImage& bitmap) {
  if (bitmap.isNull()) return AppendOwnerDrawItem(text, flags, id, nullptr, 0);
  VxImageList temp(m_imageWidth, m_imageHeight);
  temp.Add(bitmap, m_useMaskColour ? m_maskColour : SysColour(COLOR_3DFACE));
  return AppendOwnerDrawItem(text, flags, id, &temp, 0);
}

BOOL VxMenu::InsertOwnerDrawItem(UINT position, const QString& text, UINT flags, UINT_PTR id, int imageSource) {
  if (!(flags & MF_BYPOSITION)) {
    int pos = -1;
    VxMenu* owner = FindCommandOwner(position, pos);
    if (!owner) return FALSE;
    return owner->InsertOwnerDrawItem(static_cast<UINT>(pos), text, flags | MF_BYPOSITION, id, imageSource);
  }
  flags = PrepareFlags(flags, id, true);
  int pos = static_cast<int>(position);
  if (position == static_cast<UINT>(-1) || pos > GetMenuItemCount()) pos = GetMenuItemCount();
  int entryIndex = pos;
  if (m_fromResource && (flags & MF_POPUP)) {
    const int offset = TopLevelOffset();
    if (pos >= offset) entryIndex = pos - offset;
  }
  entryIndex = std::clamp(entryIndex, 0, EntryCount());
  auto owned = std::make_unique<VxMenuData>();
  VxMenuData* entry = owned.get();
  m_entries.insert(m_entries.begin() + entryIndex, std::move(owned));
  entry->SetTextW(text);
  SharedImageFromSource(entry, id, imageSource);
  entry->flags = flags;
  entry->commandId = id;
  const BOOL r = FrameworkInsert(pos, flags, id, entry);
  if (m_fromResource) PlainTopLevelPopups();
  return r;
}

BOOL VxMenu::InsertOwnerDrawItem(UINT position, const QString& text, UINT flags, UINT_PTR id,
                                 const VxImageList* list, int index) {
  if (!(flags & MF_BYPOSITION)) {
    int pos = -1;
    VxMenu* owner = FindCommandOwner(position, pos);
    if (!owner) return FALSE;
    return owner->InsertOwnerDrawItem(static_cast<UINT>(pos), text, flags | MF_BYPOSITION, id, list, index);
  }
  flags = PrepareFlags(flags, id, true);
  int pos = static_cast<int>(position);
  if (position == static_cast<UINT>(-1) || pos > GetMenuItemCount()) pos = GetMenuItemCount();
  const int entryIndex = std::clamp(pos, 0, EntryCount());
  auto owned = std::make_unique<VxMenuData>();
  VxMenuData* entry = owned.get();
  m_entries.insert(m_entries.begin() + entryIndex, std::move(owned));
  entry->SetTextW(text);
  if (list) entry->sharedIndex = AddSharedImage(*list, index, id);
  entry->flags = flags;
  entry->commandId = id;
  return FrameworkInsert(pos, flags, id, entry);
}

BOOL VxMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, const QString& text, const QImage& bitmap) {
  if (bitmap.isNull()) return InsertOwnerDrawItem(position, text, flags, id, nullptr, 0);
  VxImageList temp(m_imageWidth, m_imageHeight);
  temp.Add(bitmap, m_useMaskColour ? m_maskColour : SysColour(COLOR_3DFACE));
  return InsertOwnerDrawItem(position, text, flags, id, &temp, 0);
}

VxMenuData* VxMenu::ListedEntryOf(const QAction* a) const {
  VxMenuData* own = EntryOf(a);
  if (!own) return nullptr;
  for (const auto& e : m_entries)
    if (e.get() == own) return own;
  return nullptr;
}

void VxMenu::SetItemEntry(QAction* a, VxMenuData* entry) {
  a->setProperty(kEntryProperty, QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
}

BOOL VxMenu::ModifyEveryItem(const QString& text, UINT_PTR id, const std::function<void(VxMenuData*)>& setImage) {
  std::vector<VxMenu*> menus;
  std::vector<int> positions;
  int pos = -1;
  VxMenu* owner = FindCommandOwner(id, pos);
  if (!owner) return FALSE;  // nothing found: no entry is made
  while (owner) {
    QAction* item = owner->actions()[pos];
    // The entry at the item's position; where entries do not follow
    // positions, the item's own entry, else a new one for it.
    VxMenuData* entry = owner->EntryAt(pos);
    if (!entry || entry->commandId != id) entry = owner->ListedEntryOf(item);
    if (!entry) entry = owner->MakeItemEntry(static_cast<UINT>(pos), MF_OWNERDRAW | MF_BYPOSITION, id, QString());
    if (!text.isNull()) entry->SetTextW(text);
    setImage(entry);
    entry->flags = (entry->flags & ~MF_BYPOSITION) | MF_OWNERDRAW;
    entry->commandId = id;
    menus.push_back(owner);
    positions.push_back(pos);
    // Every item of the command draws its own entry.
    owner->ApplyItem(item, entry->flags, id, QString(), entry);
    owner->update();
    owner = FindNextCommandOwner(id, pos, menus, positions);
  }
  return TRUE;
}

BOOL VxMenu::ModifyOwnerDrawItem(const QString& text, UINT_PTR id, int imageSource) {
  return ModifyEveryItem(text, id, [&](VxMenuData* e) {
    e->imageSource = -1;
    e->imageIndex = -1;
    if (imageSource >= 0) e->images.reset();
    SharedImageFromSource(e, id, imageSource);
  });
}

BOOL VxMenu::ModifyOwnerDrawItem(const QString& text, UINT_PTR id, const VxImageList* list, int index) {
  return ModifyEveryItem(text, id, [&](VxMenuData* e) {
    e->imageSource = -1;
    e->imageIndex = -1;
    if (list) {
      e->images.reset();
      e->sharedIndex = AddSharedImage(*list, index, id);
    }
  });
}

BOOL VxMenu::ModifyOwnerDrawItem(const QString& text, UINT_PTR id, const QImage& bitmap) {
  if (bitmap.isNull()) return ModifyOwnerDrawItem(text, id, nullptr, 0);
  VxImageList temp(m_imageWidth, m_imageHeight);
  temp.Add(bitmap, m_useMaskColour ? m_maskColour : SysColour(COLOR_3DFACE));
  return ModifyOwnerDrawItem(text, id, &temp, 0);
}

BOOL VxMenu::ModifyOwnerDrawItem(const QString& text, UINT_PTR id, COLORREF fill, COLORREF border, int hatch,
                                 const QSize* swatch) {
  const QSize image(m_imageWidth, m_imageHeight);
  const QImage bmp = MakeSwatchBitmap(swatch ? *swatch : image, image, fill, border, hatch);
  return ModifyOwnerDrawItem(text, id, bmp);
}

BOOL VxMenu::ModifyOwnerDrawItem(const QString& text, const QString& optionText, int imageSource) {
  VxMenuData* entry = FindEntryByText(optionText);
  if (!entry) return FALSE;
  if (!text.isNull()) entry->SetTextW(text);
  entry->imageSource = imageSource;
  entry->imageIndex = -1;
  if (imageSource >= 0) {
    entry->imageIndex = 0;
    entry->images = std::make_unique<VxImageList>(m_imageWidth, m_imageHeight);
    if (!AddResourceBitmap(*entry->images, static_cast<UINT>(imageSource))) {
      entry->images.reset();
      entry->imageSource = -1;
      entry->imageIndex = -1;
    }
  }
  update();
  return TRUE;
}

VxMenu* VxMenu::AppendOwnerDrawPopup(const QString& text) {
  std::unique_ptr<VxMenu> sub = MakeChild();
  VxMenu* raw = sub.get();
  m_created.emplace_back(sub.release());
  AppendOwnerDrawItem(text, MF_POPUP, MenuHandle(raw), -1);
  return raw;
}

VxMenuData* VxMenu::MakeItemEntry(UINT position, UINT flags, UINT_PTR id, const QString& text) {
  auto* entry = new VxMenuData;
  entry->SetTextW(text);
  entry->flags = flags;
  entry->commandId = id;
  if (flags & MF_OWNERDRAW)
    FrameworkModify(position, MF_BYPOSITION, flags, id, entry);
  else
    FrameworkModify(position, MF_BYPOSITION, flags, id, nullptr);
  // Listed by the caller; an entry made for a found item is listed here.
  m_entries.emplace_back(entry);
  return entry;
}

VxMenu* VxMenu::FindNextCommandOwner(UINT_PTR id, int& position, const std::vector<VxMenu*>& menus,
                                     const std::vector<int>& positions) {
  const QList<QAction*> items = actions();
  for (int i = 0; i < items.size(); ++i) {
    if (auto* sub = qobject_cast<VxMenu*>(items[i]->menu())) {
      if (VxMenu* f = sub->FindNextCommandOwner(id, position, menus, positions)) return f;
    } else if (!items[i]->menu() && !items[i]->isSeparator() && CommandOf(items[i]) == id) {
      bool listed = false;
      for (size_t k = 0; k < menus.size(); ++k)
        if (menus[k] == this && positions[k] == i) listed = true;
      if (!listed) {
        position = i;
        return this;
      }
    }
  }
  position = -1;
  return nullptr;
}

VxMenu* VxMenu::FindCommandOwner(UINT_PTR id, int& position) { return FindNextCommandOwner(id, position, {}, {}); }

VxMenuData* VxMenu::FindEntryByText(const QString& text) const {
  for (QAction* a : actions()) {
    if (auto* sub = qobject_cast<VxMenu*>(a->menu()))
      if (VxMenuData* f = sub->FindEntryByText(text)) return f;
  }
  for (const auto& e : m_entries)
    if (!e->text.isNull() && e->text == text) return e.get();
  return nullptr;
}

VxMenuData* VxMenu::FindEntryByCommand(UINT_PTR id) {
  for (const auto& e : m_entries)
    if (e->commandId == id) return e.get();
  int pos = -1;
  VxMenu* owner = FindCommandOwner(id, pos);
  if (owner && owner != this && pos >= 0) return owner->FindEntryByCommand(id);
  return nullptr;
}

int VxMenu::GetEntryIndexByText(const QString& text) const {
  const QList<QAction*> items = actions();
  bool plain = false;
  for (QAction* a : items)
    if (!a->menu()) plain = true;
  if (!plain) return -1;
  for (int i = 0; i < EntryCount(); ++i)
    if (!m_entries[i]->text.isNull() && m_entries[i]->text == text) return i;
  return -1;
}

VxMenu* VxMenu::GetOwnedSubMenu(const QString& text) const {
  VxMenuData* e = FindEntryByText(text);
  if (!e || !(e->flags & MF_POPUP)) return nullptr;
  const auto* handle = reinterpret_cast<const QMenu*>(e->commandId);
  // Only a popup that is still in the tree is looked at.
  for (QAction* a : actions())
    if (a->menu() == handle) return qobject_cast<VxMenu*>(a->menu());
  for (const auto& c : m_created)
    if (c.data() == handle) return c.data();
  return nullptr;
}

QMenu* VxMenu::GetSubMenu(int position) const {
  const QList<QAction*> items = actions();
  if (position < 0 || position >= items.size()) return nullptr;
  return items[position]->menu();
}

QMenu* VxMenu::GetSubMenu(const QString& text) const {
  for (QAction* a : actions())
    if (a->text() == text) return a->menu();
  return nullptr;
}

BOOL VxMenu::GetItemText(UINT id, QString& text, UINT flags) const {
  if (flags & MF_BYPOSITION) {
    if (id >= static_cast<UINT>(EntryCount())) return FALSE;
    text = m_entries[id]->text;
    return TRUE;
  }
  int pos = -1;
  VxMenu* owner = const_cast<VxMenu*>(this)->FindCommandOwner(id, pos);
  if (!owner) return FALSE;
  return owner->GetItemText(static_cast<UINT>(pos), text, MF_BYPOSITION);
}

BOOL VxMenu::GetItemText(UINT id, QByteArray& text, UINT flags) const {
  QString w;
  if (!GetItemText(id, w, flags)) return FALSE;
  text = w.toLocal8Bit();
  return TRUE;
}

BOOL VxMenu::SetItemText(UINT id, const QString& text, UINT flags) {
  if (flags & MF_BYPOSITION) {
    if (id >= static_cast<UINT>(EntryCount())) return FALSE;
    m_entries[id]->SetTextW(text);
    update();
    return TRUE;
  }
  int pos = -1;
  VxMenu* owner = FindCommandOwner(id, pos);
  if (!owner) return FALSE;
  return owner->SetItemText(static_cast<UINT>(pos), text, MF_BYPOSITION);
}

// ------------------------------------------------------------------ removal

void VxMenu::ForgetEntry(VxMenuData* entry) {
  std::erase_if(m_entries, [entry](const std::unique_ptr<VxMenuData>& e) { return e.get() == entry; });
}

void VxMenu::RemoveOrDeleteSubMenu(VxMenu* sub, bool destroy) {
  std::erase(m_subMenus, sub);
  EraseAll(s_ownedMenus, sub);
  for (const auto& e : m_entries)
    if (e->commandId == MenuHandle(sub)) {
      ForgetEntry(e.get());
      break;
    }
  // Only a popup this menu made is emptied and deleted; another is let go whole.
  for (auto c = m_created.begin(); c != m_created.end(); ++c) {
    if (c->data() == sub) {
      m_created.erase(c);
      for (int i = sub->GetMenuItemCount() - 1; i >= 0; --i)
        sub->RemoveOrDelete(static_cast<UINT>(i), MF_BYPOSITION, destroy);
      delete sub;
      return;
    }
  }
}

BOOL VxMenu::RemoveOrDelete(UINT position, UINT flags, bool destroy) {
  if (!(flags & MF_BYPOSITION)) {
    int pos = -1;
    VxMenu* owner = FindCommandOwner(position, pos);
    if (owner) return owner->RemoveOrDelete(static_cast<UINT>(pos), MF_BYPOSITION, destroy);
    return FALSE;  // nothing holds the command
  }
  const QList<QAction*> items = actions();
  if (position >= static_cast<UINT>(items.size())) return FALSE;
  QAction* item = items[static_cast<int>(position)];
  if (!item->isSeparator()) {
    if (QMenu* sub = item->menu()) {
      if (auto* vx = qobject_cast<VxMenu*>(sub)) {
        const int at = static_cast<int>(position);
        RemoveOrDeleteSubMenu(vx, destroy);
        // A deleted popup took its item along.
        if (at < GetMenuItemCount() && actions()[at] == item) return FrameworkRemove(at);
        return TRUE;
      }
      std::erase(m_subMenus, sub);
      EraseAll(s_ownedMenus, sub);
      if (VxMenuData* own = EntryOf(item)) ForgetEntry(own);
    } else {
      // The item's own entry, else the first with its command.
      VxMenuData* entry = ListedEntryOf(item);
      if (!entry) {
        for (const auto& e : m_entries)
          if (e->commandId == CommandOf(item)) {
            entry = e.get();
            break;
          }
      }
      if (entry) ForgetEntry(entry);
    }
  } else {
    if (VxMenuData* own = ListedEntryOf(item)) {
      ForgetEntry(own);
    } else if (position < static_cast<UINT>(EntryCount()) && m_entries[position]->text.isEmpty() &&
               (m_entries[position]->flags & MF_SEPARATOR)) {
      m_entries.erase(m_entries.begin() + position);
    }
  }
  return FrameworkRemove(static_cast<int>(position));
}

BOOL VxMenu::RemoveMenu(UINT position, UINT flags) { return RemoveOrDelete(position, flags, false); }

BOOL VxMenu::DeleteMenu(UINT position, UINT flags) { return RemoveOrDelete(position, flags, true); }

int VxMenu::RemoveOrDeleteText(const QString& text, int neighbourMode, bool destroy) {
  const int p = GetEntryIndexByText(text);
  if (p == -1) return -1;
  RemoveOrDelete(static_cast<UINT>(p), MF_BYPOSITION, destroy);
  if (p > 0 && (neighbourMode == 1 || neighbourMode == 2 || neighbourMode == 3))
    RemoveOrDelete(static_cast<UINT>(p - 1), MF_BYPOSITION, destroy);
  if (p > 0 && neighbourMode == 3) RemoveOrDelete(static_cast<UINT>(p - 1), MF_BYPOSITION, destroy);
  return p;
}

int VxMenu::RemoveMenu(const QString& text, int neighbourMode) { return RemoveOrDeleteText(text, neighbourMode, false); }

int VxMenu::DeleteMenu(const QString& text, int neighbourMode) { return RemoveOrDeleteText(text, neighbourMode, true); }

// ------------------------------------------------------------------- resync

void VxMenu::MarkAllEntries(int value) {
  for (auto& e : m_entries) e->synced = value;
}

VxMenuData* VxMenu::TakeUnsyncedEntry(UINT_PTR id) {
  for (auto& e : m_entries)
    if (e->commandId == id && e->synced == 0) {
      e->synced = 1;
      return e.get();
    }
  return nullptr;
}

void VxMenu::DeleteUnsyncedEntries() {
  std::erase_if(m_entries, [](const std::unique_ptr<VxMenuData>& e) { return e->synced == 0; });
}

void VxMenu::ResyncEntries() {
  MarkAllEntries(0);
  std::vector<VxMenuData*> order;
  const QList<QAction*> items = actions();
  for (int j = 0; j < items.size(); ++j) {
    QAction* a = items[j];
    const UINT state = GetMenuState(static_cast<UINT>(j), MF_BYPOSITION) & ~(MF_POPUP | MF_SEPARATOR | MF_OWNERDRAW);
    VxMenuData* entry = nullptr;
    if (QMenu* sub = a->menu()) {
      const UINT_PTR h = MenuHandle(sub);
      entry = TakeUnsyncedEntry(h);
      const QString s = a->text();
      if (!entry) {
        entry = MakeItemEntry(static_cast<UINT>(j), (state & 0xFF) | MF_POPUP | MF_OWNERDRAW | MF_BYPOSITION, h, s);
        entry->synced = 1;
      } else if (!s.isEmpty()) {
        entry->SetTextW(s);
      }
    } else if (a->isSeparator()) {
      entry = TakeUnsyncedEntry(0);
      if (!entry) {
        entry = MakeItemEntry(static_cast<UINT>(j), state | 0xD00, 0, QString());
        entry->synced = 1;
      } else {
        FrameworkModify(static_cast<UINT>(j), MF_BYPOSITION, entry->flags, 0, entry);
      }
    } else {
      const UINT_PTR c = CommandOf(a);
      entry = TakeUnsyncedEntry(c);
      const QString s = a->text();
      if (entry) {
        entry->flags = state | MF_OWNERDRAW | MF_BYPOSITION;
        if (!s.isEmpty()) entry->SetTextW(s);
        FrameworkModify(static_cast<UINT>(j), MF_BYPOSITION, entry->flags, c, entry);
      } else {
        entry = MakeItemEntry(static_cast<UINT>(j), state | 0x500, c, s);
        entry->synced = 1;
      }
    }
    order.push_back(entry);
  }
  DeleteUnsyncedEntries();
  // The entries in the order of the items.
  std::vector<std::unique_ptr<VxMenuData>> rebuilt;
  for (VxMenuData* e : order)
    for (auto& owned : m_entries)
      if (owned.get() == e) rebuilt.push_back(std::move(owned));
  m_entries = std::move(rebuilt);
}

void VxMenu::ResyncMenu(QMenu* menu) {
  if (auto* vx = qobject_cast<VxMenu*>(menu)) vx->ResyncEntries();
}

// ------------------------------------------------------------------ loading

namespace {

struct LoadedItem {
  UINT flags = 0;  // without MF_END
  UINT id = 0;
  QString text;
  std::vector<LoadedItem> items;  // a popup's own
};

class MenuBlobReader {
 public:
  explicit MenuBlobReader(const QByteArray& blob) : m_data(blob) {}

  // The top level; false when the blob is cut short or nests too deep.
  bool Read(std::vector<LoadedItem>& top) {
    if (m_data.size() < 4) return false;
    const WORD offset = Word(2);
    m_pos = 4 + static_cast<qsizetype>(offset);
    return Level(top, 0);
  }

 private:
  WORD Word(qsizetype at) const {
    return static_cast<WORD>(static_cast<unsigned char>(m_data[at]) | (static_cast<unsigned char>(m_data[at + 1]) << 8));
  }
  bool TakeWord(WORD& w) {
    if (m_pos + 2 > m_data.size()) return false;
    w = Word(m_pos);
    m_pos += 2;
    return true;
  }
  bool TakeText(QString& s) {
    std::u16string t;
    WORD c = 0;
    for (;;) {
      if (!TakeWord(c)) return false;
      if (c == 0) break;
      t.push_back(static_cast<char16_t>(c));
    }
    s = QString::fromStdU16String(t);
    return true;
  }
  bool Level(std::vector<LoadedItem>& items, int depth) {
    if (depth >= kMaxMenuDepth) return false;
    for (;;) {
      WORD option = 0;
      if (!TakeWord(option)) return false;
      LoadedItem item;
      item.flags = option & ~MF_END;
      if (!(option & MF_POPUP)) {
        WORD id = 0;
        if (!TakeWord(id)) return false;
        item.id = id;
      }
      if (!TakeText(item.text)) return false;
      if (option & MF_POPUP)
        if (!Level(item.items, depth + 1)) return false;
      items.push_back(std::move(item));
      if (option & MF_END) return true;
    }
  }

  const QByteArray& m_data;
  qsizetype m_pos = 0;
};

}  // namespace

BOOL VxMenu::LoadMenu(const QString& name) {
  if (name.isEmpty()) return FALSE;
  const QByteArray blob = LoadControlResource(ResourceType::Menu, name);
  if (blob.isEmpty()) return FALSE;
  // The whole blob is read first, so a damaged one leaves the menu as it was.
  std::vector<LoadedItem> top;
  if (!MenuBlobReader(blob).Read(top)) return FALSE;
  DestroyMenu();
  if (!CreateMenu()) return FALSE;

  // Items are appended level by level; a level's accelerators are lined up once it is complete.
  std::function<void(VxMenu*, const std::vector<LoadedItem>&)> fill = [&](VxMenu* menu,
                                                                          const std::vector<LoadedItem>& items) {
    for (const LoadedItem& it : items) {
      if (it.flags & MF_POPUP) {
        std::unique_ptr<VxMenu> sub = MakeChild();
        VxMenu* raw = sub.get();
        menu->m_created.emplace_back(sub.release());
        menu->AppendOwnerDrawItem(it.text, it.flags, MenuHandle(raw), -1);
        fill(raw, it.items);
      } else {
        menu->AppendOwnerDrawItem(it.text, it.flags, it.id, -1);
      }
    }
    menu->AlignAccelerators();
  };
  fill(this, top);

  const QList<QAction*> items = actions();
  for (int i = 0; i < items.size(); ++i) {
    VxMenuData* entry = EntryAt(i);
    if (!entry) continue;
    if (QMenu* sub = items[i]->menu()) {
      entry->flags = MF_POPUP | MF_BYPOSITION;
      FrameworkModify(static_cast<UINT>(i), MF_BYPOSITION, entry->flags, MenuHandle(sub), entry, entry->text);
    } else {
      entry->flags = MF_BYPOSITION;
      FrameworkModify(static_cast<UINT>(i), MF_BYPOSITION, entry->flags, entry->commandId, entry, entry->text);
    }
    // A plain top-level item draws itself.
    items[i]->setProperty(kEntryProperty, QVariant());
  }
  m_fromResource = TRUE;
  return TRUE;
}

void VxMenu::AlignAccelerators() {
  const QFontMetrics fm(MenuFont());
  int widest = 0;
  for (int i = 0; i < GetMenuItemCount() && i < EntryCount(); ++i) {
    const QString& t = m_entries[i]->text;
    const QString left = t.left(t.indexOf(u'\t') < 0 ? t.size() : t.indexOf(u'\t')) + u' ';
    widest = std::max(widest, fm.horizontalAdvance(left));
  }
  const int space = std::max(1, fm.horizontalAdvance(u' '));
  for (int i = 0; i < GetMenuItemCount() && i < EntryCount(); ++i) {
    QString& t = m_entries[i]->text;
    const qsizetype tab = t.indexOf(u'\t');
    if (tab < 0) continue;
    QString left = t.left(tab);
    // Spaces of the menu font have a width, so this ends.
    const int needed = (widest - fm.horizontalAdvance(left)) / space + 2;
    for (int n = 0; n < needed && fm.horizontalAdvance(left) < widest; ++n) left += u' ';
    t = left + t.mid(tab);
  }
}

int VxMenu::TopLevelOffset() const {
  if (!m_fromResource) return 0;
  const QList<QAction*> items = actions();
  for (int i = 0; i < items.size(); ++i) {
    const QString s = items[i]->text();
    if (s.isEmpty()) continue;
    for (int j = 0; j < EntryCount(); ++j) {
      if (!m_entries[j]->text.isNull() && m_entries[j]->text == s) return j <= i ? i - j : 0;
    }
  }
  return 0;
}

void VxMenu::PlainTopLevelPopups() {
  const QList<QAction*> items = actions();
  for (int i = TopLevelOffset(), j = 0; i < items.size(); ++i, ++j) {
    VxMenuData* entry = EntryAt(j);
    if (!entry || !items[i]->menu()) continue;
    entry->flags = MF_POPUP | MF_BYPOSITION;
    ApplyItem(items[i], entry->flags, MenuHandle(items[i]->menu()), entry->text, nullptr);
  }
}

DWORD VxMenu::MatchMnemonic(UINT character, UINT flags, QMenu* menu) {
  auto* vx = qobject_cast<VxMenu*>(menu);
  if (!vx || !(flags & MF_POPUP)) return 0;
  const QString key = (QStringLiteral("&") + QChar(static_cast<char16_t>(character & 0xFF))).toLower();
  if (vx->GetMenuItemCount() != vx->EntryCount()) vx->ResyncEntries();
  for (int i = 0; i < vx->GetMenuItemCount(); ++i) {
    QString text;
    if (vx->GetItemText(static_cast<UINT>(i), text, MF_BYPOSITION) && text.toLower().contains(key))
      return MakeLResult(static_cast<WORD>(i), MNC_EXECUTE);
  }
  return 0;
}

// Entries, settings, lifetime, item operations, loading and mnemonics of the
// owner-drawn menu.

#include <QActionGroup>
#include <QPointer>
#include <memory>

#include "controltest.h"
#include "vxmenutest.h"

namespace {

constexpr UINT kOpen = 101, kSave = 102, kClose = 103, kCut = 201, kCopy = 202;

// "File" popup: Open, separator, Save, Close; "Edit" popup: Cut, Copy.
struct TwoPopups {
  VxMenu top;
  VxMenu* file = nullptr;
  VxMenu* edit = nullptr;
  TwoPopups() {
    top.CreateMenu();
    file = top.AppendOwnerDrawPopup("&File");
    file->AppendMenu(MF_STRING, kOpen, "&Open\tCtrl+O");
    file->AppendMenu(MF_STRING, 0, QString());
    file->AppendMenu(MF_STRING, kSave, "&Save");
    file->AppendMenu(MF_STRING, kClose, "&Close");
    edit = top.AppendOwnerDrawPopup("&Edit");
    edit->AppendMenu(MF_STRING, kCut, "Cu&t");
    edit->AppendMenu(MF_STRING, kCopy, "&Copy");
  }
};

QString TextAt(const VxMenu& m, UINT pos) {
  QString t;
  EXPECT_TRUE(m.GetItemText(pos, t, MF_BYPOSITION));
  return t;
}

}  // namespace

// ------------------------------------------------------------- settings

TEST_F(VxMenuTest, ThemeAndVersionChooseTheLook) {
  struct Case {
    WindowsVersion version;
    std::optional<QString> theme;
    BOOL newShell, xpTheme;
    UINT drawMode;
  };
  const Case cases[] = {
      {VersionWinXP, std::nullopt, TRUE, TRUE, 1},                                 // no theme key
      {VersionWinXP, QString("C:\\Themes\\Luna.theme"), TRUE, TRUE, 1},
      {VersionWinXP, QString("C:\\Resources\\Themes\\windows CLASSIC.Theme"), TRUE, FALSE, 0},
      {VersionWinXP, QString("Classic.theme"), TRUE, TRUE, 1},                     // shorter than the name
      {VersionOtherNT, std::nullopt, FALSE, FALSE, 0},                             // Server 2003 and later
      {VersionWin2000, std::nullopt, TRUE, FALSE, 0},
      {VersionWin32s, std::nullopt, FALSE, FALSE, 0},
      {VersionWin95, std::nullopt, TRUE, FALSE, 0},
  };
  for (const Case& c : cases) {
    VxMenuDesktop d;
    d.version = c.version;
    d.ThemeFile = [t = c.theme] { return t; };
    SetVxMenuDesktop(d);
    SCOPED_TRACE(c.theme.value_or("(none)").toStdString() + " version " + std::to_string(c.version));
    EXPECT_EQ(VxMenu::WindowsVersionCode(), c.version);
    EXPECT_EQ(VxMenu::HasNewShell(), c.newShell);
    EXPECT_EQ(VxMenu::IsXPThemeActive(), c.xpTheme);
    EXPECT_EQ(VxMenu::GetDrawMode(), c.drawMode);
    EXPECT_EQ(VxMenu::UsesXPDrawing(), c.drawMode == 1);
    // The selected disabled item keeps its highlight in the classic look only.
    EXPECT_EQ(VxMenu::HighlightsDisabled(), c.drawMode == 1 ? FALSE : TRUE);
  }
}

TEST_F(VxMenuTest, ProgramDesktopIsXPWithoutClassicTheme) {
  EXPECT_EQ(DetectWindowsVersion(), VersionWinXP);
  EXPECT_FALSE(VxMenu::IsClassicThemeSelected());
  EXPECT_TRUE(VxMenu::IsXPThemeActive());
}

TEST_F(VxMenuTest, ThemeIsAskedOncePerDesktop) {
  int asked = 0;
  VxMenuDesktop d;
  d.ThemeFile = [&asked]() -> std::optional<QString> {
    ++asked;
    return QString("Windows Classic.theme");
  };
  SetVxMenuDesktop(d);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(VxMenu::IsClassicThemeSelected());
  EXPECT_EQ(asked, 1);
}

TEST_F(VxMenuTest, SetDrawModeGivesOneLookEverywhere) {
  VxMenuDesktop d;
  d.version = VersionWin2000;  // no XP theme
  SetVxMenuDesktop(d);
  VxMenu::SetDrawMode(1);
  EXPECT_TRUE(VxMenu::UsesXPDrawing());
  SetVxMenuDesktop(VxMenuDesktop());
  VxMenu::SetDrawMode(0);
  EXPECT_FALSE(VxMenu::UsesXPDrawing());
}

TEST_F(VxMenuTest, BlendTowardWhiteAndBlack) {
  struct Case {
    COLORREF c;
    double f;
    COLORREF white, black;
  };
  const Case cases[] = {
      {RGB(100, 0, 255), 0.0, RGB(100, 0, 255), RGB(100, 0, 255)},
      {RGB(100, 0, 255), 1.5, RGB(100, 0, 255), RGB(100, 0, 255)},
      {RGB(100, 0, 255), -0.5, RGB(100, 0, 255), RGB(100, 0, 255)},
      {RGB(100, 0, 255), 1.0, RGB(255, 255, 255), RGB(0, 0, 0)},
      {RGB(100, 0, 255), 0.5, RGB(177, 127, 255), RGB(50, 0, 127)},
      {RGB(10, 36, 106), 0.85, RGB(218, 222, 232), RGB(1, 5, 15)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VxMenu::BlendTowardWhite(c.c, c.f), c.white) << c.f;
    EXPECT_EQ(VxMenu::BlendTowardBlack(c.c, c.f), c.black) << c.f;
  }
}

TEST_F(VxMenuTest, EntryTextForms) {
  VxMenuData e;
  EXPECT_TRUE(e.GetTextW().isNull());
  EXPECT_TRUE(e.GetTextA().isEmpty());
  e.SetTextA("颜色\t&X");
  EXPECT_EQ(e.GetTextW(), QString::fromUtf8("颜色\t&X"));
  EXPECT_EQ(e.GetTextA(), QByteArray("颜色\t&X"));
  e.SetTextA(nullptr);
  EXPECT_TRUE(e.GetTextW().isNull());
}

// ------------------------------------------------------------- lifetime

TEST_F(VxMenuTest, PopupsAreOwnedUntilRemovedOrDestroyed) {
  auto m = std::make_unique<TwoPopups>();
  QPointer<VxMenu> file = m->file, edit = m->edit;
  EXPECT_TRUE(VxMenu::IsOwnedMenu(file));
  EXPECT_TRUE(VxMenu::IsOwnedMenu(edit));
  EXPECT_FALSE(VxMenu::IsOwnedMenu(&m->top));

  // Removing a popup destroys it with its items and entries.
  EXPECT_TRUE(m->top.RemoveMenu(0, MF_BYPOSITION));
  EXPECT_TRUE(file.isNull());
  EXPECT_FALSE(VxMenu::IsOwnedMenu(m->file));
  EXPECT_EQ(m->top.GetMenuItemCount(), 1);
  EXPECT_EQ(m->top.EntryCount(), 1);
  EXPECT_EQ(m->top.Entry(0)->text, "&Edit");

  EXPECT_TRUE(m->top.DestroyMenu());
  EXPECT_TRUE(edit.isNull());
  EXPECT_FALSE(VxMenu::IsOwnedMenu(m->edit));
  EXPECT_EQ(m->top.GetMenuItemCount(), 0);
  EXPECT_EQ(m->top.EntryCount(), 0);
  // No handle any more: the entries are gone and the answer is FALSE.
  EXPECT_FALSE(m->top.DestroyMenu());
}

TEST_F(VxMenuTest, ForeignPopupIsDetachedNotDeleted) {
  auto plain = std::make_unique<QMenu>();
  plain->addAction("x")->setData(7);
  {
    VxMenu m;
    m.CreateMenu();
    ASSERT_TRUE(m.AppendMenu(MF_POPUP, VxMenu::MenuHandle(plain.get()), "Plain"));
    EXPECT_TRUE(VxMenu::IsOwnedMenu(plain.get()));
    EXPECT_EQ(m.GetSubMenu(0), plain.get());
  }
  EXPECT_FALSE(VxMenu::IsOwnedMenu(plain.get()));
  EXPECT_EQ(plain->actions().size(), 1);  // still whole, ASan checks the rest

  VxMenu m;
  m.CreateMenu();
  m.AppendMenu(MF_POPUP, VxMenu::MenuHandle(plain.get()), "Plain");
  EXPECT_TRUE(m.DeleteMenu(0, MF_BYPOSITION));
  EXPECT_EQ(m.GetMenuItemCount(), 0);
  EXPECT_EQ(m.EntryCount(), 0);
  EXPECT_FALSE(VxMenu::IsOwnedMenu(plain.get()));
  EXPECT_EQ(plain->actions().size(), 1);
}

TEST_F(VxMenuTest, ForeignOwnerDrawnPopupStaysWhole) {
  VxMenu other;
  other.CreatePopupMenu();
  other.AppendMenu(MF_STRING, 1, "&One");
  for (bool destroy : {false, true}) {
    VxMenu m;
    m.CreateMenu();
    m.AppendMenu(MF_POPUP, VxMenu::MenuHandle(&other), "&Other");
    EXPECT_TRUE(destroy ? m.DeleteMenu(0, MF_BYPOSITION) : m.RemoveMenu(0, MF_BYPOSITION));
    EXPECT_EQ(m.GetMenuItemCount(), 0);
    EXPECT_EQ(m.EntryCount(), 0);
    EXPECT_EQ(other.GetMenuItemCount(), 1);
    EXPECT_EQ(other.EntryCount(), 1);
  }
}

TEST_F(VxMenuTest, SubmenuSharesCheckImagesAndLeavesThemWhenDestroyed) {
  res.Bitmap(301, Bmp24(Strip(16, 15, {qRgb(0, 0, 255)}, qRgb(192, 192, 192))));
  res.Bitmap(302, Bmp24(Strip(16, 15, {qRgb(255, 0, 0)}, qRgb(192, 192, 192))));
  VxMenu top;
  top.CreateMenu();
  top.SetCheckBitmaps(301, 302);
  ASSERT_NE(top.CheckImages(), nullptr);
  VxMenu* sub = top.AppendOwnerDrawPopup("Sub");
  EXPECT_EQ(sub->CheckImages(), top.CheckImages());
  top.RemoveMenu(0, MF_BYPOSITION);
  ASSERT_NE(top.CheckImages(), nullptr);
  EXPECT_FALSE(top.CheckImages()->Icon(0).isNull());

  // Ids at or below 0 change nothing; bitmaps that fail leave no list but keep the ids.
  top.SetCheckBitmaps(0, 302);
  EXPECT_NE(top.CheckImages(), nullptr);
  top.SetCheckBitmaps(301, 999);
  EXPECT_EQ(top.CheckImages(), nullptr);
}

// ------------------------------------------------------ item operations

TEST_F(VxMenuTest, AppendMakesOwnerDrawnItemsAndSeparators) {
  TwoPopups m;
  VxMenu& f = *m.file;
  ASSERT_EQ(f.GetMenuItemCount(), 4);
  ASSERT_EQ(f.EntryCount(), 4);
  EXPECT_EQ(f.Entry(0)->flags, MF_OWNERDRAW);
  EXPECT_EQ(f.Entry(0)->commandId, kOpen);
  EXPECT_EQ(f.Entry(1)->flags, MF_SEPARATOR | MF_OWNERDRAW);
  EXPECT_EQ(f.Entry(1)->commandId, 0u);
  EXPECT_TRUE(f.Entry(1)->text.isEmpty());
  EXPECT_EQ(f.GetMenuState(1, MF_BYPOSITION), MF_SEPARATOR | MF_OWNERDRAW);
  // Owner-drawn items have no menu string; the entry holds the text.
  EXPECT_TRUE(f.GetMenuString(kOpen, MF_BYCOMMAND).isEmpty());
  EXPECT_EQ(TextAt(f, 0), "&Open\tCtrl+O");
  EXPECT_EQ(m.top.GetMenuState(kSave, MF_BYCOMMAND), MF_OWNERDRAW);
  EXPECT_EQ(m.top.GetMenuState(999, MF_BYCOMMAND), kMenuStateNotFound);
  EXPECT_EQ(m.top.Entry(0)->flags, MF_POPUP | MF_OWNERDRAW);
}

TEST_F(VxMenuTest, ItemTextByPositionAndByCommand) {
  TwoPopups m;
  QString t;
  EXPECT_TRUE(m.top.GetItemText(kCopy, t, MF_BYCOMMAND));
  EXPECT_EQ(t, "&Copy");
  EXPECT_TRUE(m.top.SetItemText(kCopy, "C&opy all", MF_BYCOMMAND));
  EXPECT_EQ(TextAt(*m.edit, 1), "C&opy all");
  QByteArray ansi;
  EXPECT_TRUE(m.edit->GetItemText(1, ansi, MF_BYPOSITION));
  EXPECT_EQ(ansi, QByteArray("C&opy all"));
  EXPECT_FALSE(m.top.GetItemText(999, t, MF_BYCOMMAND));
  EXPECT_FALSE(m.edit->GetItemText(2, t, MF_BYPOSITION));
  EXPECT_FALSE(m.edit->SetItemText(7, "x", MF_BYPOSITION));
  // The narrow forms take the process's code page.
  ASSERT_TRUE(m.edit->AppendMenu(MF_STRING, 260, "颜色(&Y)"));
  EXPECT_EQ(TextAt(*m.edit, 2), QString::fromUtf8("颜色(&Y)"));
  EXPECT_EQ(m.edit->GetEntryIndexByText("颜色(&Y)"), 2);
}

TEST_F(VxMenuTest, InsertBeforeCommandGoesIntoItsSubmenu) {
  TwoPopups m;
  ASSERT_TRUE(m.top.InsertMenu(kCopy, MF_STRING, 250, "&Paste"));
  ASSERT_EQ(m.edit->GetMenuItemCount(), 3);
  EXPECT_EQ(m.edit->GetMenuItemID(1), 250u);
  EXPECT_EQ(TextAt(*m.edit, 1), "&Paste");
  EXPECT_EQ(m.edit->Entry(1)->commandId, 250u);
  // Not found: nothing is inserted anywhere.
  EXPECT_FALSE(m.top.InsertMenu(999, MF_STRING, 251, "x"));
  EXPECT_EQ(m.edit->GetMenuItemCount(), 3);
  EXPECT_EQ(m.file->GetMenuItemCount(), 4);
  // By position, -1 is the end; a separator is owner-drawn by position.
  ASSERT_TRUE(m.edit->InsertMenu(static_cast<UINT>(-1), MF_BYPOSITION, 0, QString()));
  EXPECT_EQ(m.edit->GetMenuState(3, MF_BYPOSITION), MF_SEPARATOR | MF_OWNERDRAW);
  EXPECT_EQ(m.edit->Entry(3)->flags, 0xD00u);
}

TEST_F(VxMenuTest, ModifyReachesEveryItemOfTheCommand) {
  TwoPopups m;
  m.edit->AppendMenu(MF_STRING, kSave, "Save &here");
  ASSERT_TRUE(m.top.ModifyOwnerDrawItem("&Store", kSave, -1));
  EXPECT_EQ(TextAt(*m.file, 2), "&Store");
  EXPECT_EQ(TextAt(*m.edit, 2), "&Store");
  // Each item draws its own entry.
  EXPECT_EQ(VxMenu::EntryOf(m.file->actions()[2]), m.file->Entry(2));
  EXPECT_EQ(VxMenu::EntryOf(m.edit->actions()[2]), m.edit->Entry(2));
  // A null text keeps the texts.
  ASSERT_TRUE(m.top.ModifyOwnerDrawItem(QString(), kSave, -1));
  EXPECT_EQ(TextAt(*m.file, 2), "&Store");

  // A command nobody holds makes no entry.
  const int before = m.top.EntryCount() + m.file->EntryCount() + m.edit->EntryCount();
  EXPECT_FALSE(m.top.ModifyOwnerDrawItem("x", 999, -1));
  EXPECT_EQ(m.top.EntryCount() + m.file->EntryCount() + m.edit->EntryCount(), before);
  // By option text.
  EXPECT_TRUE(m.top.ModifyOwnerDrawItem(QString("Cut &out"), QString("Cu&t"), -1));
  EXPECT_EQ(TextAt(*m.edit, 0), "Cut &out");
  EXPECT_FALSE(m.top.ModifyOwnerDrawItem(QString("y"), QString("Nothing"), -1));
}

TEST_F(VxMenuTest, FindersAndSubMenus) {
  TwoPopups m;
  int pos = -1;
  EXPECT_EQ(m.top.FindCommandOwner(kClose, pos), m.file);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(m.top.FindCommandOwner(4242, pos), nullptr);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(m.top.FindEntryByText("Cu&t"), m.edit->Entry(0));
  EXPECT_EQ(m.top.FindEntryByCommand(kCut), m.edit->Entry(0));
  EXPECT_EQ(m.top.FindEntryByCommand(4242), nullptr);
  EXPECT_EQ(m.top.GetOwnedSubMenu("&Edit"), m.edit);
  EXPECT_EQ(m.top.GetOwnedSubMenu("Cu&t"), nullptr);
  EXPECT_EQ(m.top.GetSubMenu(1), m.edit);
  EXPECT_EQ(m.top.GetSubMenu(2), nullptr);
  EXPECT_EQ(m.file->GetEntryIndexByText("&Save"), 2);
  EXPECT_EQ(m.file->GetEntryIndexByText("&Nothing"), -1);
  // A menu of popups only has no plain position to look at.
  EXPECT_EQ(m.top.GetEntryIndexByText("&File"), -1);
}

TEST_F(VxMenuTest, RemoveByTextWithNeighbours) {
  struct Case {
    int mode;
    std::vector<QString> left;
  };
  // A, separator, B, separator, C; B is removed.
  const Case cases[] = {
      {0, {"A", "", "", "C"}},
      {1, {"A", "", "C"}},
      {2, {"A", "", "C"}},
      {3, {"A", "C"}},
  };
  for (const Case& c : cases) {
    for (bool destroy : {false, true}) {
      VxMenu m;
      m.CreatePopupMenu();
      m.AppendMenu(MF_STRING, 1, "A");
      m.AppendMenu(MF_STRING, 0, QString());
      m.AppendMenu(MF_STRING, 2, "B");
      m.AppendMenu(MF_STRING, 0, QString());
      m.AppendMenu(MF_STRING, 3, "C");
      SCOPED_TRACE(c.mode);
      EXPECT_EQ(destroy ? m.DeleteMenu("B", c.mode) : m.RemoveMenu("B", c.mode), 2);
      ASSERT_EQ(m.GetMenuItemCount(), static_cast<int>(c.left.size()));
      ASSERT_EQ(m.EntryCount(), static_cast<int>(c.left.size()));
      for (size_t i = 0; i < c.left.size(); ++i) {
        EXPECT_EQ(m.Entry(static_cast<int>(i))->text, c.left[i]);
        EXPECT_EQ(VxMenu::EntryOf(m.actions()[static_cast<int>(i)]), m.Entry(static_cast<int>(i)));
      }
      EXPECT_EQ(m.RemoveMenu("Missing", 3), -1);
      EXPECT_EQ(m.GetMenuItemCount(), static_cast<int>(c.left.size()));
    }
  }
}

TEST_F(VxMenuTest, ByPositionOperationsCheckThePosition) {
  VxMenu m;
  m.CreatePopupMenu();
  m.AppendMenu(MF_STRING, 1, "A");
  m.AppendMenu(MF_STRING, 0, QString());
  for (UINT pos : {2u, 5u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(m.RemoveMenu(pos, MF_BYPOSITION));
    EXPECT_FALSE(m.DeleteMenu(pos, MF_BYPOSITION));
  }
  EXPECT_FALSE(m.RemoveMenu(77, MF_BYCOMMAND));
  EXPECT_EQ(m.GetMenuItemCount(), 2);
  EXPECT_EQ(m.EntryCount(), 2);
  // The separator takes its own entry along.
  EXPECT_TRUE(m.RemoveMenu(1, MF_BYPOSITION));
  EXPECT_EQ(m.EntryCount(), 1);
  EXPECT_EQ(m.Entry(0)->commandId, 1u);
  EXPECT_TRUE(m.DeleteMenu(1, MF_BYCOMMAND));
  EXPECT_EQ(m.EntryCount(), 0);
}

TEST_F(VxMenuTest, TwoItemsOfOneCommandKeepTheirOwnEntries) {
  VxMenu m;
  m.CreatePopupMenu();
  m.AppendMenu(MF_STRING, 5, "First");
  m.AppendMenu(MF_STRING, 5, "Second");
  // Removing the second item takes its own entry, not the first one's.
  EXPECT_TRUE(m.RemoveMenu(1, MF_BYPOSITION));
  ASSERT_EQ(m.EntryCount(), 1);
  EXPECT_EQ(m.Entry(0)->text, "First");
  EXPECT_EQ(VxMenu::EntryOf(m.actions()[0]), m.Entry(0));
}

TEST_F(VxMenuTest, ResyncFollowsItemsAddedByOthers) {
  VxMenu m;
  m.CreatePopupMenu();
  m.AppendMenu(MF_STRING, 1, "&One");
  m.AppendMenu(MF_STRING, 2, "&Two");
  // Items changed behind the menu's back: a plain item in front, one removed.
  QAction* plain = new QAction("&Zero", &m);
  plain->setData(9);
  m.insertAction(m.actions()[0], plain);
  QAction* two = m.actions()[2];
  m.removeAction(two);
  m.addSeparator();
  m.ResyncEntries();
  ASSERT_EQ(m.EntryCount(), 3);
  EXPECT_EQ(m.Entry(0)->text, "&Zero");
  EXPECT_EQ(m.Entry(0)->commandId, 9u);
  EXPECT_EQ(m.Entry(0)->flags & (MF_OWNERDRAW | MF_BYPOSITION), MF_OWNERDRAW | MF_BYPOSITION);
  EXPECT_EQ(m.Entry(1)->text, "&One");
  EXPECT_EQ(m.Entry(2)->flags & MF_SEPARATOR, MF_SEPARATOR);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(VxMenu::EntryOf(m.actions()[i]), m.Entry(i));
}

TEST_F(VxMenuTest, MnemonicMatching) {
  VxMenu m;
  m.CreatePopupMenu();
  m.AppendMenu(MF_STRING, 1, "&Open");
  m.AppendMenu(MF_STRING, 2, "Save &As");
  m.AppendMenu(MF_STRING, 3, "Fish && &chips");
  m.AppendMenu(MF_STRING, 4, "Salt &&pepper");
  struct Case {
    UINT ch;
    DWORD result;
  };
  const Case cases[] = {
      {'o', MakeLResult(0, 2)}, {'O', MakeLResult(0, 2)}, {'a', MakeLResult(1, 2)},
      {'C', MakeLResult(2, 2)}, {' ', MakeLResult(2, 2)},  // "&& " is an ampersand and a space
      {'P', MakeLResult(3, 2)},  // a doubled ampersand still counts
      {'x', 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VxMenu::MatchMnemonic(c.ch, MF_POPUP, &m), c.result) << char(c.ch);
  EXPECT_EQ(VxMenu::MatchMnemonic('o', 0, &m), 0u);
  QMenu plain;
  plain.addAction("&Open");
  EXPECT_EQ(VxMenu::MatchMnemonic('o', MF_POPUP, &plain), 0u);
}

// ---------------------------------------------------------------- loading

namespace {

std::vector<BlobItem> SampleMenu() {
  BlobItem recent{MF_POPUP, 0, "&Recent", {{0, 120, "&1 a.Cro"}, {0, 121, "&2 b.Cro"}}};
  BlobItem file{MF_POPUP, 0, "&File",
                {{0, kOpen, "&Open...\tCtrl+O"},
                 {0, kSave, "&Save\tCtrl+S"},
                 {0, 0, ""},
                 recent,
                 {MF_GRAYED, kClose, "&Close"}}};
  BlobItem edit{MF_POPUP, 0, "&Edit", {{0, kCut, "Cu&t\tCtrl+X"}, {MF_CHECKED, kCopy, "&Copy"}}};
  return {file, edit, {0, 900, "&Help"}};
}

}  // namespace

TEST_F(VxMenuTest, LoadMenuBuildsOwnerDrawnPopupsUnderPlainTopLevel) {
  res.Menu(400, MenuBlob(SampleMenu()));
  VxMenu m;
  ASSERT_TRUE(m.LoadMenu(400));
  EXPECT_TRUE(m.IsFromResource());
  ASSERT_EQ(m.GetMenuItemCount(), 3);
  ASSERT_EQ(m.EntryCount(), 3);
  // The top level is plain text.
  EXPECT_EQ(m.GetMenuString(0, MF_BYPOSITION), "&File");
  EXPECT_EQ(m.GetMenuState(0, MF_BYPOSITION), MF_POPUP);
  EXPECT_EQ(m.Entry(0)->flags, MF_POPUP | MF_BYPOSITION);
  // Plain items are measured and drawn by the application's style.
  EXPECT_EQ(VxMenu::EntryOf(m.actions()[0]), nullptr);
  EXPECT_EQ(VxMenu::EntryOf(m.actions()[2]), nullptr);
  EXPECT_EQ(m.GetMenuString(2, MF_BYPOSITION), "&Help");
  EXPECT_EQ(m.Entry(2)->flags, MF_BYPOSITION);
  EXPECT_EQ(m.GetMenuItemID(2), 900u);

  auto* file = qobject_cast<VxMenu*>(m.GetSubMenu(0));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(VxMenu::IsOwnedMenu(file));
  ASSERT_EQ(file->GetMenuItemCount(), 5);
  EXPECT_EQ(file->GetMenuState(2, MF_BYPOSITION), MF_SEPARATOR | MF_OWNERDRAW);
  EXPECT_EQ(file->GetMenuState(kClose, MF_BYCOMMAND), MF_GRAYED | MF_OWNERDRAW);
  EXPECT_EQ(m.GetMenuState(kCopy, MF_BYCOMMAND), MF_CHECKED | MF_OWNERDRAW);
  auto* recent = qobject_cast<VxMenu*>(file->GetSubMenu(3));
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->GetMenuItemID(1), 121u);
  EXPECT_EQ(m.GetSubMenu("&Edit"), m.GetSubMenu(1));

  // The accelerators line up: every label is padded to one width.
  const QFontMetrics fm(VxMenu::MenuFont());
  const QString open = file->Entry(0)->text, save = file->Entry(1)->text;
  ASSERT_TRUE(open.contains("\tCtrl+O"));
  ASSERT_TRUE(save.startsWith("&Save "));
  EXPECT_TRUE(save.endsWith("\tCtrl+S"));
  const int wOpen = fm.horizontalAdvance(open.left(open.indexOf('\t')));
  const int wSave = fm.horizontalAdvance(save.left(save.indexOf('\t')));
  const int widest = std::max({fm.horizontalAdvance("&Open... "), fm.horizontalAdvance("&Save "),
                               fm.horizontalAdvance("&Close "), fm.horizontalAdvance("&Recent ")});
  EXPECT_GE(wOpen, widest);
  EXPECT_GE(wSave, widest);
  EXPECT_LT(wSave - fm.horizontalAdvance(' '), widest);

  // Loading again starts from nothing; the old popups go.
  QPointer<VxMenu> oldFile = file;
  ASSERT_TRUE(m.LoadMenu(400));
  EXPECT_TRUE(oldFile.isNull());
  EXPECT_EQ(m.GetMenuItemCount(), 3);
}

TEST_F(VxMenuTest, AppendAfterLoadKeepsTopLevelPlain) {
  res.Menu(400, MenuBlob(SampleMenu()));
  VxMenu m;
  ASSERT_TRUE(m.LoadMenu(400));
  VxMenu* extra = m.AppendOwnerDrawPopup("&Window");
  ASSERT_EQ(m.GetMenuItemCount(), 4);
  EXPECT_EQ(m.GetMenuString(3, MF_BYPOSITION), "&Window");
  EXPECT_EQ(m.GetMenuState(3, MF_BYPOSITION), MF_POPUP);
  EXPECT_EQ(m.GetSubMenu(3), extra);
}

TEST_F(VxMenuTest, DamagedMenuBlobsAreRefused) {
  const QByteArray good = MenuBlob(SampleMenu());
  res.Menu(400, good);
  VxMenu m;
  ASSERT_TRUE(m.LoadMenu(400));
  QMenu* before = m.GetSubMenu(0);
  // Every cut leaves the menu as it was.
  for (qsizetype n = 0; n < good.size(); ++n) {
    res.Menu(401, good.left(n));
    ASSERT_FALSE(m.LoadMenu(401)) << n;
  }
  EXPECT_EQ(m.GetSubMenu(0), before);
  EXPECT_EQ(m.GetMenuItemCount(), 3);

  // Nesting without end.
  BlobItem deep{0, 1, "leaf", {}};
  for (int i = 0; i < 40; ++i) deep = BlobItem{MF_POPUP, 0, "p", {deep}};
  res.Menu(402, MenuBlob({deep}));
  EXPECT_FALSE(m.LoadMenu(402));
  // An offset past the end, a missing resource, no name.
  QByteArray far = good;
  far[2] = char(0xFF);
  res.Menu(403, far);
  EXPECT_FALSE(m.LoadMenu(403));
  EXPECT_FALSE(m.LoadMenu(404));
  EXPECT_FALSE(m.LoadMenu(QString()));
  EXPECT_EQ(m.GetMenuItemCount(), 3);
}

TEST_F(VxMenuTest, ModestNestingLoads) {
  BlobItem deep{0, 1, "leaf", {}};
  for (int i = 0; i < 6; ++i) deep = BlobItem{MF_POPUP, 0, "p", {deep}};
  res.Menu(405, MenuBlob({deep}));
  VxMenu m;
  ASSERT_TRUE(m.LoadMenu(405));
  int pos = -1;
  EXPECT_NE(m.FindCommandOwner(1, pos), nullptr);
}

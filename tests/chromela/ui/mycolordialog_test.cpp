// The program's colour dialog: its start, and the colour name it takes on
// OK from a window of the program titled with "PANTONE".

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "chromela/ui/mycolordialog.h"
#include "uitest.h"

namespace {

// A window that lists colour names, as a colour finder would: a narrow label
// and a wide one without the name, and the name's edit inside a panel.
struct ColourFinder {
  explicit ColourFinder(const QString& title, int nameWidth = 234) {
    window.setWindowTitle(title);
    window.resize(300, 120);
    auto* narrow = new QLabel(QStringLiteral("PANTONE 100 C"), &window);
    narrow->setGeometry(0, 0, 120, 20);
    auto* wide = new QLabel(QStringLiteral("Coated"), &window);
    wide->setGeometry(0, 30, 234, 20);
    auto* panel = new QWidget(&window);
    panel->setGeometry(0, 60, 300, 40);
    name = new QLineEdit(QStringLiteral("PANTONE 185 C"), panel);
    name->setGeometry(0, 0, nameWidth, 24);
  }
  QWidget window;
  QLineEdit* name = nullptr;
};

// Presses one of the dialog's buttons while the dialog would be shown.
std::function<int(QDialog&)> Press(QDialogButtonBox::StandardButton which) {
  return [which](QDialog& dialog) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    if (!box || !box->button(which)) return -1;
    box->button(which)->click();
    return dialog.result();
  };
}

}  // namespace

TEST(CMyColorDialog, StartsWithItsColourCaptionAndNoName) {
  ScriptedUiServices ui;
  QWidget owner;
  CMyColorDialog dlg(RGB(10, 20, 30), QColorDialog::ShowAlphaChannel, &owner);
  EXPECT_STREQ(dlg.metaObject()->className(), "CMyColorDialog");
  EXPECT_EQ(dlg.windowTitle(), "Tintara-颜色");
  EXPECT_TRUE(dlg.m_strColorName.isEmpty());
  EXPECT_EQ(dlg.GetColor(), RGB(10, 20, 30));
  EXPECT_EQ(dlg.parentWidget(), &owner);
  EXPECT_TRUE(dlg.testOption(QColorDialog::ShowAlphaChannel));
  EXPECT_TRUE(dlg.testOption(QColorDialog::DontUseNativeDialog));

  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.close();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(dlg.m_strColorName.isEmpty());
}

TEST(CMyColorDialog, OkTakesTheNameFromThePantoneWindowAndCancelDoesNot) {
  ScriptedUiServices ui;
  ColourFinder finder(QStringLiteral("PANTONE Color Finder"));
  finder.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&finder.window));

  CMyColorDialog dlg(RGB(1, 2, 3));
  ui.dialogScripts.push_back(Press(QDialogButtonBox::Ok));
  EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
  EXPECT_EQ(ui.dialogTitles.back(), "Tintara-颜色");
  EXPECT_EQ(dlg.m_strColorName, "PANTONE 185 C");
  EXPECT_EQ(dlg.GetColor(), RGB(1, 2, 3));

  finder.name->setText(QStringLiteral("PANTONE 286 C"));
  ui.dialogScripts.push_back(Press(QDialogButtonBox::Cancel));
  EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
  EXPECT_EQ(dlg.m_strColorName, "PANTONE 185 C");

  ui.dialogScripts.push_back(Press(QDialogButtonBox::Ok));
  EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_strColorName, "PANTONE 286 C");
}

TEST(CMyColorDialog, WithoutAPantoneWindowOrItsNameWindowTheNameIsEmpty) {
  struct Case {
    const char* what;
    const char* title;  // nullptr: no finder window
    int nameWidth;
  } cases[] = {
      {"no window titled with it", nullptr, 234},
      {"the title in other case", "Pantone Color Finder", 234},
      {"an untitled window", "", 234},
      {"this dialog's caption", "Tintara-颜色 PANTONE", 234},
      {"no window inside 234 wide with the name", "PANTONE Color Finder", 233},
  };
  for (const Case& c : cases) {
    ScriptedUiServices ui;
    std::unique_ptr<ColourFinder> finder;
    if (c.title) finder = std::make_unique<ColourFinder>(QString::fromUtf8(c.title), c.nameWidth);
    CMyColorDialog dlg;
    dlg.m_strColorName = QStringLiteral("PANTONE 100 C");
    ui.dialogScripts.push_back(Press(QDialogButtonBox::Ok));
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted) << c.what;
    EXPECT_TRUE(dlg.m_strColorName.isEmpty()) << c.what << ": " << dlg.m_strColorName;
  }
}

// The push button's drop-down menu: attaching it, opening it below the
// button and posting the chosen command to the owner.

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "controls/picbutton.h"
#include "controltest.h"
#include "vxmenutest.h"

namespace {

constexpr UINT kMenu = 500, kToolbar = 501, kCut = 201, kCopy = 202, kPaste = 203;

// Records the control messages it gets.
class Owner : public QObject {
 public:
  struct Got {
    UINT message;
    UINT_PTR wParam;
    std::intptr_t lParam;
    bool popupOpen;
  };
  std::vector<Got> got;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == ControlMessage::EventType()) {
      auto* m = static_cast<ControlMessage*>(e);
      got.push_back({m->message, m->wParam, m->lParam, QApplication::activePopupWidget() != nullptr});
      return true;
    }
    return QObject::event(e);
  }
};

class PicButtonMenuTest : public VxMenuTest {
 protected:
  void SetUp() override {
    VxMenuTest::SetUp();
    BlobItem edit{MF_POPUP, 0, "&Edit", {{0, kCut, "Cu&t\tCtrl+X"}, {0, kCopy, "&Copy"}, {0, 0, ""}, {0, kPaste, "&Paste"}}};
    res.Menu(kMenu, MenuBlob({edit}));
    res.Toolbar(kToolbar, ToolbarBlob(16, 15, {kCut, kCopy}));
    res.Bitmap(kToolbar, Bmp24(Strip(16, 15, {qRgb(200, 0, 0), qRgb(0, 200, 0)}, qRgb(192, 192, 192))));
    bar = std::make_unique<QWidget>();
    bar->resize(300, 200);
    button = new CPicButton(bar.get());
    button->setGeometry(20, 30, 40, 24);
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
  }
  void TearDown() override {
    bar.reset();
    VxMenuTest::TearDown();
  }

  // Clicks the button; while the drop-down is open, `inside` runs on it.
  void ClickWith(std::function<void(QMenu*)> inside) {
    QTimer::singleShot(0, [this, inside] {
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(popup, nullptr);
      shownBelow = popup->pos();
      shownPressed = button->IsMenuShown();
      inside(popup);
    });
    button->click();
    QCoreApplication::sendPostedEvents();
  }

  ScriptedServices services;
  std::unique_ptr<QWidget> bar;
  CPicButton* button = nullptr;
  Owner owner;
  QPoint shownBelow;
  bool shownPressed = false;
};

QAction* ActionOf(QMenu* m, UINT command) {
  for (QAction* a : m->actions())
    if (VxMenu::CommandOf(a) == command && !a->isSeparator()) return a;
  return nullptr;
}

}  // namespace

TEST_F(PicButtonMenuTest, AttachResults) {
  EXPECT_EQ(button->AttachMenu(0, &owner), CPicButton::ResultOk);
  EXPECT_FALSE(button->Menu()->HasHandle());
  EXPECT_EQ(button->AttachMenu(999, &owner), CPicButton::ResultInvalidResource);
  EXPECT_FALSE(button->Menu()->HasHandle());
  EXPECT_EQ(button->AttachMenu(kMenu, &owner, true, 998), CPicButton::ResultInvalidResource);
  EXPECT_FALSE(button->Menu()->HasHandle());
  EXPECT_EQ(button->AttachMenu(kMenu, &owner, false), CPicButton::ResultOk);
  EXPECT_TRUE(button->Menu()->HasHandle());
  EXPECT_FALSE(VxMenu::UsesXPDrawing());
  QPointer<QMenu> first = button->Menu()->GetSubMenu(0);
  ASSERT_TRUE(first);
  EXPECT_TRUE(VxMenu::IsOwnedMenu(first));
  // A new menu replaces the old one.
  EXPECT_EQ(button->AttachMenu(kMenu, &owner, true, kToolbar, QSize(16, 15), RGB(192, 192, 192)), CPicButton::ResultOk);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(VxMenu::UsesXPDrawing());
  auto* popup = qobject_cast<VxMenu*>(button->Menu()->GetSubMenu(0));
  ASSERT_NE(popup, nullptr);
  ASSERT_GE(popup->Entry(1)->sharedIndex, 0);
  EXPECT_EQ(PixelAt(VxMenu::SharedImages()->Icon(popup->Entry(1)->sharedIndex), 5, 5), RGB(0, 200, 0));
  EXPECT_EQ(popup->Entry(3)->sharedIndex, -1);
}

TEST_F(PicButtonMenuTest, ChosenCommandIsPostedToTheOwner) {
  ASSERT_EQ(button->AttachMenu(kMenu, &owner), CPicButton::ResultOk);
  ClickWith([](QMenu* popup) {
    popup->setActiveAction(ActionOf(popup, kPaste));
    QTest::keyClick(popup, Qt::Key_Return);
  });
  EXPECT_EQ(shownBelow, button->mapToGlobal(QPoint(0, button->height())));
  EXPECT_TRUE(shownPressed);
  EXPECT_FALSE(button->IsMenuShown());
  ASSERT_EQ(owner.got.size(), 1u);
  EXPECT_EQ(owner.got[0].message, WM_COMMAND);
  EXPECT_EQ(owner.got[0].wParam, kPaste);
}

TEST_F(PicButtonMenuTest, MnemonicChoosesTheItem) {
  ASSERT_EQ(button->AttachMenu(kMenu, &owner), CPicButton::ResultOk);
  ClickWith([](QMenu* popup) { QTest::keyClick(popup, Qt::Key_C); });
  ASSERT_EQ(owner.got.size(), 1u);
  EXPECT_EQ(owner.got[0].wParam, kCopy);
}

TEST_F(PicButtonMenuTest, ClosingChoosesNothing) {
  ASSERT_EQ(button->AttachMenu(kMenu, &owner), CPicButton::ResultOk);
  button->SetColor(CPicButton::ColourBkNormal, RGB(10, 200, 30));
  ClickWith([](QMenu* popup) { QTest::keyClick(popup, Qt::Key_Escape); });
  EXPECT_TRUE(shownPressed);
  EXPECT_TRUE(owner.got.empty());
  EXPECT_FALSE(button->IsMenuShown());
  // Back to the normal look: no pressed edge.
  const QImage img = Render(button);
  EXPECT_EQ(PixelAt(img, 0, 0), RGB(10, 200, 30));
}

TEST_F(PicButtonMenuTest, NotifiedBeforeTheDropDownOpens) {
  ASSERT_EQ(button->AttachMenu(kMenu, &owner), CPicButton::ResultOk);
  Owner told;
  button->SetMenuNotify(&told, 5000, 77);
  ClickWith([](QMenu* popup) { popup->close(); });
  ASSERT_EQ(told.got.size(), 1u);
  EXPECT_EQ(told.got[0].message, 5000u);
  EXPECT_EQ(told.got[0].wParam, VxMenu::MenuHandle(button->Menu()->GetSubMenu(0)));
  EXPECT_EQ(told.got[0].lParam, 77);
  EXPECT_FALSE(told.got[0].popupOpen);
  EXPECT_TRUE(owner.got.empty());
}

TEST_F(PicButtonMenuTest, WithoutMenuAClickOpensNothing) {
  ASSERT_EQ(button->AttachMenu(kMenu, &owner), CPicButton::ResultOk);
  ASSERT_EQ(button->AttachMenu(0, &owner), CPicButton::ResultOk);
  bool opened = false;
  QTimer::singleShot(0, [&opened] { opened = QApplication::activePopupWidget() != nullptr; });
  button->click();
  QTest::qWait(20);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(owner.got.empty());
}

// The menus, toolbars and accelerators the frame builds, checked against the
// program's command vocabulary.

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <map>
#include <vector>

#include "chromela/ui/commandids.h"
#include "chromela/ui/commandtable.h"
#include "uitest.h"

namespace {

struct Expected {
  int id;
  const char* menuPath;  // titles joined by " > "; "" on the menu bar; nullptr without a menu item
  const char* text;
  QStringList keys;
  const char* bar;  // "main", "edit" or ""
  const char* status;
};

const std::vector<Expected>& ExpectedCommands() {
  static const std::vector<Expected> rows = {
      {57601, "文件(&F)", "打开工程...", {"Ctrl+O"}, "", "打开现有文档"},
      {57603, "文件(&F)", "保存工程", {"Ctrl+S"}, "", "保存活动文档"},
      {57604, "文件(&F)", "工程另存为", {}, "", "用新名称保存活动文档"},
      {32792, "文件(&F)", "导入图像", {}, "main", "导入图片用以制作数字油画图纸"},
      {32789, "文件(&F)", "输出设置", {}, "", "输出图片的设置"},
      {32793, "文件(&F) > 导出", "数字油画效果图", {}, "", "导出数字油画效果图"},
      {32795, "文件(&F) > 导出", "数字油画图纸", {}, "main", "导出数字油画图纸"},
      {32865, "文件(&F) > 导出", "色彩及使用比例", {}, "", "色彩和使用比例输出"},
      {57665, "文件(&F)", "退出(&X)", {}, "", "退出应用程序；提示保存文档"},
      {57643, "编辑(&E)", "撤消(&U)\tCtrl+Z", {"Ctrl+Z", "Alt+Backspace"}, "", "撤消上一操作"},
      {57644, "编辑(&E)", "重做(&R)\tCtrl+Y", {}, "", "恢复上次撤消的操作"},
      {32854, "编辑(&E)", "增强亮度", {}, "edit", "增强图像亮度"},
      {32856, "编辑(&E)", "降低亮度", {}, "edit", "减低亮度"},
      {32853, "编辑(&E)", "增加对比度", {}, "edit", "增加图像的对比度"},
      {32859, "编辑(&E)", "减小对比度", {}, "edit", "减小图像对比度"},
      {32837, "编辑(&E)", "左转", {}, "edit", "图像向左旋转90度"},
      {32860, "编辑(&E)", "右转", {}, "edit", "图像向右旋转90度"},
      {32844, "编辑(&E)", "图像缩放", {}, "edit", "改变原始图像的尺寸"},
      {59392, "视图(&V)", "工具栏(&T)", {}, "", "显示或隐藏工具栏"},
      {32863, "视图(&V)", "图像编辑栏", {}, "", "显示图像编辑工具栏"},
      {59393, "视图(&V)", "状态栏(&S)", {}, "", "显示或隐藏状态栏"},
      {32824, "视图(&V) > 工具", "笔刷", {}, "main", "绘图笔工具"},
      {32825, "视图(&V) > 工具", "油漆桶", {}, "main", "油漆桶"},
      {32831, "视图(&V) > 工具", "多边形", {}, "main", "多变形绘制工具"},
      {32869, "视图(&V) > 工具", "标号器", {}, "main", "手工添加标号"},
      {32826, "视图(&V) > 工具", "拾色器", {}, "main", "拾色器"},
      {32777, "视图(&V)", "原始图像", {}, "main", "处理前图像"},
      {32785, "视图(&V) > 处理图像", "数字油画效果图", {}, "main", "数字油画的绘制结果"},
      {32786, "视图(&V) > 处理图像", "数字油画图纸", {}, "main", "数字油画图纸"},
      {32820, "视图(&V)", "放大\t+", {"Shift+=", "Shift++"}, "main", "放大图像"},
      {32821, "视图(&V)", "缩小\t-", {"-"}, "main", "缩小图像"},
      {32827, "视图(&V)", "1:1显示", {}, "main", "显示原来大小"},
      {32814, "图像处理 > 1.预处理", "平滑", {}, "", "平滑原始图像"},
      {32815, "图像处理 > 1.预处理", "锐化", {}, "", "锐化原始图像"},
      {32816, "图像处理 > 1.预处理", "模糊", {}, "", "模糊原始图像"},
      {32781, "图像处理", "2.色块区分", {}, "", "区分颜色"},
      {32817, "图像处理", "3.自定义颜色", {}, "", "自定义画面的颜色"},
      {32819, "图像处理", "4.生成图纸", {}, "", "生成数字油画的图纸和最终的效果图"},
      {32872, "图像处理", "选项", {}, "", "通用的设置"},
      {57664, "帮助(&H)", "关于 Tintara2.12(&A)...", {}, "", "显示程序信息、版本号和版权"},
      {32875, "", "访问合作论坛", {}, "", ""},
      {57600, nullptr, nullptr, {"Ctrl+N"}, "", ""},
      {57607, nullptr, nullptr, {"Ctrl+P"}, "", ""},
      {57608, nullptr, nullptr, {}, "", ""},
      {57609, nullptr, nullptr, {}, "", ""},
      {57606, nullptr, nullptr, {}, "", ""},
      {32780, nullptr, nullptr, {}, "", "检测图像的边缘"},
      {32798, nullptr, nullptr, {}, "", "从图片中减色"},
      {32829, nullptr, nullptr, {}, "", "调色板"},
      {32847, nullptr, nullptr, {}, "", "改变画布尺寸"},
  };
  return rows;
}

// Where every action sits in the menus: its menu path, "" on the bar itself.
void CollectMenuPaths(const QList<QAction*>& actions, const QString& path, std::map<QAction*, QString>& out) {
  for (QAction* a : actions) {
    if (QMenu* sub = a->menu()) {
      const QString subPath = path.isEmpty() ? sub->title() : path + " > " + sub->title();
      CollectMenuPaths(sub->actions(), subPath, out);
    } else if (!a->isSeparator()) {
      out[a] = path;
    }
  }
}

// A menu's items: command ids, "-" for separators and "[title]" for submenus.
QStringList MenuItems(const QMenu* menu) {
  QStringList items;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator())
      items << "-";
    else if (a->menu())
      items << "[" + a->menu()->title() + "]";
    else
      items << QString::number(a->data().toInt());
  }
  return items;
}

QStringList ToolBarItems(const QToolBar* bar) {
  QStringList items;
  for (QAction* a : bar->actions()) items << (a->isSeparator() ? QStringLiteral("|") : QString::number(a->data().toInt()));
  return items;
}

QMenu* TopMenu(QMainWindow& frame, const QString& title) {
  for (QAction* a : frame.menuBar()->actions())
    if (a->menu() && a->menu()->title() == title) return a->menu();
  return nullptr;
}

QMenu* SubMenu(QMenu* menu, const QString& title) {
  for (QAction* a : menu->actions())
    if (a->menu() && a->menu()->title() == title) return a->menu();
  return nullptr;
}

class CommandTableTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
  }
};

TEST_F(CommandTableTest, EveryCommandHasItsMenuPlaceTextKeysBarAndPrompt) {
  std::map<QAction*, QString> paths;
  CollectMenuPaths(Frame().menuBar()->actions(), QString(), paths);
  std::map<int, QList<QKeySequence>> accelerators;
  for (QAction* a : Frame().AcceleratorActions()) accelerators[a->data().toInt()] = a->shortcuts();
  const std::map<int, const char*> barOf = [&] {
    std::map<int, const char*> m;
    for (QAction* a : Frame().GetToolBar()->actions()) m[a->data().toInt()] = "main";
    for (QAction* a : Frame().GetImageEditBar()->actions()) m[a->data().toInt()] = "edit";
    return m;
  }();

  for (const Expected& e : ExpectedCommands()) {
    SCOPED_TRACE(e.id);
    const CommandInfo* info = FindCommand(e.id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(CommandStatusText(*info), QString::fromUtf8(e.status));

    QAction* action = Action(e.id);
    if (e.menuPath) {
      ASSERT_NE(action, nullptr);
      ASSERT_TRUE(paths.count(action));
      EXPECT_EQ(paths[action], QString::fromUtf8(e.menuPath));
      EXPECT_STREQ(info->text, e.text);
      // The undo item's text is the update handler's (the undo position in it).
      if (e.id != ID_EDIT_UNDO) {
        EXPECT_EQ(action->text(), QString::fromUtf8(e.text));
      }
      EXPECT_EQ(action->statusTip(), QString::fromUtf8(e.status));
      // The menus never add the key text themselves: only the texts above show keys.
      EXPECT_TRUE(action->shortcuts().isEmpty());
    } else {
      EXPECT_EQ(action, nullptr);
    }

    QStringList keys;
    if (accelerators.count(e.id))
      for (const QKeySequence& k : accelerators[e.id]) keys << k.toString(QKeySequence::PortableText);
    EXPECT_EQ(keys, e.keys);

    const auto bar = barOf.find(e.id);
    EXPECT_STREQ(bar == barOf.end() ? "" : bar->second, e.bar);
  }
  size_t commands = 0;
  for (const CommandInfo& c : CommandTable()) commands += c.id != 0;
  EXPECT_EQ(commands, ExpectedCommands().size());
}

TEST_F(CommandTableTest, MenusHoldTheirItemsAndSeparatorsInOrder) {
  QStringList tops;
  for (QAction* a : Frame().menuBar()->actions()) tops << (a->menu() ? a->menu()->title() : a->text());
  EXPECT_EQ(tops, QStringList({"文件(&F)", "编辑(&E)", "视图(&V)", "图像处理", "帮助(&H)", "访问合作论坛"}));

  QMenu* file = TopMenu(Frame(), "文件(&F)");
  EXPECT_EQ(MenuItems(file), QStringList({"57601", "57603", "57604", "-", "32792", "-", "32789", "[导出]", "-", "57665"}));
  EXPECT_EQ(MenuItems(SubMenu(file, "导出")), QStringList({"32793", "32795", "32865"}));
  EXPECT_EQ(MenuItems(TopMenu(Frame(), "编辑(&E)")),
            QStringList({"57643", "57644", "-", "32854", "32856", "32853", "32859", "-", "32837", "32860", "-", "32844"}));
  QMenu* view = TopMenu(Frame(), "视图(&V)");
  EXPECT_EQ(MenuItems(view),
            QStringList({"59392", "32863", "59393", "[工具]", "-", "32777", "[处理图像]", "-", "32820", "32821", "32827"}));
  EXPECT_EQ(MenuItems(SubMenu(view, "工具")), QStringList({"32824", "32825", "32831", "32869", "32826"}));
  EXPECT_EQ(MenuItems(SubMenu(view, "处理图像")), QStringList({"32785", "32786"}));
  QMenu* image = TopMenu(Frame(), "图像处理");
  EXPECT_EQ(MenuItems(image), QStringList({"[1.预处理]", "32781", "32817", "32819", "-", "32872"}));
  EXPECT_EQ(MenuItems(SubMenu(image, "1.预处理")), QStringList({"32814", "32815", "32816"}));
  EXPECT_EQ(MenuItems(TopMenu(Frame(), "帮助(&H)")), QStringList({"57664"}));
}

TEST_F(CommandTableTest, ToolbarsHoldTheirButtonsInOrder) {
  EXPECT_EQ(ToolBarItems(Frame().GetToolBar()),
            QStringList({"32792", "32795", "|", "32820", "32821", "32827", "|", "32824", "32825", "32831", "32869",
                         "32826", "|", "32777", "32786", "32785"}));
  EXPECT_EQ(ToolBarItems(Frame().GetImageEditBar()),
            QStringList({"32854", "32856", "32853", "32859", "|", "32837", "32860", "|", "32844"}));
  for (QToolBar* bar : {Frame().GetToolBar(), Frame().GetImageEditBar()}) {
    EXPECT_EQ(bar->iconSize(), QSize(16, 15));
    for (QAction* a : bar->actions()) {
      if (a->isSeparator()) continue;
      SCOPED_TRACE(a->data().toInt());
      EXPECT_FALSE(a->icon().isNull());
      EXPECT_FALSE(a->icon().pixmap(16, 15).isNull());
    }
  }
  // Both toolbars share the top row.
  EXPECT_EQ(Frame().toolBarArea(Frame().GetToolBar()), Qt::TopToolBarArea);
  EXPECT_EQ(Frame().toolBarArea(Frame().GetImageEditBar()), Qt::TopToolBarArea);
  EXPECT_FALSE(Frame().toolBarBreak(Frame().GetImageEditBar()));
}

TEST(CommandTextTest, TooltipsComeFromThePromptOrTheMenuText) {
  struct Case {
    int id;
    const char* tip;
  } cases[] = {
      {ID_FILE_OPEN, "打开"},        // text after the prompt's newline
      {ID_APP_ABOUT, "关于"},
      {ID_ZOOM_IN, "放大"},          // no newline: the menu text without its key text
      {ID_IMPORT_IMAGE, "导入图像"},
      {ID_APP_EXIT, "退出"},
      {ID_VISIT_FORUM, "访问合作论坛"},
      {ID_EDGE_DETECT, "检测图像的边缘"},  // no menu text: the status text
  };
  for (const Case& c : cases) EXPECT_EQ(CommandToolTip(*FindCommand(c.id)), QString::fromUtf8(c.tip)) << c.id;
  EXPECT_EQ(PlainMenuText("撤消(&U)(3)\tCtrl+Z"), "撤消(3)");
  EXPECT_EQ(PlainMenuText("关于 Tintara2.12(&A)..."), "关于 Tintara2.12");
  EXPECT_EQ(PlainMenuText("A&&B &C"), "A&B C");
}

}  // namespace

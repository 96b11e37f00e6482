#include "chromela/ui/commandtable.h"

#include <QRegularExpression>
#include <array>

#include "chromela/ui/commandids.h"

namespace {

constexpr const char* kFile = "文件(&F)";
constexpr const char* kExport = "文件(&F)/导出";
constexpr const char* kEdit = "编辑(&E)";
constexpr const char* kView = "视图(&V)";
constexpr const char* kTools = "视图(&V)/工具";
constexpr const char* kProcessed = "视图(&V)/处理图像";
constexpr const char* kImage = "图像处理";
constexpr const char* kPre = "图像处理/1.预处理";
constexpr const char* kHelp = "帮助(&H)";

constexpr CommandBar N = CommandBar::None;
constexpr CommandBar M = CommandBar::Main;
constexpr CommandBar E = CommandBar::ImageEdit;

#define SEP(menu) {0, nullptr, menu, nullptr, {}, N, -1, nullptr}

const CommandInfo kCommands[] = {
    {ID_FILE_OPEN, "ID_FILE_OPEN", kFile, "打开工程...", {"Ctrl+O"}, N, -1, "打开现有文档\n打开"},
    {ID_FILE_SAVE, "ID_FILE_SAVE", kFile, "保存工程", {"Ctrl+S"}, N, -1, "保存活动文档\n保存"},
    {ID_FILE_SAVE_AS, "ID_FILE_SAVE_AS", kFile, "工程另存为", {}, N, -1, "用新名称保存活动文档\n另存为"},
    SEP(kFile),
    {ID_IMPORT_IMAGE, "ID_IMPORT_IMAGE", kFile, "导入图像", {}, M, 0, "导入图片用以制作数字油画图纸"},
    SEP(kFile),
    {ID_OUTPUT_SETTINGS, "ID_OUTPUT_SETTINGS", kFile, "输出设置", {}, N, -1, "输出图片的设置"},
    {ID_EXPORT_EFFECT, "ID_EXPORT_EFFECT", kExport, "数字油画效果图", {}, N, -1, "导出数字油画效果图"},
    {ID_EXPORT_DRAWING, "ID_EXPORT_DRAWING", kExport, "数字油画图纸", {}, M, 1, "导出数字油画图纸"},
    {ID_EXPORT_COLOUR_REPORT, "ID_EXPORT_COLOUR_REPORT", kExport, "色彩及使用比例", {}, N, -1, "色彩和使用比例输出"},
    SEP(kFile),
    {ID_APP_EXIT, "ID_APP_EXIT", kFile, "退出(&X)", {}, N, -1, "退出应用程序；提示保存文档\n退出"},

    {ID_EDIT_UNDO, "ID_EDIT_UNDO", kEdit, "撤消(&U)\tCtrl+Z", {"Ctrl+Z", "Alt+Backspace"}, N, -1,
     "撤消上一操作\n撤消"},
    // The menu names Ctrl+Y, but no accelerator carries it.
    {ID_EDIT_REDO, "ID_EDIT_REDO", kEdit, "重做(&R)\tCtrl+Y", {}, N, -1, "恢复上次撤消的操作\n重做"},
    SEP(kEdit),
    {ID_BRIGHTNESS_UP, "ID_BRIGHTNESS_UP", kEdit, "增强亮度", {}, E, 0, "增强图像亮度"},
    {ID_BRIGHTNESS_DOWN, "ID_BRIGHTNESS_DOWN", kEdit, "降低亮度", {}, E, 1, "减低亮度"},
    {ID_CONTRAST_UP, "ID_CONTRAST_UP", kEdit, "增加对比度", {}, E, 2, "增加图像的对比度"},
    {ID_CONTRAST_DOWN, "ID_CONTRAST_DOWN", kEdit, "减小对比度", {}, E, 3, "减小图像对比度"},
    SEP(kEdit),
    {ID_ROTATE_LEFT, "ID_ROTATE_LEFT", kEdit, "左转", {}, E, 5, "图像向左旋转90度"},
    {ID_ROTATE_RIGHT, "ID_ROTATE_RIGHT", kEdit, "右转", {}, E, 6, "图像向右旋转90度"},
    SEP(kEdit),
    {ID_RESIZE_IMAGE, "ID_RESIZE_IMAGE", kEdit, "图像缩放", {}, E, 8, "改变原始图像的尺寸"},

    {ID_VIEW_TOOLBAR, "ID_VIEW_TOOLBAR", kView, "工具栏(&T)", {}, N, -1, "显示或隐藏工具栏\n切换工具栏"},
    {ID_VIEW_IMAGE_EDIT_BAR, "ID_VIEW_IMAGE_EDIT_BAR", kView, "图像编辑栏", {}, N, -1, "显示图像编辑工具栏"},
    {ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR", kView, "状态栏(&S)", {}, N, -1, "显示或隐藏状态栏\n切换状态栏"},
    {ID_TOOL_BRUSH, "ID_TOOL_BRUSH", kTools, "笔刷", {}, M, 7, "绘图笔工具"},
    {ID_TOOL_BUCKET, "ID_TOOL_BUCKET", kTools, "油漆桶", {}, M, 8, "油漆桶"},
    {ID_TOOL_POLYGON, "ID_TOOL_POLYGON", kTools, "多边形", {}, M, 9, "多变形绘制工具"},
    {ID_TOOL_LABEL, "ID_TOOL_LABEL", kTools, "标号器", {}, M, 10, "手工添加标号"},
    {ID_TOOL_PICKER, "ID_TOOL_PICKER", kTools, "拾色器", {}, M, 11, "拾色器"},
    SEP(kView),
    {ID_VIEW_ORIGINAL, "ID_VIEW_ORIGINAL", kView, "原始图像", {}, M, 13, "处理前图像"},
    {ID_VIEW_EFFECT, "ID_VIEW_EFFECT", kProcessed, "数字油画效果图", {}, M, 15, "数字油画的绘制结果"},
    {ID_VIEW_DRAWING, "ID_VIEW_DRAWING", kProcessed, "数字油画图纸", {}, M, 14, "数字油画图纸"},
    SEP(kView),
    // Shift with the plus-equals key; keyboard maps report it as '=' or '+'.
    {ID_ZOOM_IN, "ID_ZOOM_IN", kView, "放大\t+", {"Shift+=", "Shift++"}, M, 3, "放大图像"},
    {ID_ZOOM_OUT, "ID_ZOOM_OUT", kView, "缩小\t-", {"-"}, M, 4, "缩小图像"},
    {ID_ZOOM_ACTUAL, "ID_ZOOM_ACTUAL", kView, "1:1显示", {}, M, 5, "显示原来大小"},

    {ID_SMOOTH, "ID_SMOOTH", kPre, "平滑", {}, N, -1, "平滑原始图像"},
    {ID_SHARPEN, "ID_SHARPEN", kPre, "锐化", {}, N, -1, "锐化原始图像"},
    {ID_BLUR, "ID_BLUR", kPre, "模糊", {}, N, -1, "模糊原始图像"},
    {ID_COLOUR_SEPARATE, "ID_COLOUR_SEPARATE", kImage, "2.色块区分", {}, N, -1, "区分颜色"},
    {ID_CUSTOM_COLOURS, "ID_CUSTOM_COLOURS", kImage, "3.自定义颜色", {}, N, -1, "自定义画面的颜色"},
    {ID_GENERATE_DRAWING, "ID_GENERATE_DRAWING", kImage, "4.生成图纸", {}, N, -1,
     "生成数字油画的图纸和最终的效果图"},
    SEP(kImage),
    {ID_OPTIONS, "ID_OPTIONS", kImage, "选项", {}, N, -1, "通用的设置"},

    {ID_APP_ABOUT, "ID_APP_ABOUT", kHelp, "关于 Tintara2.12(&A)...", {}, N, -1, "显示程序信息、版本号和版权\n关于"},
    {ID_VISIT_FORUM, "ID_VISIT_FORUM", "", "访问合作论坛", {}, N, -1, nullptr},

    // Without a menu item.
    {ID_FILE_NEW, "ID_FILE_NEW", nullptr, nullptr, {"Ctrl+N"}, N, -1, nullptr},
    {ID_FILE_PRINT, "ID_FILE_PRINT", nullptr, nullptr, {"Ctrl+P"}, N, -1, nullptr},
    {ID_FILE_PRINT_DIRECT, "ID_FILE_PRINT_DIRECT", nullptr, nullptr, {}, N, -1, nullptr},
    {ID_FILE_PRINT_PREVIEW, "ID_FILE_PRINT_PREVIEW", nullptr, nullptr, {}, N, -1, nullptr},
    {ID_FILE_PRINT_SETUP, "ID_FILE_PRINT_SETUP", nullptr, nullptr, {}, N, -1, nullptr},
    {ID_EDGE_DETECT, "ID_EDGE_DETECT", nullptr, nullptr, {}, N, -1, "检测图像的边缘"},
    {ID_DECREASE_BPP, "ID_DECREASE_BPP", nullptr, nullptr, {}, N, -1, "从图片中减色"},
    {ID_PALETTE_WINDOW, "ID_PALETTE_WINDOW", nullptr, nullptr, {}, N, -1, "调色板"},
    {ID_CANVAS_SIZE, "ID_CANVAS_SIZE", nullptr, nullptr, {}, N, -1, "改变画布尺寸"},
    // Copy (Ctrl+C, Ctrl+Insert), cut (Ctrl+X, Shift+Delete), paste (Ctrl+V,
    // Shift+Insert) and the pane keys F6 and Shift+F6 have no handler anywhere,
    // so they get no accelerator: those keys do nothing.
};

#undef SEP

constexpr std::array<const char*, 5> kTopLevel = {kFile, kEdit, kView, kImage, kHelp};

}  // namespace

std::span<const CommandInfo> CommandTable() { return kCommands; }

const CommandInfo* FindCommand(int id) {
  if (id == 0) return nullptr;
  for (const CommandInfo& c : kCommands)
    if (c.id == id) return &c;
  return nullptr;
}

std::span<const char* const> TopLevelMenus() { return kTopLevel; }

QString CommandStatusText(const CommandInfo& c) {
  if (!c.prompt) return {};
  const QString p = QString::fromUtf8(c.prompt);
  return p.section(u'\n', 0, 0);
}

QString PlainMenuText(const QString& text) {
  QString t = text.section(u'\t', 0, 0);
  static const QRegularExpression cjkMnemonic(QStringLiteral("\\(&.\\)"));
  t.remove(cjkMnemonic);
  t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  t.remove(u'&');
  t.replace(u'\x01', u'&');
  if (t.endsWith(QStringLiteral("..."))) t.chop(3);
  return t;
}

QString CommandToolTip(const CommandInfo& c) {
  if (c.prompt) {
    const QString p = QString::fromUtf8(c.prompt);
    const qsizetype nl = p.indexOf(u'\n');
    if (nl >= 0) return p.mid(nl + 1);
  }
  if (c.text) return PlainMenuText(QString::fromUtf8(c.text));
  return CommandStatusText(c);
}

QString CommandIconPath(int id) { return QStringLiteral(":/toolbar/%1.svg").arg(id); }

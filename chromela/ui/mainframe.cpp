#include "chromela/ui/mainframe.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <algorithm>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/chromelaapp.h"
#include "chromela/ui/chromelaview.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/commandtable.h"
#include "chromela/ui/statusbar.h"
#include "chromela/ui/viewtools.h"

namespace {

// Tools that have a template of the tool property bar.
struct ToolTemplate {
  int tool;
  int templateId;
};
constexpr ToolTemplate kToolTemplates[] = {
    {ID_TOOL_BRUSH, IDD_TOOL_BRUSH},
    {ID_TOOL_BUCKET, IDD_TOOL_BUCKET},
    {ID_TOOL_POLYGON, IDD_TOOL_POLYGON},
};

}  // namespace

CMainFrame::CMainFrame(CChromelaApp& app) : m_app(app), m_router([this] { return Route(); }) {
  setObjectName(QStringLiteral("mainframe"));
  m_pView = new CChromelaView(this);
  setCentralWidget(m_pView);
  new CViewTools(*m_pView);  // the painting tools, owned by the view
}

CMainFrame::~CMainFrame() { m_wndToolPropertyBar.DestroyWindow(); }

std::vector<const CommandTarget*> CMainFrame::Route() const {
  std::vector<const CommandTarget*> route;
  if (m_pView) route.push_back(&m_pView->Commands());
  route.push_back(&m_app.DocCommands().Target());
  route.push_back(&m_commands);
  route.push_back(&m_app.Commands());
  return route;
}

bool CMainFrame::OnCreate() {
  BuildMenus();
  m_pToolBar = BuildToolBar(static_cast<int>(CommandBar::Main), QStringLiteral("toolbar128"),
                            QStringLiteral("工具栏"));
  m_pImageEditBar = BuildToolBar(static_cast<int>(CommandBar::ImageEdit), QStringLiteral("toolbar134"),
                                 QStringLiteral("图像编辑栏"));
  if (!m_pToolBar || !m_pImageEditBar) {
    qDebug("未能创建工具栏");
    return false;
  }
  // Both bands share the top row of the frame.
  addToolBar(Qt::TopToolBarArea, m_pToolBar);
  addToolBar(Qt::TopToolBarArea, m_pImageEditBar);
  // The image-edit bar shows no prompts in the status bar while hovered.
  m_pImageEditBar->installEventFilter(this);

  m_pStatusBar = new CStatusBar(this);
  setStatusBar(m_pStatusBar);

  BuildAccelerators();
  RegisterFrameCommands();
  UpdateCommandUI();
  return true;
}

QAction* CMainFrame::MakeAction(int id) {
  if (QAction* a = CommandAction(id)) return a;
  const CommandInfo* info = FindCommand(id);
  auto* action = new QAction(this);
  action->setObjectName(QStringLiteral("command%1").arg(id));
  action->setData(id);
  if (info->text) action->setText(QString::fromUtf8(info->text));
  action->setStatusTip(CommandStatusText(*info));
  action->setToolTip(CommandToolTip(*info));
  if (info->bar != CommandBar::None) {
    action->setIcon(QIcon(CommandIconPath(id)));
    action->setIconVisibleInMenu(false);
  }
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  m_actions[id] = action;
  return action;
}

QMenu* CMainFrame::MenuFor(const QString& path) {
  if (auto it = m_menus.find(path); it != m_menus.end()) return it->second;
  const qsizetype slash = path.lastIndexOf(u'/');
  QMenu* menu = nullptr;
  if (slash < 0) {
    menu = menuBar()->addMenu(path);
  } else {
    QMenu* parent = MenuFor(path.left(slash));
    menu = parent->addMenu(path.mid(slash + 1));
  }
  menu->setObjectName(QStringLiteral("menu:%1").arg(path));
  // The update pass runs before a menu shows.
  connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
  m_menus[path] = menu;
  return menu;
}

void CMainFrame::BuildMenus() {
  for (const char* top : TopLevelMenus()) MenuFor(QString::fromUtf8(top));
  for (const CommandInfo& c : CommandTable()) {
    if (!c.menu) continue;
    const QString path = QString::fromUtf8(c.menu);
    if (c.id == 0) {
      MenuFor(path)->addSeparator();
    } else if (path.isEmpty()) {
      menuBar()->addAction(MakeAction(c.id));
    } else {
      MenuFor(path)->addAction(MakeAction(c.id));
    }
  }
}

QToolBar* CMainFrame::BuildToolBar(int barKind, const QString& objectName, const QString& title) {
  std::vector<const CommandInfo*> buttons;
  for (const CommandInfo& c : CommandTable())
    if (c.id != 0 && static_cast<int>(c.bar) == barKind) buttons.push_back(&c);
  if (buttons.empty()) return nullptr;
  std::sort(buttons.begin(), buttons.end(),
            [](const CommandInfo* a, const CommandInfo* b) { return a->slot < b->slot; });

  auto* bar = new QToolBar(title, this);
  bar->setObjectName(objectName);
  bar->setIconSize(QSize(16, 15));
  bar->setAllowedAreas(Qt::TopToolBarArea);
  bar->setFloatable(false);
  int next = 0;
  for (const CommandInfo* c : buttons) {
    if (c->slot > next) bar->addSeparator();
    bar->addAction(MakeAction(c->id));
    next = c->slot + 1;
  }
  return bar;
}

void CMainFrame::BuildAccelerators() {
  for (const CommandInfo& c : CommandTable()) {
    if (c.id == 0 || !c.keys[0]) continue;
    QList<QKeySequence> keys;
    for (const char* k : c.keys)
      if (k) keys << QKeySequence::fromString(QString::fromUtf8(k), QKeySequence::PortableText);
    auto* accel = new QAction(this);
    accel->setObjectName(QStringLiteral("accelerator%1").arg(c.id));
    accel->setData(c.id);
    accel->setShortcuts(keys);
    accel->setShortcutContext(Qt::WindowShortcut);
    const int id = c.id;
    connect(accel, &QAction::triggered, this, [this, id] { OnCommand(id); });
    addAction(accel);
    m_accelerators.push_back(accel);
  }
}

void CMainFrame::RegisterFrameCommands() {
  m_commands.OnCommand(ID_VIEW_TOOLBAR, [this] { ToggleBar(m_pToolBar); });
  m_commands.OnUpdate(ID_VIEW_TOOLBAR, [this](CCmdUI& ui) { OnUpdateBar(ui, m_pToolBar); });
  m_commands.OnCommand(ID_VIEW_IMAGE_EDIT_BAR, [this] { ToggleBar(m_pImageEditBar); });
  m_commands.OnUpdate(ID_VIEW_IMAGE_EDIT_BAR, [this](CCmdUI& ui) { OnUpdateBar(ui, m_pImageEditBar); });
  m_commands.OnCommand(ID_VIEW_STATUS_BAR, [this] { ToggleBar(m_pStatusBar); });
  m_commands.OnUpdate(ID_VIEW_STATUS_BAR, [this](CCmdUI& ui) { OnUpdateBar(ui, m_pStatusBar); });
}

void CMainFrame::ToggleBar(QWidget* bar) { bar->setVisible(bar->isHidden()); }

void CMainFrame::OnUpdateBar(CCmdUI& ui, const QWidget* bar) const { ui.SetCheck(!bar->isHidden()); }

QAction* CMainFrame::CommandAction(int id) const {
  const auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

bool CMainFrame::OnCommand(int id) {
  const bool ran = m_router.Execute(id);
  UpdateCommandUI();
  return ran;
}

void CMainFrame::UpdateCommandUI() {
  for (const auto& [id, action] : m_actions) {
    const CCmdUI ui = m_router.QueryState(id);
    action->setEnabled(ui.enabled);
    if (ui.checked) {
      action->setCheckable(true);
      action->setChecked(*ui.checked);
    } else if (action->isCheckable()) {
      // Qt toggled it on the click; the command did not ask for a check.
      action->setChecked(false);
    }
    if (ui.text) action->setText(QString::fromStdString(*ui.text));
  }
  // A refusal's text lasts only as long as the operation that caused it.
  const CChromelaDoc* doc = m_app.GetDocument();
  if (m_pStatusBar && !(doc && doc->IsBusy())) m_pStatusBar->EndBusyText();
}

void CMainFrame::ShowToolPropertyBar(int toolId, bool show) {
  int templateId = 0;
  for (const ToolTemplate& t : kToolTemplates) {
    if (toolId != t.tool) continue;
    m_wndToolPropertyBar.DestroyWindow();
    templateId = t.templateId;
  }
  if (show && templateId != 0) {
    m_wndToolPropertyBar.SetTemplateId(templateId);
    m_wndToolPropertyBar.Create(this);
  }
}

void CMainFrame::GetToolProperty(int toolId, ToolProperty& property) const {
  property = ToolProperty{};
  switch (toolId) {
    case ID_TOOL_BRUSH:
      property.toolId = toolId;
      m_wndToolPropertyBar.GetBrushProperty(property.brushWidth, property.brushColour);
      break;
    case ID_TOOL_BUCKET:
      property.toolId = toolId;
      m_wndToolPropertyBar.GetBucketProperty(property.bucketColour, property.bucketTolerance);
      break;
    case ID_TOOL_POLYGON:
      property.toolId = toolId;
      m_wndToolPropertyBar.GetPolygonProperty(property.polygonColour);
      break;
    default: break;
  }
}

void CMainFrame::SetToolColour(COLORREF colour) { m_wndToolPropertyBar.SetColour(colour); }

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!m_app.DocCommands().SaveModified()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void CMainFrame::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  activateWindow();
  for (const QString& file : files) m_app.OpenDocumentFile(file);
}

QMenu* CMainFrame::createPopupMenu() { return nullptr; }

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pImageEditBar && event->type() == QEvent::StatusTip) return true;
  return QMainWindow::eventFilter(watched, event);
}

#pragma once
// The main window: menus, the main and image-edit toolbars, the status bar,
// the tool property bar at the bottom and the view in the middle. It owns the
// command router (view, document, frame, application; the tool property
// bar's controls are connected to it directly) and runs the update pass that
// sets every command's enabled state, check mark and text.

#include <QMainWindow>
#include <map>
#include <vector>

#include "chromela/ui/commandrouter.h"
#include "chromela/ui/toolpropertysetbar.h"

class CChromelaApp;
class CChromelaView;
class CStatusBar;
class QAction;
class QMenu;
class QToolBar;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(CChromelaApp& app);
  ~CMainFrame() override;

  // Builds the bars, menus and shortcuts; false when a bar cannot be made.
  bool OnCreate();

  CStatusBar* GetStatusBar() const { return m_pStatusBar; }
  CChromelaView* GetActiveView() const { return m_pView; }
  QToolBar* GetToolBar() const { return m_pToolBar; }
  QToolBar* GetImageEditBar() const { return m_pImageEditBar; }
  CToolPropertySetBar& GetToolPropertyBar() { return m_wndToolPropertyBar; }

  // Removes the tool property bar and, when show is set, makes it anew for
  // the tool (brush, bucket or polygon).
  void ShowToolPropertyBar(int toolId, bool show);
  // All fields 0, then those of the tool when the bar shows its template.
  void GetToolProperty(int toolId, ToolProperty& property) const;
  void SetToolColour(COLORREF colour);

  const CommandRouter& Router() const { return m_router; }
  // Runs a command as a menu, toolbar button or accelerator does: refused
  // while disabled; the update pass follows. True when a handler ran.
  bool OnCommand(int id);
  void UpdateCommandUI();

  // The menu and toolbar action of a command, or nullptr.
  QAction* CommandAction(int id) const;
  // The shortcut actions of the accelerator table.
  const std::vector<QAction*>& AcceleratorActions() const { return m_accelerators; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  QMenu* createPopupMenu() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<const CommandTarget*> Route() const;
  QAction* MakeAction(int id);
  QMenu* MenuFor(const QString& path);
  void BuildMenus();
  QToolBar* BuildToolBar(int barKind, const QString& objectName, const QString& title);
  void BuildAccelerators();
  void RegisterFrameCommands();
  void ToggleBar(QWidget* bar);
  void OnUpdateBar(CCmdUI& ui, const QWidget* bar) const;

  CChromelaApp& m_app;
  CommandRouter m_router;
  CommandTarget m_commands;
  CStatusBar* m_pStatusBar = nullptr;
  QToolBar* m_pToolBar = nullptr;
  QToolBar* m_pImageEditBar = nullptr;
  CToolPropertySetBar m_wndToolPropertyBar;
  CChromelaView* m_pView = nullptr;
  std::map<int, QAction*> m_actions;
  std::map<QString, QMenu*> m_menus;
  std::vector<QAction*> m_accelerators;
};

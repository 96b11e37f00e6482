#pragma once
// The application: start-up and shut-down, the document and the main frame,
// and the application's own commands (About, the forum, print setup, exit).

#include <QStringList>
#include <memory>

#include "chromela/ui/commandrouter.h"
#include "chromela/ui/doccommands.h"
#include "chromela/ui/recentfilelist.h"

class CChromelaDoc;
class CMainFrame;
class QPrinter;
class QTranslator;

class CChromelaApp {
 public:
  CChromelaApp();
  ~CChromelaApp();
  CChromelaApp(const CChromelaApp&) = delete;
  CChromelaApp& operator=(const CChromelaApp&) = delete;

  // Needs the QApplication. The arguments follow the program name; a file
  // among them is opened once the main window shows. False ends the program.
  bool InitInstance(const QStringList& arguments);
  // Saves the profile; returns the exit code to end with.
  int ExitInstance(int exitCode);

  CChromelaDoc* GetDocument() const { return m_pDocument.get(); }
  CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
  CDocCommands& DocCommands() { return m_docCommands; }
  const CommandTarget& Commands() const { return m_commands; }
  CRecentFileList& RecentFiles() { return m_recentFiles; }
  // The printer settings shared by print setup and printing.
  QPrinter& Printer();

  // A file named on the command line or dropped on the main window: a
  // project file (*.Cro) goes to open-project, anything else to the import.
  void OpenDocumentFile(const QString& path);

  // The pictures belong to the worker while it runs: a command that reads or
  // changes them is refused with a beep and a word in the status bar.
  // True when refused.
  bool RefuseWhileBusy();

 private:
  void RegisterCommands();
  void OnAppAbout();
  void OnVisitForum();
  void OnFilePrintSetup();
  void OnAppExit();

  CommandTarget m_commands;
  CDocCommands m_docCommands;
  CRecentFileList m_recentFiles{4};
  std::unique_ptr<QPrinter> m_pPrinter;
  std::unique_ptr<QTranslator> m_pQtTranslator;
  // The frame and its view go first: the view stops observing the document.
  std::unique_ptr<CChromelaDoc> m_pDocument;
  std::unique_ptr<CMainFrame> m_pMainFrame;
};

// Company and product under which the profile is kept.
inline constexpr const char* kProfileOrganisation = "应用程序向导生成的本地应用程序";
inline constexpr const char* kProfileApplication = "Chromela";
inline constexpr const char* kMainWindowTitle = "Tintara2.12";
inline constexpr const char* kForumUrl = "https://forum.example.org/chromela";

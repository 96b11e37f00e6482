#pragma once
// The document's commands. The document itself is plain C++ without
// dialogs; its handlers live here, where they reach the frame and the UI
// services, and register themselves in the document's command target, which
// the router asks after the view.

#include <QString>

#include "chromela/ui/commandrouter.h"

class CChromelaApp;
class CChromelaDoc;

class CDocCommands {
 public:
  explicit CDocCommands(CChromelaApp& app);

  // Registers the handlers the document offers; called once the document exists.
  void RegisterCommands();

  const CommandTarget& Target() const { return m_target; }
  CommandTarget& Target() { return m_target; }

  // A picture named on the command line or dropped on the window.
  void ImportFile(const QString& path);
  // A project file named on the command line or dropped on the window.
  void OpenProjectFile(const QString& path);

  bool HasImportedPicture() const;
  // Before the picture in work is given up: asks whether to save it first.
  // Yes saves the project, No goes on; false for Cancel.
  bool SaveModified();

  // 32795: the outline sheet as an SVG document or a raster picture.
  void OnExportDrawing();
  // 32865: the colour-usage report from the template.
  void OnExportColourReport();
  // The report template: in the program's folder when it is there, else in
  // the installed data folder.
  static QString ColourReportTemplate(const QString& programDir, const QString& dataDir);

 private:
  CChromelaDoc* Document() const;
  // While an operation runs the pictures are the worker's: a beep and a
  // status text instead of the command. True when refused.
  bool RefuseWhileBusy();

  CChromelaApp& m_app;
  CommandTarget m_target;
};

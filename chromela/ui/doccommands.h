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
  // A project file named on the command line or dropped on the window: as
  // open-project, with the file already chosen.
  void OpenProjectFile(const QString& path);

  bool HasImportedPicture() const;
  // Before the picture in work is given up: asks whether to save it first.
  // Yes runs the save-project command, No goes on; false for Cancel and for
  // a save that was cancelled or failed.
  bool SaveModified();

  // 32795: the outline sheet as an SVG document or a raster picture.
  void OnExportDrawing();
  // 32865: the colour-usage report from the template.
  void OnExportColourReport();
  // The report template: in the program's folder when it is there, else in
  // the installed data folder found from the program's folder.
  static QString ColourReportTemplate(const QString& programDir);

  // Project commands (57601, 57603, 57604). The save handlers return false
  // when they were cancelled, refused or failed; true when the project was
  // written or there was no picture to save.
  void OnOpenProject();
  bool OnSaveProject();
  bool OnSaveProjectAs();

  // The processing commands (pre-processing, separation, generate drawing,
  // options; the zoom is the view's); RegisterCommands registers them.
  void RegisterProcessingCommands();
  // 32844: the size dialog for the source picture, then the resize.
  void OnResizeImage();
  // 32798: the colour-reduction dialog, then the reduction.
  void OnDecreaseBpp();
  // 32781: the separation dialog, then the separation.
  void OnSeparateColours();
  // 32819: the outline smoothing dialog, then the drawing or a redraw.
  void OnGenerateDrawing();
  // 32872: the sheet options, then a redraw.
  void OnOptions();

 private:
  CChromelaDoc* Document() const;
  // While an operation runs the pictures are the worker's: a beep and a
  // status text instead of the command. True when refused.
  bool RefuseWhileBusy();
  bool HasValidPicture() const;
  // Runs the save-project command as a menu would; false when it did not
  // write the project it was asked to.
  bool RunSaveCommand();
  // Before another project replaces the open one: asks whether to save it.
  bool SaveBeforeOpening();
  void OpenProject(const QString& path);
  bool SaveProjectTo(const QString& path);

  CChromelaApp& m_app;
  CommandTarget m_target;
  bool m_bSaveFailed = false;  // outcome of the last save-project command
};

#pragma once
// The document's commands. The document itself is plain C++ without
// dialogs; its handlers live here, where they reach the frame and the UI
// services, and register themselves in the document's command target, which
// the router asks after the view.

#include <QString>
#include <functional>

#include "chromela/ui/commandrouter.h"

class CChromelaApp;

class CDocCommands {
 public:
  explicit CDocCommands(CChromelaApp& app);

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

  // DOC-MERGE: stands in for CChromelaDoc::GetSourceImage() != nullptr until
  // the document is merged; tests set it.
  std::function<bool()> sourcePictureProbe = [] { return false; };

 private:
  CChromelaApp& m_app;
  CommandTarget m_target;
};

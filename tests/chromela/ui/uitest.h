#pragma once
// Shared pieces of the application tests: one QApplication for the whole
// executable (offscreen, fixed style and font, the profile in a temporary
// folder) and a fixture that starts the application with scripted services.

#include <QAction>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <ostream>

#include "chromela/ui/chromelaapp.h"
#include "chromela/ui/mainframe.h"
#include "chromela/ui/scripteduiservices.h"

// Lets gtest print QStrings in failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the application with these arguments after the program name.
  void Start(const QStringList& arguments = {});

  CMainFrame& Frame() { return *app->MainFrame(); }
  QAction* Action(int id) { return Frame().CommandAction(id); }
  // Brings the frame to the front so that its shortcuts work.
  void Activate();

  ScriptedUiServices ui;
  std::unique_ptr<CChromelaApp> app;
};

void FlushDeferredDeletes();

// Runs the user-interface thread until done() or a few seconds have passed.
bool SpinUntil(const std::function<bool()>& done);

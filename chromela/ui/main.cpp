#include <QApplication>
#include <clocale>

#include "chromela/ui/chromelaapp.h"

int main(int argc, char* argv[]) {
  QApplication qtApp(argc, argv);
  // Numbers in files are written and read with a point.
  std::setlocale(LC_NUMERIC, "C");

  CChromelaApp app;
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  if (!app.InitInstance(arguments)) return 1;
  return app.ExitInstance(QApplication::exec());
}

#pragma once
// The main of the benchmark programs that need the Qt application.

#include <benchmark/benchmark.h>

#include <QApplication>

namespace benchutil {
// The application lives in main's frame: as a function's static it would be
// torn down after the Qt objects it needs.
inline int RunWithApplication(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
}  // namespace benchutil

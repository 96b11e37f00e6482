// Reading a camera-size JPEG (5640 x 3172 from mate-backgrounds): libjpeg's
// own decode into one buffer and djpeg writing a PPM to /dev/null as the
// references, the picture library's JPEG decode, and the program's import
// command: from the command to the size dialog, and from OK at the picture's
// own size to the view's first paint.

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QDialog>
#include <QTemporaryDir>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "benchapp.h"
#include "benchutil.h"
#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/chromelaapp.h"
#include "chromela/ui/chromelaview.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/mainframe.h"
#include "chromela/ui/scripteduiservices.h"
#include "imagelib/core/pximage.h"

extern char** environ;

namespace {

const std::string& Photo() {
  static const std::string path = benchutil::TestDataFile("mate/Elephants_5640x3172.jpg");
  return path;
}

bool NeedPhoto(benchmark::State& state) {
  if (!Photo().empty()) return true;
  state.SkipWithError("mate/Elephants_5640x3172.jpg not fetched (scripts/fetch-test-data.sh)");
  return false;
}

void ReportPixels(benchmark::State& state, double pixels) {
  state.counters["Mpx_per_s"] = benchmark::Counter(pixels / 1e6 * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

// ------------------------------------------------------------ references

struct LibraryErrors {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

[[noreturn]] void LibraryErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<LibraryErrors*>(cinfo->err)->jump, 1);
}

// The whole picture into one RGB buffer from a stdio stream, row by row as
// djpeg does.
bool DecodeWithLibrary(const char* path, std::vector<JSAMPLE>& pixels, JDIMENSION& width,
                       JDIMENSION& height) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  jpeg_decompress_struct cinfo{};
  LibraryErrors err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = LibraryErrorExit;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  width = cinfo.output_width;
  height = cinfo.output_height;
  const size_t stride = size_t(width) * 3;
  pixels.resize(stride * height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return true;
}

void BM_LibjpegDecode(benchmark::State& state) {
  if (!NeedPhoto(state)) return;
  JDIMENSION w = 0, h = 0;
  for (auto _ : state) {
    std::vector<JSAMPLE> pixels;
    if (!DecodeWithLibrary(Photo().c_str(), pixels, w, h)) {
      state.SkipWithError("libjpeg failed");
      return;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  ReportPixels(state, double(w) * h);
}

void BM_DjpegToPpm(benchmark::State& state) {
  if (!NeedPhoto(state)) return;
  std::string file = Photo();
  char program[] = "djpeg";
  char outfile[] = "-outfile";
  char devnull[] = "/dev/null";
  char* argv[] = {program, outfile, devnull, file.data(), nullptr};
  for (auto _ : state) {
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("djpeg did not run (libjpeg-turbo-progs)");
      return;
    }
  }
}

// ------------------------------------------------------------ the library

void BM_PictureDecode(benchmark::State& state) {
  if (!NeedPhoto(state)) return;
  double pixels = 0;
  for (auto _ : state) {
    PxImage picture;
    if (!picture.Load(Photo().c_str(), PX_TYPE_JPG)) {
      state.SkipWithError(picture.GetLastError());
      return;
    }
    pixels = double(picture.GetWidth()) * picture.GetHeight();
  }
  ReportPixels(state, pixels);
}

// ------------------------------------------------------------ the program

struct Program {
  Program() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile.path()));
    app = std::make_unique<CChromelaApp>();
    ok = app->InitInstance({});
  }
  ~Program() { app.reset(); }

  QTemporaryDir profile;  // the settings never reach the user's
  ScriptedUiServices ui;
  std::unique_ptr<CChromelaApp> app;
  bool ok = false;
};

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// One import command per iteration: the file dialog answers with the photo,
// the size dialog shows and is confirmed at the picture's own size.
void BM_ImportCommand(benchmark::State& state) {
  if (!NeedPhoto(state)) return;
  Program program;
  if (!program.ok) {
    state.SkipWithError("the program did not start");
    return;
  }
  CMainFrame& frame = *program.app->MainFrame();
  CChromelaView& view = *frame.GetActiveView();
  double toDialog = 0, toPicture = 0;
  for (auto _ : state) {
    program.ui.fileAnswers.push_back(FileDialogResult{QString::fromStdString(Photo()), 0});
    const auto command = std::chrono::steady_clock::now();
    auto confirmed = command;
    program.ui.dialogScripts.push_back([&](QDialog& d) {
      d.show();
      QCoreApplication::processEvents();
      toDialog += Since(command);
      confirmed = std::chrono::steady_clock::now();
      d.hide();
      return int(QDialog::Accepted);
    });
    frame.OnCommand(ID_IMPORT_IMAGE);
    view.viewport()->repaint();
    toPicture += Since(confirmed);
  }
  const PxImage* source = program.app->GetDocument()->GetSourceImage();
  if (!source || source->GetWidth() != 5640) state.SkipWithError("the photo was not imported");
  state.counters["to_dialog_s"] = toDialog / double(state.iterations());
  state.counters["to_picture_s"] = toPicture / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_DjpegToPpm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PictureDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ImportCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) { return benchutil::RunWithApplication(argc, argv); }

#include "controltest.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <gtest/gtest.h>

namespace {

QtMessageHandler g_defaultHandler = nullptr;

// The offscreen platform says so for every popup; nothing to learn from it.
void QuietMessages(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (msg.startsWith("This plugin does not support")) return;
  if (g_defaultHandler) g_defaultHandler(type, ctx, msg);
}

// One application for the whole executable, with a fixed style, palette and font.
class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_controls";
    static char* argv[] = {name, nullptr};
    g_defaultHandler = qInstallMessageHandler(QuietMessages);
    app_ = new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(QFont("Liberation Sans", 10));
  }
  void TearDown() override {
    FlushDeferredDeletes();
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

[[maybe_unused]] const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace

ScriptedServices::ScriptedServices() {
  ControlServices s;
  s.Beep = [this] { ++beeps; };
  s.OpenLink = [this](const QString& link) { links.push_back(link); };
  s.PlaySound = [this](const ControlSound& sound) { sounds.push_back(sound); };
  s.ChooseColour = [this](QWidget*, COLORREF initial) {
    dialogStarts.push_back(initial);
    return dialogAnswer;
  };
  old_ = SetControlServices(std::move(s));
}

ScriptedServices::~ScriptedServices() { SetControlServices(std::move(old_)); }

QImage Render(QWidget* w) {
  QImage img(w->size(), QImage::Format_RGB32);
  img.fill(Qt::magenta);
  w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}

void FlushDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

#include "uitest.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

namespace {

QtMessageHandler g_defaultHandler = nullptr;

// The offscreen platform says so for every popup; nothing to learn from it.
void QuietMessages(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (msg.startsWith(QStringLiteral("This plugin does not support"))) return;
  if (g_defaultHandler) g_defaultHandler(type, ctx, msg);
}

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The profile goes to a folder of its own, never the user's.
    profile_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile_->path()));
    static int argc = 1;
    static char name[] = "test_chromela_ui";
    static char* argv[] = {name, nullptr};
    g_defaultHandler = qInstallMessageHandler(QuietMessages);
    app_ = new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
  }
  void TearDown() override {
    FlushDeferredDeletes();
    delete app_;
    app_ = nullptr;
    profile_.reset();
  }

 private:
  QApplication* app_ = nullptr;
  std::unique_ptr<QTemporaryDir> profile_;
};

[[maybe_unused]] const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace

void FlushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

bool SpinUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void AppTest::SetUp() { app = std::make_unique<CChromelaApp>(); }

void AppTest::Start(const QStringList& arguments) { ASSERT_TRUE(app->InitInstance(arguments)); }

void AppTest::Activate() {
  Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
}

void AppTest::TearDown() {
  app.reset();
  FlushDeferredDeletes();
}

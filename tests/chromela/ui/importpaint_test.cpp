// The import reads the photo on the user-interface thread: the window is
// painted before the reading starts, not left black until it ends.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/chromelaview.h"
#include "imagelib/core/pximage.h"
#include "uitest.h"

namespace {

// Counts the paints of the view while the document has no picture yet.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(const CChromelaApp& app) : m_app(app) {}
  bool eventFilter(QObject* target, QEvent* e) override {
    if (e->type() == QEvent::Paint && target->parent() && qobject_cast<CChromelaView*>(target->parent())) {
      const CChromelaDoc* doc = m_app.GetDocument();
      if (doc && !doc->GetSourceImage()) ++paintsBeforePicture;
    }
    return false;
  }
  int paintsBeforePicture = 0;

 private:
  const CChromelaApp& m_app;
};

class ImportPaintTest : public AppTest {};

// A photo named on the command line is read as the window first shows.
TEST_F(ImportPaintTest, TheWindowIsPaintedBeforeThePhotoIsRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("photo.bmp"));
  PxImage photo(64, 48, 24, 0);
  ASSERT_TRUE(photo.Save(QFile::encodeName(path).constData(), PX_TYPE_BMP));

  PaintWatch watch(*app);
  qApp->installEventFilter(&watch);
  Start({path});  // the size dialog is cancelled
  qApp->removeEventFilter(&watch);

  ASSERT_NE(app->GetDocument()->GetSourceImage(), nullptr);
  EXPECT_GT(watch.paintsBeforePicture, 0);
}

}  // namespace

#include "chromela/ui/chromelaapp.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPrinter>
#include <QSettings>
#include <QTranslator>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/aboutdlg.h"
#include "chromela/ui/chromelaview.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/mainframe.h"
#include "chromela/ui/metafileplayback.h"
#include "chromela/ui/qtresourcereader.h"
#include "chromela/ui/sheetpainter.h"
#include "chromela/ui/statusbar.h"
#include "chromela/ui/uiservices.h"

// The resources sit in a static library: nothing else would pull them in.
static void InitResources() { Q_INIT_RESOURCE(chromela); }

CChromelaApp::CChromelaApp() : m_docCommands(*this) {
  InitResources();
  RegisterCommands();
}

CChromelaApp::~CChromelaApp() {
  if (AfxGetMainWnd() == m_pMainFrame.get()) AfxSetMainWnd(nullptr);
  if (m_pQtTranslator) QCoreApplication::removeTranslator(m_pQtTranslator.get());
}

void CChromelaApp::RegisterCommands() {
  m_commands.OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
  m_commands.OnCommand(ID_VISIT_FORUM, [this] { OnVisitForum(); });
  m_commands.OnCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
  m_commands.OnCommand(ID_APP_EXIT, [this] { OnAppExit(); });
}

bool CChromelaApp::InitInstance(const QStringList& arguments) {
  QCoreApplication::setOrganizationName(QString::fromUtf8(kProfileOrganisation));
  QCoreApplication::setApplicationName(QString::fromUtf8(kProfileApplication));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/chromela.svg")));
  RouteControlServicesToUi();
  // The standard dialogs speak the desktop's language.
  auto translator = std::make_unique<QTranslator>();
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator.get());
    m_pQtTranslator = std::move(translator);
  }

  {
    QSettings profile;
    m_recentFiles.ReadList(profile);
  }

  // The document draws its outline sheet through Qt.
  SetSheetRasteriser(&QtSheetRasteriser::Instance());
  // Imported metafiles are drawn through the Debian metafile libraries.
  SetMetafilePlayer(&LibraryMetafilePlayer::Instance());
  // Pictures stored as resources come from the Qt resource store.
  SetResourceReader(&QtResourceReader::Instance());
  m_pDocument = std::make_unique<CChromelaDoc>();
  m_docCommands.RegisterCommands();
  m_pMainFrame = std::make_unique<CMainFrame>(*this);
  if (!m_pMainFrame->OnCreate()) {
    m_pMainFrame.reset();
    return false;
  }
  // The view follows the document; each change of its state runs the update pass.
  m_pMainFrame->GetActiveView()->SetDocument(m_pDocument.get());
  m_pMainFrame->GetActiveView()->SetPrinter(&Printer());
  // Display mode 3 draws the live sheet from the regions.
  m_pMainFrame->GetActiveView()->SetSheetPainter(
      [](CChromelaDoc& document, QPainter& dc, float scaleX, float scaleY) {
        DrawSheet(dc, document, false, scaleX, scaleY);
      });
  AfxSetMainWnd(m_pMainFrame.get());

  m_pMainFrame->setWindowTitle(QString::fromUtf8(kMainWindowTitle));
  m_pMainFrame->setAcceptDrops(true);
  m_pMainFrame->showMaximized();
  // As in a framework frame, the view holds the focus when the window is active.
  m_pMainFrame->GetActiveView()->setFocus(Qt::ActiveWindowFocusReason);

  // The first argument that is no option names a file.
  for (const QString& arg : arguments) {
    if (arg.isEmpty() || arg.startsWith(u'-')) continue;
    OpenDocumentFile(arg);
    break;
  }
  return true;
}

int CChromelaApp::ExitInstance(int exitCode) {
  QSettings profile;
  m_recentFiles.WriteList(profile);
  return exitCode;
}

QPrinter& CChromelaApp::Printer() {
  if (!m_pPrinter) m_pPrinter = std::make_unique<QPrinter>();
  return *m_pPrinter;
}

void CChromelaApp::OpenDocumentFile(const QString& path) {
  const QFileInfo info(path);
  if (info.isFile()) m_recentFiles.Add(path);
  if (info.suffix().compare(QStringLiteral("cro"), Qt::CaseInsensitive) == 0)
    m_docCommands.OpenProjectFile(path);
  else
    m_docCommands.ImportFile(path);
}

void CChromelaApp::OnAppAbout() {
  CAboutDlg dlg(m_pMainFrame.get());
  Ui().RunDialog(dlg);
}

void CChromelaApp::OnVisitForum() { Ui().OpenUrl(QString::fromUtf8(kForumUrl)); }

void CChromelaApp::OnFilePrintSetup() { Ui().PrintSetupDialog(m_pMainFrame.get(), Printer()); }

void CChromelaApp::OnAppExit() {
  if (m_pMainFrame) m_pMainFrame->close();
}

bool CChromelaApp::RefuseWhileBusy() {
  if (!m_pDocument || !m_pDocument->IsBusy()) return false;
  Ui().Beep();
  if (CMainFrame* frame = MainFrame())
    if (CStatusBar* bar = frame->GetStatusBar()) bar->ShowBusyText();
  return true;
}

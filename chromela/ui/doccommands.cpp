#include "chromela/ui/doccommands.h"

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/chromelaapp.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/importexport.h"
#include "chromela/ui/mainframe.h"
#include "chromela/ui/palettecommands.h"
#include "chromela/ui/uiservices.h"

CDocCommands::CDocCommands(CChromelaApp& app) : m_app(app) {}

CChromelaDoc* CDocCommands::Document() const { return m_app.GetDocument(); }

void CDocCommands::RegisterCommands() {
  CChromelaDoc* doc = Document();
  m_target.OnCommand(ID_EDIT_UNDO, [doc] { doc->OnEditUndo(); });
  m_target.OnUpdate(ID_EDIT_UNDO, [doc](CCmdUI& ui) { doc->OnUpdateEditUndo(ui); });
  m_target.OnCommand(ID_EDIT_REDO, [doc] { doc->OnEditRedo(); });
  m_target.OnUpdate(ID_EDIT_REDO, [doc](CCmdUI& ui) { doc->OnUpdateEditRedo(ui); });
  RegisterPaletteCommands(m_target, m_app);
  m_target.OnCommand(ID_EXPORT_DRAWING, [this] { OnExportDrawing(); });
  m_target.OnCommand(ID_EXPORT_COLOUR_REPORT, [this] { OnExportColourReport(); });
  RegisterImportExportCommands(m_target, m_app);
  m_target.OnCommand(ID_FILE_OPEN, [this] { OnOpenProject(); });
  m_target.OnCommand(ID_FILE_SAVE, [this] { m_bSaveFailed = !OnSaveProject(); });
  m_target.OnCommand(ID_FILE_SAVE_AS, [this] { OnSaveProjectAs(); });
  RegisterProcessingCommands();
}

void CDocCommands::ImportFile(const QString& path) {
  if (ImportImageFile(m_app, path)) ShowImportedImage(m_app);
}

bool CDocCommands::HasImportedPicture() const { return Document() && Document()->GetSourceImage(); }

bool CDocCommands::SaveModified() {
  if (!HasImportedPicture()) return true;
  const int answer = Ui().MessageBox(nullptr, QStringLiteral("当前已包含处理图像，是否保存?"),
                                     QStringLiteral("提示"), MsgButtons::YesNoCancel, MsgIcon::None);
  if (answer == IDCANCEL) return false;
  return answer != IDYES || RunSaveCommand();
}

bool CDocCommands::RunSaveCommand() {
  // Our handler notes its outcome; a run that does not reach it gives none.
  m_bSaveFailed = false;
  if (CMainFrame* frame = m_app.MainFrame())
    frame->OnCommand(ID_FILE_SAVE);
  else
    m_bSaveFailed = !OnSaveProject();
  return !m_bSaveFailed;
}

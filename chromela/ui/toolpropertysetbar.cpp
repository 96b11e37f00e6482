#include "chromela/ui/toolpropertysetbar.h"

#include <QDebug>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolBar>

#include "chromela/ui/commandids.h"
#include "chromela/ui/dataexchange.h"
#include "chromela/ui/uiservices.h"
#include "controls/picbutton.h"

namespace {

// An edit that reports losing the focus once it has handled that itself.
class CBarEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> onKillFocus;

 protected:
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    // A menu or popup borrows the focus without the edit being left.
    if (e->reason() != Qt::PopupFocusReason && onKillFocus) onKillFocus();
  }
};

QLabel* AddLabel(QWidget* parent, QHBoxLayout* row, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  row->addWidget(label);
  return label;
}

CBarEdit* AddEdit(QWidget* parent, QHBoxLayout* row, int id) {
  auto* edit = new CBarEdit(parent);
  edit->setObjectName(QStringLiteral("edit%1").arg(id));
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
  row->addWidget(edit);
  return edit;
}

CPicButton* AddColourButton(QWidget* parent, QHBoxLayout* row) {
  auto* button = new CPicButton(parent);
  button->setObjectName(QStringLiteral("button1008"));
  button->setFixedSize(40, 20);
  row->addWidget(button);
  return button;
}

}  // namespace

CToolPropertySetBar::CToolPropertySetBar(QObject* parent) : QObject(parent) {}

CToolPropertySetBar::~CToolPropertySetBar() { DestroyWindow(); }

bool CToolPropertySetBar::Create(QMainWindow* frame) {
  if (m_window || !frame) return false;
  if (m_nTemplateId != IDD_TOOL_BRUSH && m_nTemplateId != IDD_TOOL_BUCKET && m_nTemplateId != IDD_TOOL_POLYGON)
    return false;

  auto* bar = new QToolBar(QStringLiteral("工具属性栏"), frame);
  bar->setObjectName(QStringLiteral("bar%1").arg(IDW_TOOL_PROPERTY_BAR));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setAllowedAreas(Qt::BottomToolBarArea);

  auto* page = new QWidget(bar);
  page->setObjectName(QStringLiteral("template%1").arg(m_nTemplateId));
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(6, 2, 6, 2);
  row->setSpacing(6);
  switch (m_nTemplateId) {
    case IDD_TOOL_BRUSH:
      AddLabel(page, row, "画笔宽度:");
      m_pWidthEdit = AddEdit(page, row, 1001);
      AddLabel(page, row, "颜色:");
      m_pColourButton = AddColourButton(page, row);
      break;
    case IDD_TOOL_BUCKET:
      AddLabel(page, row, "颜色:");
      m_pColourButton = AddColourButton(page, row);
      AddLabel(page, row, "容差:");
      m_pToleranceEdit = AddEdit(page, row, 1009);
      break;
    default:
      AddLabel(page, row, "颜色:");
      m_pColourButton = AddColourButton(page, row);
      break;
  }
  row->addStretch(1);
  bar->addWidget(page);
  m_window = bar;

  if (m_pWidthEdit) static_cast<CBarEdit*>(m_pWidthEdit)->onKillFocus = [this] { OnBrushWidthKillFocus(); };
  if (m_pToleranceEdit)
    connect(m_pToleranceEdit, &QLineEdit::textChanged, this, &CToolPropertySetBar::OnToleranceChange);
  connect(m_pColourButton, &QAbstractButton::clicked, this, &CToolPropertySetBar::OnColourButton);

  OnInitDialog();
  frame->addToolBar(Qt::BottomToolBarArea, bar);
  bar->show();
  return true;
}

void CToolPropertySetBar::DestroyWindow() {
  if (!m_window) return;
  // Leaving the width edit stores its value, also when the window goes.
  if (m_pWidthEdit) {
    static_cast<CBarEdit*>(m_pWidthEdit)->onKillFocus = nullptr;
    if (m_pWidthEdit->hasFocus())
      if (const std::optional<int> w = ParseDialogInt(m_pWidthEdit->text())) m_nBrushWidth = *w;
  }
  if (m_pToleranceEdit) disconnect(m_pToleranceEdit, nullptr, this, nullptr);
  m_pWidthEdit = nullptr;
  m_pToleranceEdit = nullptr;
  m_pColourButton = nullptr;
  QToolBar* bar = m_window;
  m_window = nullptr;
  if (auto* frame = qobject_cast<QMainWindow*>(bar->parentWidget())) frame->removeToolBar(bar);
  delete bar;
}

void CToolPropertySetBar::DoDataExchange(CDataExchange& dx) {
  switch (m_nTemplateId) {
    case IDD_TOOL_BRUSH: dx.Text(m_pWidthEdit, m_nBrushWidth); break;
    case IDD_TOOL_BUCKET: dx.Text(m_pToleranceEdit, m_nTolerance); break;
    default: break;
  }
}

bool CToolPropertySetBar::UpdateData(bool saveAndValidate) {
  if (!m_window || m_bExchanging) return false;
  m_bExchanging = true;
  CDataExchange dx(saveAndValidate);
  DoDataExchange(dx);
  m_bExchanging = false;
  return !dx.Failed();
}

void CToolPropertySetBar::OnInitDialog() {
  if (!UpdateData(false)) qDebug("Fail to update data.");
  ShowColour();
}

void CToolPropertySetBar::OnBrushWidthKillFocus() { UpdateData(true); }

void CToolPropertySetBar::OnToleranceChange() { UpdateData(true); }

void CToolPropertySetBar::OnColourButton() {
  const std::optional<COLORREF> chosen = Ui().ChooseColour(m_window, m_crToolColour);
  if (!chosen) return;
  m_crToolColour = *chosen;
  ShowColour();
}

void CToolPropertySetBar::SetColour(COLORREF colour) {
  m_crToolColour = colour;
  ShowColour();
}

void CToolPropertySetBar::ShowColour() {
  if (!m_pColourButton) return;
  for (BYTE entry : {CPicButton::ColourBkHover, CPicButton::ColourBkNormal, CPicButton::ColourBkFocus})
    m_pColourButton->SetColor(entry, m_crToolColour, true);
}

bool CToolPropertySetBar::Shows(int templateId) const { return m_window && m_nTemplateId == templateId; }

bool CToolPropertySetBar::GetBrushProperty(int& width, COLORREF& colour) const {
  if (!Shows(IDD_TOOL_BRUSH)) return false;
  width = m_nBrushWidth;
  colour = m_crToolColour;
  return true;
}

bool CToolPropertySetBar::GetBucketProperty(COLORREF& colour, int& tolerance) const {
  if (!Shows(IDD_TOOL_BUCKET)) return false;
  colour = m_crToolColour;
  tolerance = m_nTolerance;
  return true;
}

bool CToolPropertySetBar::GetPolygonProperty(COLORREF& colour) const {
  if (!Shows(IDD_TOOL_POLYGON)) return false;
  colour = m_crToolColour;
  return true;
}

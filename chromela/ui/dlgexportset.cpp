#include "chromela/ui/dlgexportset.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "chromela/ui/dataexchange.h"
#include "chromela/ui/uiservices.h"

DlgExportSet::DlgExportSet(QWidget* parent) : CDataDialog(103, QStringLiteral("输出设置"), parent) {
  auto* group = new QGroupBox(QStringLiteral("图像尺寸"), this);
  auto* grid = new QGridLayout(group);
  m_pWidthEdit = Item(new QLineEdit(group), "edit", 1001);
  m_pHeightEdit = Item(new QLineEdit(group), "edit", 1002);
  m_pKeepRatio = Item(new QCheckBox(QStringLiteral("保持纵横比"), group), "check", 1003);
  grid->addWidget(new QLabel(QStringLiteral("宽度:"), group), 0, 0);
  grid->addWidget(m_pWidthEdit, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("高度:"), group), 1, 0);
  grid->addWidget(m_pHeightEdit, 1, 1);
  grid->addWidget(m_pKeepRatio, 2, 1);

  // The resolution travels with the size but is never shown.
  auto* resolutionLabel = new QLabel(QStringLiteral("分辨率:"), group);
  m_pResolutionEdit = Item(new QLineEdit(group), "edit", 1000);
  auto* dpiLabel = new QLabel(QStringLiteral("dpi"), group);
  grid->addWidget(resolutionLabel, 3, 0);
  grid->addWidget(m_pResolutionEdit, 3, 1);
  grid->addWidget(dpiLabel, 3, 2);
  for (QWidget* w : {static_cast<QWidget*>(resolutionLabel), static_cast<QWidget*>(m_pResolutionEdit),
                     static_cast<QWidget*>(dpiLabel)})
    w->hide();

  auto* page = new QVBoxLayout(this);
  page->addWidget(group);
  AddOkCancel(page);

  connect(m_pWidthEdit, &QLineEdit::textEdited, this, &DlgExportSet::OnChangeWidth);
  connect(m_pHeightEdit, &QLineEdit::textEdited, this, &DlgExportSet::OnChangeHeight);
}

void DlgExportSet::SetParams(UINT resolution, int width, int height) {
  m_nResolution = resolution;
  m_nWidth = width;
  m_nHeight = height;
  if (width != 0) m_fRatio = static_cast<float>(height * 1.0 / width);
}

void DlgExportSet::GetParams(UINT& resolution, int& width, int& height) const {
  resolution = m_nResolution;
  width = m_nWidth;
  height = m_nHeight;
}

void DlgExportSet::DoDataExchange(CDataExchange& dx) {
  dx.Text(m_pResolutionEdit, m_nResolution);
  dx.Text(m_pWidthEdit, m_fWidth);
  dx.MinMax(m_fWidth, static_cast<float>(kMinPictureSide), static_cast<float>(kMaxPictureSide));
  dx.Text(m_pHeightEdit, m_fHeight);
  dx.MinMax(m_fHeight, static_cast<float>(kMinPictureSide), static_cast<float>(kMaxPictureSide));
  dx.Check(m_pKeepRatio, m_bKeepRatio);
  if (!dx.Failed() && dx.SaveAndValidate())
    dx.PictureSize(m_pWidthEdit, static_cast<uint64_t>(m_fWidth), static_cast<uint64_t>(m_fHeight));
}

void DlgExportSet::OnInitDialog() {
  m_fWidth = static_cast<float>(static_cast<UINT>(m_nWidth));
  m_fHeight = static_cast<float>(static_cast<UINT>(m_nHeight));
  UpdateData(false);
}

void DlgExportSet::OnChangeWidth() {
  const std::optional<float> width = ParseDialogFloat(m_pWidthEdit->text());
  if (!width || !m_pKeepRatio->isChecked()) return;
  WritePartner(m_pHeightEdit, FormatDialogFloat(*width * m_fRatio));
}

void DlgExportSet::OnChangeHeight() {
  const std::optional<float> height = ParseDialogFloat(m_pHeightEdit->text());
  // A ratio of 0 (a preset height of 0) gives no width to follow.
  if (!height || !m_pKeepRatio->isChecked() || m_fRatio == 0.0f) return;
  WritePartner(m_pWidthEdit, FormatDialogFloat(*height / m_fRatio));
}

void DlgExportSet::OnOK() {
  if (!UpdateData(true)) return;
  if (m_nResolution == 0) {
    AfxMessageBox(QStringLiteral("分辨率不能为0!"), MsgButtons::Ok);
    return;
  }
  // Both lie in 1..65535 after the exchange.
  m_nWidth = static_cast<int>(m_fWidth);
  m_nHeight = static_cast<int>(m_fHeight);
  accept();
}

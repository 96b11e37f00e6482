#include "chromela/ui/dlgimagesize.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <climits>

#include "chromela/ui/dataexchange.h"

namespace {

// side x num / den, truncated toward zero and held within UINT; nothing
// when den is 0.
std::optional<UINT> Proportion(UINT side, uint64_t num, uint64_t den) {
  if (den == 0) return std::nullopt;
  // Both factors fit 32 bits, so the product fits 64.
  const uint64_t v = side * num / den;
  return v > UINT_MAX ? UINT_MAX : static_cast<UINT>(v);
}

}  // namespace

DlgImageSize::DlgImageSize(QWidget* parent) : CDataDialog(106, QStringLiteral("输入图像尺寸设置"), parent) {
  auto* sizeGroup = new QGroupBox(QStringLiteral("尺寸"), this);
  auto* sizeGrid = new QGridLayout(sizeGroup);
  m_pWidthEdit = Item(new QLineEdit(sizeGroup), "edit", 1012);
  m_pHeightEdit = Item(new QLineEdit(sizeGroup), "edit", 1001);
  m_pKeepRatio = Item(new QCheckBox(QStringLiteral("保持纵横比"), sizeGroup), "check", 1011);
  sizeGrid->addWidget(new QLabel(QStringLiteral("宽度:"), sizeGroup), 0, 0);
  sizeGrid->addWidget(m_pWidthEdit, 0, 1);
  sizeGrid->addWidget(new QLabel(QStringLiteral("高度:"), sizeGroup), 1, 0);
  sizeGrid->addWidget(m_pHeightEdit, 1, 1);
  sizeGrid->addWidget(m_pKeepRatio, 2, 1);

  auto* printGroup = new QGroupBox(QStringLiteral("建议输出打印尺寸"), this);
  auto* printGrid = new QGridLayout(printGroup);
  m_pPrintWidthEdit = Item(new QLineEdit(printGroup), "edit", 1013);
  m_pPrintHeightEdit = Item(new QLineEdit(printGroup), "edit", 1002);
  m_pPrintWidthEdit->setReadOnly(true);
  m_pPrintHeightEdit->setReadOnly(true);
  printGrid->addWidget(new QLabel(QStringLiteral("宽度:"), printGroup), 0, 0);
  printGrid->addWidget(m_pPrintWidthEdit, 0, 1);
  printGrid->addWidget(new QLabel(QStringLiteral("厘米"), printGroup), 0, 2);
  printGrid->addWidget(new QLabel(QStringLiteral("高度:"), printGroup), 1, 0);
  printGrid->addWidget(m_pPrintHeightEdit, 1, 1);
  printGrid->addWidget(new QLabel(QStringLiteral("厘米"), printGroup), 1, 2);
  printGrid->addWidget(new QLabel(QStringLiteral("1000像素:35.277厘米"), printGroup), 2, 0, 1, 3);

  auto* page = new QVBoxLayout(this);
  page->addWidget(sizeGroup);
  page->addWidget(printGroup);
  AddOkCancel(page);

  connect(m_pWidthEdit, &QLineEdit::textEdited, this, &DlgImageSize::OnChangeWidth);
  connect(m_pHeightEdit, &QLineEdit::textEdited, this, &DlgImageSize::OnChangeHeight);
}

float DlgImageSize::PrintSize(UINT pixels) { return static_cast<float>(pixels * 35.277 / 1000); }

void DlgImageSize::SetSize(UINT width, UINT height) {
  m_nWidth = width;
  m_nHeight = height;
  m_nRatioWidth = height == 0 ? 1 : width;
  m_nRatioHeight = height == 0 ? 1 : height;
  m_fPrintWidth = PrintSize(width);
  m_fPrintHeight = PrintSize(height);
}

void DlgImageSize::GetSize(UINT& width, UINT& height) const {
  width = m_nWidth;
  height = m_nHeight;
}

void DlgImageSize::DoDataExchange(CDataExchange& dx) {
  dx.Text(m_pWidthEdit, m_nWidth);
  dx.MinMax(m_nWidth, kMinPictureSide, kMaxPictureSide);
  dx.Text(m_pHeightEdit, m_nHeight);
  dx.MinMax(m_nHeight, kMinPictureSide, kMaxPictureSide);
  dx.Check(m_pKeepRatio, m_bKeepRatio);
  dx.Text(m_pPrintWidthEdit, m_fPrintWidth);
  dx.Text(m_pPrintHeightEdit, m_fPrintHeight);
  dx.PictureSize(m_pWidthEdit, m_nWidth, m_nHeight);
}

void DlgImageSize::ShowSide(QLineEdit* edit, QLineEdit* printEdit, UINT pixels) {
  if (edit) WritePartner(edit, QString::number(pixels));
  WritePartner(printEdit, FormatDialogFloat(PrintSize(pixels)));
}

void DlgImageSize::OnChangeWidth() {
  FollowSide(m_pWidthEdit, m_pPrintWidthEdit, m_pHeightEdit, m_pPrintHeightEdit, m_nRatioHeight, m_nRatioWidth);
}

void DlgImageSize::OnChangeHeight() {
  FollowSide(m_pHeightEdit, m_pPrintHeightEdit, m_pWidthEdit, m_pPrintWidthEdit, m_nRatioWidth, m_nRatioHeight);
}

void DlgImageSize::FollowSide(QLineEdit* edited, QLineEdit* editedPrint, QLineEdit* other, QLineEdit* otherPrint,
                              uint64_t num, uint64_t den) {
  const std::optional<UINT> side = ParseDialogUInt(edited->text());
  if (!side) return;
  ShowSide(nullptr, editedPrint, *side);
  if (!m_pKeepRatio->isChecked()) return;
  if (const std::optional<UINT> follower = Proportion(*side, num, den)) ShowSide(other, otherPrint, *follower);
}

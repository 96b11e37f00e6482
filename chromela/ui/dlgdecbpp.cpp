#include "chromela/ui/dlgdecbpp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "chromela/ui/dataexchange.h"

DlgDecBpp::DlgDecBpp(QWidget* parent) : CDataDialog(143, QStringLiteral("Decrease Bpp"), parent) {
  // Radio buttons are exclusive among their siblings: one group box per group.
  auto* palette = new QGroupBox(QStringLiteral("Palette"), this);
  auto* paletteGrid = new QGridLayout(palette);
  m_pStandard = Item(new QRadioButton(QStringLiteral("Standard"), palette), "radio", 1006);
  m_pOptimized = Item(new QRadioButton(QStringLiteral("Optimized"), palette), "radio", 1007);
  m_pErrorDiffusion = Item(new QCheckBox(QStringLiteral(" Error Diffusion"), palette), "check", 1002);
  m_pLimitColors = Item(new QCheckBox(QStringLiteral("Limit max colors:"), palette), "check", 1008);
  m_pMaxColorsEdit = Item(new QLineEdit(palette), "edit", 1000);
  paletteGrid->addWidget(m_pStandard, 0, 0);
  paletteGrid->addWidget(m_pOptimized, 1, 0);
  paletteGrid->addWidget(m_pErrorDiffusion, 2, 0);
  paletteGrid->addWidget(m_pLimitColors, 3, 0);
  paletteGrid->addWidget(m_pMaxColorsEdit, 3, 1);

  auto* bpp = new QGroupBox(QStringLiteral("Bpp"), this);
  auto* bppColumn = new QVBoxLayout(bpp);
  m_pBpp1 = Item(new QRadioButton(QStringLiteral("1"), bpp), "radio", 1003);
  m_pBpp4 = Item(new QRadioButton(QStringLiteral("4"), bpp), "radio", 1004);
  m_pBpp8 = Item(new QRadioButton(QStringLiteral("8"), bpp), "radio", 1005);
  bppColumn->addWidget(m_pBpp1);
  bppColumn->addWidget(m_pBpp4);
  bppColumn->addWidget(m_pBpp8);

  auto* groups = new QHBoxLayout;
  groups->addWidget(palette);
  groups->addWidget(bpp);
  auto* page = new QVBoxLayout(this);
  page->addLayout(groups);
  AddOkCancel(page, QStringLiteral("OK"), QStringLiteral("Cancel"));
}

void DlgDecBpp::DoDataExchange(CDataExchange& dx) {
  dx.Text(m_pMaxColorsEdit, m_nMaxColors);
  dx.MinMax(m_nMaxColors, 2, 256);
}

void DlgDecBpp::OnInitDialog() {
  (m_nBpp == 8 ? m_pBpp8 : m_nBpp == 4 ? m_pBpp4 : m_pBpp1)->setChecked(true);
  (m_bOptimizedPalette ? m_pOptimized : m_pStandard)->setChecked(true);
  m_pErrorDiffusion->setChecked(m_bErrorDiffusion != 0);
  m_pLimitColors->setChecked(m_bLimitColors != 0);
  if (!m_bLimitColors) m_nMaxColors = 256;
  UpdateData(false);
}

void DlgDecBpp::OnOK() {
  m_nBpp = m_pBpp8->isChecked() ? 8 : m_pBpp4->isChecked() ? 4 : 1;
  m_bOptimizedPalette = m_pOptimized->isChecked() ? 1 : 0;
  m_bErrorDiffusion = m_pErrorDiffusion->isChecked() ? 1 : 0;
  m_bLimitColors = m_pLimitColors->isChecked() ? 1 : 0;
  if (!UpdateData(true)) return;
  const LONG depthColours = LONG{1} << m_nBpp;
  if (!m_bLimitColors || m_nMaxColors > depthColours) m_nMaxColors = depthColours;
  UpdateData(false);
  accept();
}

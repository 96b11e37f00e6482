#include "chromela/ui/dlgcutoutset.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "chromela/doc/settings.h"
#include "chromela/ui/dataexchange.h"
#include "controls/smartedit.h"

DlgCutoutSet::DlgCutoutSet(QWidget* parent) : CDataDialog(104, QStringLiteral("色块区分"), parent) {
  auto* group = new QGroupBox(QStringLiteral("参数设置"), this);
  auto* grid = new QGridLayout(group);
  m_pColourCountEdit = Item(new CSmartEdit(group), "edit", 1001);
  m_pMinRegionEdit = Item(new CSmartEdit(group), "edit", 1002);
  grid->addWidget(new QLabel(QStringLiteral("色彩数:"), group), 0, 0);
  grid->addWidget(m_pColourCountEdit, 0, 1);
  grid->addWidget(Item(new CLinkSlider(group), "slider", 1019), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("最小区域像素:"), group), 1, 0);
  grid->addWidget(m_pMinRegionEdit, 1, 1);
  grid->addWidget(Item(new CLinkSlider(group), "slider", 1020), 1, 2);

  // The edge fidelity keeps its value but is never shown.
  auto* fidelityLabel = new QLabel(QStringLiteral("边缘逼真度:"), group);
  m_pEdgeFidelityEdit = Item(new QLineEdit(group), "edit", 1003);
  grid->addWidget(fidelityLabel, 2, 0);
  grid->addWidget(m_pEdgeFidelityEdit, 2, 1);
  fidelityLabel->hide();
  m_pEdgeFidelityEdit->hide();

  auto* page = new QVBoxLayout(this);
  page->addWidget(group);
  AddOkCancel(page);
}

void DlgCutoutSet::GetParams(int& colourCount, int& minRegion, int& edgeFidelity) const {
  colourCount = static_cast<int>(m_nColourCount);
  minRegion = static_cast<int>(m_nMinRegion);
  edgeFidelity = static_cast<int>(m_nEdgeFidelity);
}

void DlgCutoutSet::DoDataExchange(CDataExchange& dx) {
  // No range here: the linked edits keep their values in range as they are typed.
  dx.Text(m_pColourCountEdit, m_nColourCount);
  dx.Text(m_pMinRegionEdit, m_nMinRegion);
  dx.Text(m_pEdgeFidelityEdit, m_nEdgeFidelity);
}

void DlgCutoutSet::OnInitDialog() {
  // The initial fields go in before the links, so they are not clamped.
  UpdateData(false);
  LinkEdit(m_pColourCountEdit, 1019, 1, 255, 1, DefaultColourCount);
  LinkEdit(m_pMinRegionEdit, 1020, 1, 1000, 1, DefaultMinRegionPixels);
}

void DlgCutoutSet::OnOK() {
  if (!UpdateData(true)) return;
  DefaultMinRegionPixels = static_cast<int>(m_nMinRegion);
  DefaultColourCount = static_cast<int>(m_nColourCount);
  accept();
}

#include "chromela/ui/dlgpathfilterset.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "chromela/doc/settings.h"
#include "chromela/ui/dataexchange.h"
#include "controls/smartedit.h"

DlgPathFilterSet::DlgPathFilterSet(QWidget* parent) : CDataDialog(107, QStringLiteral("边界平滑"), parent) {
  m_pSmoothnessEdit = Item(new CSmartEdit(this), "edit", 1014);
  m_pExtractAgain = Item(new QCheckBox(QStringLiteral("重新提取边界"), this), "check", 1015);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("平滑度(1-100):"), this), 0, 0);
  grid->addWidget(m_pSmoothnessEdit, 0, 1);
  grid->addWidget(Item(new CLinkSlider(this), "slider", 1020), 1, 0, 1, 2);
  grid->addWidget(m_pExtractAgain, 2, 0, 1, 2);
  auto* page = new QVBoxLayout(this);
  page->addLayout(grid);
  AddOkCancel(page);
}

void DlgPathFilterSet::DoDataExchange(CDataExchange& dx) {
  dx.Text(m_pSmoothnessEdit, m_nSmoothness);
  dx.MinMax(m_nSmoothness, 1u, 100u);
  dx.Check(m_pExtractAgain, m_bExtractAgain);
}

void DlgPathFilterSet::OnInitDialog() {
  UpdateData(false);
  LinkEdit(m_pSmoothnessEdit, 1020, 1, 100, 2, DefaultSmoothness);
}

void DlgPathFilterSet::OnOK() {
  if (!UpdateData(true)) return;
  m_nSmoothValue = 100 - static_cast<int>(m_nSmoothness);
  DefaultSmoothness = static_cast<int>(m_nSmoothness);
  accept();
}

#include "chromela/ui/dlgcommonset.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "chromela/doc/settings.h"
#include "chromela/ui/dataexchange.h"
#include "controls/colourpicker.h"
#include "controls/smartedit.h"

DlgCommonSet::DlgCommonSet(QWidget* parent) : CDataDialog(109, QStringLiteral("选项"), parent) {
  auto* group = new QGroupBox(QStringLiteral("绘制图纸"), this);
  auto* grid = new QGridLayout(group);
  m_pSizeMinEdit = Item(new CSmartEdit(group), "edit", 1017);
  m_pSizeMaxEdit = Item(new CSmartEdit(group), "edit", 1001);
  grid->addWidget(new QLabel(QStringLiteral("标号大小:"), group), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("最小值:"), group), 0, 1);
  grid->addWidget(m_pSizeMinEdit, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("px"), group), 0, 3);
  grid->addWidget(Item(new CLinkSlider(group), "slider", 1021), 0, 4);
  grid->addWidget(new QLabel(QStringLiteral("最大值:"), group), 1, 1);
  grid->addWidget(m_pSizeMaxEdit, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("px"), group), 1, 3);
  grid->addWidget(Item(new CLinkSlider(group), "slider", 1022), 1, 4);

  // The pickers keep their own texts, so their popups offer "自动" and "其它颜色...".
  m_pLabelColour = Item(new CColourPicker(group), "button", 1018);
  m_pOutlineColour = Item(new CColourPicker(group), "button", 1019);
  grid->addWidget(new QLabel(QStringLiteral("标号颜色:"), group), 2, 0);
  grid->addWidget(m_pLabelColour, 2, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("轮廓颜色:"), group), 3, 0);
  grid->addWidget(m_pOutlineColour, 3, 1, 1, 2);

  auto* page = new QVBoxLayout(this);
  page->addWidget(group);
  AddOkCancel(page);
}

void DlgCommonSet::DoDataExchange(CDataExchange& dx) {
  dx.Text(m_pSizeMinEdit, m_nLabelSizeMin);
  dx.MinMax(m_nLabelSizeMin, 2u, 100u);
  dx.Text(m_pSizeMaxEdit, m_nLabelSizeMax);
  dx.MinMax(m_nLabelSizeMax, 2u, 100u);
}

void DlgCommonSet::OnInitDialog() {
  m_nLabelSizeMin = static_cast<UINT>(LabelSizeMin);
  m_nLabelSizeMax = static_cast<UINT>(LabelSizeMax);
  m_pOutlineColour->SetColour(OutlineColour);
  m_pLabelColour->SetColour(LabelColour);
  // Loaded before the links: a stored size that the exchange accepts but the
  // slider's range does not (a largest size of 2 to 4) opens as stored.
  UpdateData(false);
  LinkEdit(m_pSizeMinEdit, 1021, 1, 100, 1, LabelSizeMin);
  LinkEdit(m_pSizeMaxEdit, 1022, 5, 100, 1, LabelSizeMax);
}

void DlgCommonSet::OnOK() {
  if (!UpdateData(true)) return;
  LabelSizeMin = static_cast<int>(m_nLabelSizeMin);
  LabelSizeMax = static_cast<int>(m_nLabelSizeMax);
  OutlineColour = m_pOutlineColour->GetColour();
  LabelColour = m_pLabelColour->GetColour();
  accept();
}

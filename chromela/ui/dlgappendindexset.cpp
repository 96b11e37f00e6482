#include "chromela/ui/dlgappendindexset.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "chromela/ui/dataexchange.h"

DlgAppendIndexSet::DlgAppendIndexSet(QWidget* parent) : CDataDialog(108, QStringLiteral("标号设置"), parent) {
  m_pValueEdit = Item(new QLineEdit(this), "edit", 1016);
  m_pSizeEdit = Item(new QLineEdit(this), "edit", 1001);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("标号值:"), this), 0, 0);
  grid->addWidget(m_pValueEdit, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("大小:"), this), 1, 0);
  grid->addWidget(m_pSizeEdit, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("px"), this), 1, 2);
  auto* page = new QVBoxLayout(this);
  page->addLayout(grid);
  AddOkCancel(page);
}

void DlgAppendIndexSet::DoDataExchange(CDataExchange& dx) {
  dx.Text(m_pValueEdit, m_nIndexValue);
  dx.Text(m_pSizeEdit, m_nSize);
  dx.MinMax(m_nSize, 1, 1000);
}

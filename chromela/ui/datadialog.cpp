#include "chromela/ui/datadialog.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "chromela/ui/dataexchange.h"
#include "chromela/ui/uiservices.h"
#include "controls/smartedit.h"

CDataDialog::CDataDialog(int templateId, const QString& caption, QWidget* parent) : QDialog(parent) {
  SetItemName(this, "dialog", templateId);
  setWindowTitle(caption);
}

int CDataDialog::DoModal() {
  InitOnce();
  return Ui().RunDialog(*this);
}

bool CDataDialog::UpdateData(bool saveAndValidate) {
  CDataExchange dx(saveAndValidate);
  DoDataExchange(dx);
  return !dx.Failed();
}

void CDataDialog::OnInitDialog() { UpdateData(false); }

void CDataDialog::OnOK() {
  if (UpdateData(true)) accept();
}

void CDataDialog::showEvent(QShowEvent* e) {
  // Shown without DoModal (exec, show): still initialised before it is seen.
  InitOnce();
  QDialog::showEvent(e);
}

void CDataDialog::InitOnce() {
  if (m_bInitialised) return;
  m_bInitialised = true;
  OnInitDialog();
}

void CDataDialog::AddOkCancel(QBoxLayout* layout, const QString& ok, const QString& cancel) {
  m_pOk = Item(new QPushButton(ok, this), "button", 1);
  m_pCancel = Item(new QPushButton(cancel, this), "button", 2);
  m_pOk->setDefault(true);
  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(m_pOk);
  row->addWidget(m_pCancel);
  layout->addLayout(row);
}

void CDataDialog::WritePartner(QLineEdit* edit, const QString& text) {
  const QSignalBlocker quiet(edit);
  edit->setText(text);
}

void CDataDialog::LinkEdit(CSmartEdit* edit, int sliderId, int min, int max, int steps, int value) {
  edit->LinkSlider(this, sliderId);
  edit->SetRange(min, max, steps);
  edit->SetValue(value);
}

void CDataDialog::SetItemName(QObject* o, const char* prefix, int id) {
  o->setObjectName(QString::fromLatin1(prefix) + QString::number(id));
}

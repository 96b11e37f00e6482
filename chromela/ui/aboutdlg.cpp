#include "chromela/ui/aboutdlg.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dialog100"));
  setWindowTitle(QStringLiteral("关于 Tintara2.12"));

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("icon128"));
  icon->setPixmap(QIcon(QStringLiteral(":/icons/chromela.svg")).pixmap(32, 32));

  auto* name = new QLabel(QStringLiteral("Tintara2.12"), this);
  name->setObjectName(QStringLiteral("static_name"));

  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName(QStringLiteral("button1"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* row = new QHBoxLayout;
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addSpacing(10);
  row->addWidget(name, 1, Qt::AlignVCenter);
  row->addWidget(ok, 0, Qt::AlignTop);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(14, 14, 14, 14);
  page->addLayout(row);
  // 235 x 55 dialog units at the usual 8-point font.
  setFixedSize(353, 90);
}

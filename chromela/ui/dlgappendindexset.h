#pragma once
// DlgAppendIndexSet: the value and the size of a label placed by hand on the
// outline sheet. The caller sets the value before showing it and reads the
// size after OK.

#include "chromela/ui/datadialog.h"

class QLineEdit;

class DlgAppendIndexSet : public CDataDialog {
  Q_OBJECT

 public:
  explicit DlgAppendIndexSet(QWidget* parent = nullptr);

  int m_nIndexValue = 0;  // any integer
  int m_nSize = 10;       // pixels, 1 to 1000

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  QLineEdit* m_pValueEdit = nullptr;
  QLineEdit* m_pSizeEdit = nullptr;
};

#pragma once
// DlgPathFilterSet: the smoothness of the outlines (1 to 100) and whether the
// outlines are extracted again. It starts from the smoothness of the
// settings and stores the confirmed value back.

#include "chromela/ui/datadialog.h"
#include "platform/pxtypes.h"

class CSmartEdit;
class QCheckBox;

class DlgPathFilterSet : public CDataDialog {
  Q_OBJECT

 public:
  explicit DlgPathFilterSet(QWidget* parent = nullptr);

  // 100 minus the smoothness, after OK.
  int GetSmoothValue() const { return m_nSmoothValue; }
  BOOL GetExtractAgain() const { return m_bExtractAgain; }

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  void OnInitDialog() override;
  void OnOK() override;

 private:
  UINT m_nSmoothness = 75;
  int m_nSmoothValue = 25;
  BOOL m_bExtractAgain = TRUE;

  CSmartEdit* m_pSmoothnessEdit = nullptr;
  QCheckBox* m_pExtractAgain = nullptr;
};

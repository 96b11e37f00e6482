#pragma once
// DlgCommonSet: the options of the outline sheet: the smallest and largest
// label size and the label and outline colours. It starts from the settings
// and its OK stores all four back.

#include "chromela/ui/datadialog.h"
#include "platform/pxtypes.h"

class CColourPicker;
class CSmartEdit;

class DlgCommonSet : public CDataDialog {
  Q_OBJECT

 public:
  explicit DlgCommonSet(QWidget* parent = nullptr);

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  void OnInitDialog() override;
  void OnOK() override;

 private:
  UINT m_nLabelSizeMin = 0;
  UINT m_nLabelSizeMax = 0;

  CSmartEdit* m_pSizeMinEdit = nullptr;
  CSmartEdit* m_pSizeMaxEdit = nullptr;
  CColourPicker* m_pLabelColour = nullptr;
  CColourPicker* m_pOutlineColour = nullptr;
};

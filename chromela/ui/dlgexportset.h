#pragma once
// DlgExportSet: the output size of the kit in pixels, with the resolution
// carried along in a hidden field. With "保持纵横比" checked, editing one
// side makes the other follow the ratio the dialog was preset with.

#include "chromela/ui/datadialog.h"
#include "platform/pxtypes.h"

class QCheckBox;
class QLineEdit;

class DlgExportSet : public CDataDialog {
  Q_OBJECT

 public:
  explicit DlgExportSet(QWidget* parent = nullptr);

  // The ratio becomes height / width when the width is not 0 (else 1.0).
  void SetParams(UINT resolution, int width, int height);
  void GetParams(UINT& resolution, int& width, int& height) const;

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void OnChangeWidth();
  void OnChangeHeight();

  UINT m_nResolution = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  float m_fWidth = 0.0f;
  float m_fHeight = 0.0f;
  float m_fRatio = 1.0f;  // height / width
  BOOL m_bKeepRatio = TRUE;

  QLineEdit* m_pResolutionEdit = nullptr;
  QLineEdit* m_pWidthEdit = nullptr;
  QLineEdit* m_pHeightEdit = nullptr;
  QCheckBox* m_pKeepRatio = nullptr;
};

#pragma once
// DlgDecBpp: the parameters of a colour-depth reduction: the palette
// (standard or optimised), error diffusion, the target depth (1, 4 or 8 bits)
// and an optional limit on the number of colours. The caller sets the public
// fields before showing it and reads them back after OK.

#include "chromela/ui/datadialog.h"
#include "platform/pxtypes.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class DlgDecBpp : public CDataDialog {
  Q_OBJECT

 public:
  explicit DlgDecBpp(QWidget* parent = nullptr);

  BYTE m_bOptimizedPalette = 0;  // 1: optimised palette, 0: the depth's standard one
  BYTE m_nBpp = 0;               // 1, 4 or 8
  BYTE m_bErrorDiffusion = 0;
  BYTE m_bLimitColors = 0;
  LONG m_nMaxColors = 0;         // 2 to 256; after OK at most the depth's colour count

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  void OnInitDialog() override;
  void OnOK() override;

 private:
  QRadioButton* m_pStandard = nullptr;
  QRadioButton* m_pOptimized = nullptr;
  QCheckBox* m_pErrorDiffusion = nullptr;
  QCheckBox* m_pLimitColors = nullptr;
  QLineEdit* m_pMaxColorsEdit = nullptr;
  QRadioButton* m_pBpp1 = nullptr;
  QRadioButton* m_pBpp4 = nullptr;
  QRadioButton* m_pBpp8 = nullptr;
};

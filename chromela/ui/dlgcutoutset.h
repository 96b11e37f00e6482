#pragma once
// DlgCutoutSet: the colour count and the minimum region size of the colour
// separation, typed or dragged. It starts from the separation defaults of the
// settings and stores the confirmed values back into them.

#include "chromela/ui/datadialog.h"
#include "platform/pxtypes.h"

class CLinkSlider;
class CSmartEdit;
class QLineEdit;

class DlgCutoutSet : public CDataDialog {
  Q_OBJECT

 public:
  explicit DlgCutoutSet(QWidget* parent = nullptr);

  // Colour count, minimum region and edge fidelity (always 5: its field is never shown).
  void GetParams(int& colourCount, int& minRegion, int& edgeFidelity) const;

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  void OnInitDialog() override;
  void OnOK() override;

 private:
  UINT m_nColourCount = 12;
  UINT m_nMinRegion = 10;
  UINT m_nEdgeFidelity = 5;

  CSmartEdit* m_pColourCountEdit = nullptr;
  CSmartEdit* m_pMinRegionEdit = nullptr;
  QLineEdit* m_pEdgeFidelityEdit = nullptr;
};

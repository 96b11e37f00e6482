#pragma once
// DlgImageSize: a new size for the source picture, with the print size in
// centimetres that the pixel size suggests (1000 pixels : 35.277 cm). With
// "保持纵横比" checked, editing one side makes the other follow the
// proportion of the preset size.

#include <cstdint>

#include "chromela/ui/datadialog.h"
#include "platform/pxtypes.h"

class QCheckBox;
class QLineEdit;

class DlgImageSize : public CDataDialog {
  Q_OBJECT

 public:
  explicit DlgImageSize(QWidget* parent = nullptr);

  // Presets both sides, the proportion (1:1 when the height is 0) and the print sizes.
  void SetSize(UINT width, UINT height);
  void GetSize(UINT& width, UINT& height) const;

  // Centimetres that a side of that many pixels prints to.
  static float PrintSize(UINT pixels);

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void OnChangeWidth();
  void OnChangeHeight();
  // The edited side's print size follows it; with keep ratio the other side
  // becomes side x num / den, and its print size follows too.
  void FollowSide(QLineEdit* edited, QLineEdit* editedPrint, QLineEdit* other, QLineEdit* otherPrint,
                  uint64_t num, uint64_t den);
  // Writes one side and its print size into their edits.
  static void ShowSide(QLineEdit* edit, QLineEdit* printEdit, UINT pixels);

  UINT m_nWidth = 0;
  UINT m_nHeight = 0;
  // The proportion width : height kept as the preset's two sides, so that
  // the following side is computed exactly.
  uint64_t m_nRatioWidth = 1;
  uint64_t m_nRatioHeight = 1;
  BOOL m_bKeepRatio = TRUE;
  float m_fPrintWidth = 0.0f;
  float m_fPrintHeight = 0.0f;

  QLineEdit* m_pWidthEdit = nullptr;
  QLineEdit* m_pHeightEdit = nullptr;
  QCheckBox* m_pKeepRatio = nullptr;
  QLineEdit* m_pPrintWidthEdit = nullptr;
  QLineEdit* m_pPrintHeightEdit = nullptr;
};

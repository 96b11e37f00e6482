#pragma once
// The tool property bar: the settings of the active painting tool (brush
// width and colour, bucket colour and tolerance, polygon colour). The object
// lives as long as the frame and keeps the values; its window is made anew
// from the tool's template on every change of tool.

#include <QObject>
#include <QPointer>
#include <QToolBar>

#include "platform/pxtypes.h"

class CDataExchange;
class CPicButton;
class QLineEdit;
class QMainWindow;

// What the tools read from the bar; fields the bar does not provide stay 0.
struct ToolProperty {
  int toolId = 0;
  int brushWidth = 0;
  COLORREF brushColour = 0;
  COLORREF bucketColour = 0;
  int bucketTolerance = 0;
  COLORREF polygonColour = 0;
};

class CToolPropertySetBar : public QObject {
  Q_OBJECT

 public:
  explicit CToolPropertySetBar(QObject* parent = nullptr);
  ~CToolPropertySetBar() override;

  // 131 brush, 132 bucket, 133 polygon; decides the controls and the getter that answers.
  void SetTemplateId(int id) { m_nTemplateId = id; }
  int GetTemplateId() const { return m_nTemplateId; }

  // Makes the window of the stored template at the bottom of the frame; false
  // when there is no such template or a window exists.
  bool Create(QMainWindow* frame);
  void DestroyWindow();
  QToolBar* Window() const { return m_window; }

  // Each answers only while the window of its template is shown.
  bool GetBrushProperty(int& width, COLORREF& colour) const;
  bool GetBucketProperty(COLORREF& colour, int& tolerance) const;
  bool GetPolygonProperty(COLORREF& colour) const;

  // Stores the tool colour; a colour button on show repaints with it.
  void SetColour(COLORREF colour);

 private:
  bool UpdateData(bool saveAndValidate);
  void DoDataExchange(CDataExchange& dx);
  void OnInitDialog();
  void OnBrushWidthKillFocus();
  void OnToleranceChange();
  void OnColourButton();
  void ShowColour();
  bool Shows(int templateId) const;

  int m_nTemplateId = 0;
  int m_nBrushWidth = 1;
  COLORREF m_crToolColour = 0;
  int m_nTolerance = 10;

  QPointer<QToolBar> m_window;
  CPicButton* m_pColourButton = nullptr;
  QLineEdit* m_pWidthEdit = nullptr;
  QLineEdit* m_pToleranceEdit = nullptr;
  bool m_bExchanging = false;
};

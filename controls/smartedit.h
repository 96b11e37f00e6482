#pragma once
// A numeric edit field and the slider that follows it. The edit refuses
// typed characters outside a set of character classes and, while a slider is
// linked, keeps its value inside a range: a value past a bound is clamped,
// the text rewritten and OnBadInput called. The slider writes its position
// back into the edit when it is dragged or paged. Neither owns the other.

#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <climits>
#include <string>

#include "platform/pxtypes.h"

class CLinkSlider;

class CSmartEdit : public QLineEdit {
  Q_OBJECT

 public:
  // Character classes that typing may insert.
  enum InputClass : WORD {
    InputDigits = 0x01,
    InputLetters = 0x02,
    InputReal = 0x04,
    InputOther = 0x08,
    InputSigned = 0x10,
    InputUnderscore = 0x20,
    InputHex = 0x40,
    InputAll = 0xFFFF,
  };

  // The current value before anything set it.
  static constexpr int ValueUnset = INT_MIN;

  explicit CSmartEdit(QWidget* parent = nullptr);
  ~CSmartEdit() override;

  WORD SetCharMask(WORD mask);
  WORD GetCharMask() const { return m_wMask; }

  // Sets the mask, then puts this edit in the place of the parent's plain
  // edit with that control id: same parent, name, geometry, layout slot, tab
  // position, text and look; the plain edit is deleted and the parent owns
  // this one from then on. FALSE (nothing attached, the caller keeps this
  // edit) when there is no such edit or this one already sits in a window.
  // Connections to the replaced edit's signals do not carry over.
  BOOL SubclassEdit(int id, QWidget* parent, WORD mask);

  // Takes the parent's slider with that control id (object name "...<id>").
  void LinkSlider(QWidget* parent, int sliderId);
  void LinkSlider(CLinkSlider* slider);

  BOOL SetRange(int min, int max, int steps);
  BOOL SetRealRange(double min, double max, int steps, const char* format);
  BOOL SetValue(int value);
  BOOL SetRealValue(double value);
  void SetFormat(const char* format);
  BOOL SyncSlider();
  BOOL SetFromSlider(int position);

  // The classes of one typed character, as tested against the mask.
  static WORD CharClasses(char32_t c);

  static CSmartEdit* FindItem(const QWidget* parent, int id);

 protected:
  // Typed input refused or a value clamped; the default beeps.
  virtual void OnBadInput();

  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;

 private:
  void OnUpdate();
  // Writes the text and runs the range check even when the text stays the same.
  void WriteText(const std::string& text);
  bool Accepts(char32_t c) const { return (CharClasses(c) & m_wMask) != 0; }

  WORD m_wMask = InputAll;
  QPointer<CLinkSlider> m_pSlider;
  std::string m_strFormat;
  int m_nSteps = 1;
  bool m_bReal = false;
  int m_nMin = 0;
  int m_nMax = 0;
  int m_nCurrent = ValueUnset;
  int m_nRange = 0;
  double m_dRealMin = 0.0;
  double m_dRealMax = 0.0;
  double m_dRealValue = 0.0;
  double m_dRealRange = 0.0;
  int m_nUpdateDepth = 0;  // nesting of OnUpdate through its own rewrite
};

// Horizontal unless asked otherwise, over 0..100 until SetRange. A Qt
// vertical slider already has its maximum at the top, so positions need no
// mirroring in either direction.
class CLinkSlider : public QSlider {
  Q_OBJECT

 public:
  explicit CLinkSlider(QWidget* parent = nullptr);
  explicit CLinkSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

  void SetEdit(CSmartEdit* edit);
  void SetSliderPos(int value);
  // The range without a repaint; the page step becomes a fifth of it.
  void SetRange(int min, int max);

  static CLinkSlider* FindItem(const QWidget* parent, int id);

 private:
  void OnAction(int action);

  QPointer<CSmartEdit> m_pEdit;
};

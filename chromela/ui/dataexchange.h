#pragma once
// Data exchange between a dialog's fields and its controls, with the
// framework's rules: loading writes every field into its control; saving
// reads every control back, and a text that does not convert or a value
// outside its range shows the framework's message, gives the focus back to
// the control with its text selected and fails the whole exchange. Once the
// exchange failed, later calls do nothing, so the fields after the failing
// one keep their values and the dialog stays open.
//
// Numbers are read and written in the "C" locale; floats are shown with
// "%.*g" and 6 significant digits.

#include <QString>
#include <cstdint>
#include <optional>

#include "platform/pxtypes.h"

class QAbstractButton;
class QLineEdit;

// An integer as the framework reads it: blanks around an optional sign and
// decimal digits, nothing else; values beyond the int range are clamped.
std::optional<int> ParseDialogInt(const QString& text);
// The same without a minus sign; values beyond the UINT range are clamped.
std::optional<UINT> ParseDialogUInt(const QString& text);
// A decimal number (digits, an optional point and exponent) between blanks,
// finite and within the float range; "inf", "nan" and hex forms are refused.
std::optional<float> ParseDialogFloat(const QString& text);
// How a float field is written into its edit.
QString FormatDialogFloat(float value);

// The framework's messages for texts that do not convert and values out of range.
QString ParseIntMessage();
QString ParseUIntMessage();
QString ParseRealMessage();
QString IntRangeMessage(int64_t min, int64_t max);
QString RealRangeMessage(double min, double max);

// Sides of a picture typed into a size dialog.
inline constexpr UINT kMinPictureSide = 1;
inline constexpr UINT kMaxPictureSide = 65535;
// Whether a 24-bit picture of that size fits the picture memory limit.
bool PictureSizeFits(uint64_t width, uint64_t height);
// The picture library's own text for a size past that limit.
QString PictureMemoryMessage();

class CDataExchange {
 public:
  explicit CDataExchange(bool saveAndValidate) : m_bSaveAndValidate(saveAndValidate) {}

  bool SaveAndValidate() const { return m_bSaveAndValidate; }
  bool Failed() const { return m_bFailed; }

  // Field <-> edit.
  void Text(QLineEdit* edit, int& value);
  void Text(QLineEdit* edit, UINT& value);
  void Text(QLineEdit* edit, float& value);
  // Field <-> check box or radio button (checked is 1).
  void Check(QAbstractButton* box, BOOL& value);

  // Range of the value just exchanged with an edit; checked only when
  // saving (a loaded value out of range is shown as it is).
  void MinMax(int value, int min, int max);
  void MinMax(UINT value, UINT min, UINT max);
  void MinMax(float value, float min, float max);
  // A picture of width x height must fit the picture memory limit; the
  // edit is the one reported on.
  void PictureSize(QLineEdit* edit, uint64_t width, uint64_t height);

  // Shows the message (through the program's message box), then fails on
  // the control. Does nothing once the exchange failed.
  void Fail(QLineEdit* edit, const QString& message);
  // Marks the exchange failed and returns the focus to the control.
  void Fail(QLineEdit* edit);

  // The edit last exchanged: the one a range check reports on.
  QLineEdit* LastEdit() const { return m_pLastEdit; }

 private:
  // Loading shows the value; saving takes the parsed text or fails with the message.
  template <class T, class Parse, class Show>
  void Exchange(QLineEdit* edit, T& value, Parse parse, Show show, const QString& message);

  bool m_bSaveAndValidate;
  bool m_bFailed = false;
  QLineEdit* m_pLastEdit = nullptr;
};

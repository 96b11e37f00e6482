#pragma once
// CDataDialog: the base of the program's modal dialogs. A dialog keeps its
// values in fields, moves them to and from its controls in DoDataExchange,
// initialises itself once before it is shown and closes with OK only after
// the exchange from the controls has succeeded. Dialog items carry their
// control id in their object name ("edit1001", "button1"), so tests and
// handlers find them by id.

#include <QDialog>
#include <QString>

class CDataExchange;
class CSmartEdit;
class QBoxLayout;
class QLineEdit;
class QPushButton;

class CDataDialog : public QDialog {
  Q_OBJECT

 public:
  // templateId names the dialog ("dialog104"); no parent window by default.
  CDataDialog(int templateId, const QString& caption, QWidget* parent = nullptr);

  // Initialises the dialog (once), then runs it through the program's
  // UiServices. Returns QDialog::Accepted or QDialog::Rejected.
  int DoModal();

  // Runs the exchange; false when a control's text was refused (its message
  // has been shown and the focus is back on that control).
  bool UpdateData(bool saveAndValidate = true);

  QPushButton* OkButton() const { return m_pOk; }
  QPushButton* CancelButton() const { return m_pCancel; }

 protected:
  virtual void DoDataExchange(CDataExchange& dx) = 0;
  // The default loads the fields into the controls.
  virtual void OnInitDialog();
  // The default closes with OK after a successful exchange from the controls.
  virtual void OnOK();

  void showEvent(QShowEvent* e) override;

  // Gives a dialog item its object name: prefix and control id.
  template <class T>
  static T* Item(T* w, const char* prefix, int id) {
    SetItemName(w, prefix, id);
    return w;
  }
  // The OK (id 1) and Cancel (id 2) buttons, right-aligned in a new row of
  // the layout; OK is the default button.
  void AddOkCancel(QBoxLayout* layout, const QString& ok = QStringLiteral("确定"),
                   const QString& cancel = QStringLiteral("取消"));
  // Writes the partner of a paired edit without raising its change
  // handlers, so that the pair cannot ping-pong.
  static void WritePartner(QLineEdit* edit, const QString& text);
  // Links a numeric edit to the dialog's slider of that id, gives it its
  // range and shows the value (refused, and the text kept, outside the range).
  void LinkEdit(CSmartEdit* edit, int sliderId, int min, int max, int steps, int value);

 private:
  static void SetItemName(QObject* o, const char* prefix, int id);
  void InitOnce();

  bool m_bInitialised = false;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pCancel = nullptr;
};

#include "chromela/ui/mycolordialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "chromela/ui/uiservices.h"
#include "controls/sysdraw.h"

namespace {

const QString kPantone = QStringLiteral("PANTONE");
const QString kCaption = QStringLiteral("Tintara-颜色");
// Titles are read up to this many characters.
constexpr int kMaxTitle = 255;
// The width of the window that shows the colour's name.
constexpr int kNameWindowWidth = 234;

// What the window shows as its text.
QString WindowText(const QWidget* w) {
  if (const auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (const auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  if (const auto* box = qobject_cast<const QGroupBox*>(w)) return box->title();
  return w->windowTitle();
}

// Only the program's own windows can be read: windows of other processes
// are out of reach. Qt keeps no stacking order across windows, so none ends
// the search early; this dialog's kind is never the source.
QWidget* FindSourceWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const QString title = w->windowTitle().left(kMaxTitle);
    if (title.isEmpty() || title.contains(kCaption)) continue;
    if (title.contains(kPantone)) return w;
  }
  return nullptr;
}

QWidget* FindNameWindow(const QWidget* source) {
  for (QWidget* child : source->findChildren<QWidget*>())
    if (child->width() == kNameWindowWidth && WindowText(child).contains(kPantone)) return child;
  return nullptr;
}

}  // namespace

CMyColorDialog::CMyColorDialog(COLORREF clrInit, QColorDialog::ColorDialogOptions flags, QWidget* parent)
    : QColorDialog(ToQColor(clrInit), parent) {
  setOptions(flags | QColorDialog::DontUseNativeDialog);
  setWindowTitle(kCaption);
}

CMyColorDialog::~CMyColorDialog() = default;

int CMyColorDialog::DoModal() { return Ui().RunDialog(*this); }

COLORREF CMyColorDialog::GetColor() const { return ToColorref(currentColor()); }

void CMyColorDialog::done(int result) {
  if (result == QDialog::Accepted && OnColorOK()) return;
  QColorDialog::done(result);
}

bool CMyColorDialog::OnColorOK() {
  const QWidget* source = FindSourceWindow();
  const QWidget* name = source ? FindNameWindow(source) : nullptr;
  m_strColorName = name ? WindowText(name) : QString();
  return false;
}

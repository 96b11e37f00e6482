#include "chromela/ui/dlgcurpalette.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

#include "chromela/ui/uiservices.h"

namespace {

// Control ids of the window's items.
constexpr int IDC_PALETTE_GRID = 1004;
constexpr int IDC_COLOUR_SWATCH = 1005;
constexpr int IDC_COLOUR_NAME = 1006;
constexpr int IDC_ADD_COLOUR = 1013;
constexpr int IDC_DELETE_COLOUR = 1015;
constexpr int IDC_APPLY_COLOURS = 1016;

const QString kCaption = QStringLiteral("提示");

QString ItemName(const char* prefix, int id) { return QString::fromLatin1(prefix) + QString::number(id); }

// The swatch: a black frame whose inside the window fills with the colour.
class ColourSwatch : public QWidget {
 public:
  ColourSwatch(QWidget* parent, const COLORREF& colour) : QWidget(parent), m_colour(colour) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(rect().adjusted(1, 1, -1, -1),
                     QColor(GetRValue(m_colour), GetGValue(m_colour), GetBValue(m_colour)));
  }

 private:
  const COLORREF& m_colour;
};

// The grid's colour dialog goes through the program's services too.
bool ChooseCellColour(QWidget* owner, COLORREF initial, COLORREF& chosen) {
  const std::optional<COLORREF> colour = Ui().ChooseColour(owner, initial);
  if (!colour) return false;
  chosen = *colour;
  return true;
}

}  // namespace

DlgCurPalette::DlgCurPalette(QWidget* parent) : QDialog(parent), m_PanelPalette(this) {
  setObjectName(ItemName("dialog", kTemplateId));
  setWindowTitle(QStringLiteral("调色板"));

  m_pSwatch = new ColourSwatch(this, m_crCurrent);
  m_pSwatch->setObjectName(ItemName("static", IDC_COLOUR_SWATCH));
  m_pSwatch->setGeometry(DialogRect(0, 1, 13, 13));

  m_pNameEdit = new QLineEdit(this);
  m_pNameEdit->setObjectName(ItemName("edit", IDC_COLOUR_NAME));
  m_pNameEdit->setReadOnly(true);
  m_pNameEdit->setGeometry(DialogRect(17, 0, 72, 14));

  struct ButtonRow {
    int id;
    const char* text;
    int x;
    void (DlgCurPalette::*handler)();
  };
  const ButtonRow buttons[] = {{IDC_ADD_COLOUR, "+", 92, &DlgCurPalette::OnAddColour},
                               {IDC_DELETE_COLOUR, "-", 107, &DlgCurPalette::OnDeleteColour},
                               {IDC_APPLY_COLOURS, "√", 124, &DlgCurPalette::OnApplyColours}};
  for (const ButtonRow& row : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(row.text), this);
    button->setObjectName(ItemName("button", row.id));
    // Enter belongs to the window (OK), never to a button.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(DialogRect(row.x, 1, 16, 14));
    connect(button, &QPushButton::clicked, this, row.handler);
  }

  // The grid sits where the template's frame is and, like a static control,
  // takes no keyboard focus.
  m_PanelPalette.setObjectName(ItemName("static", IDC_PALETTE_GRID));
  m_PanelPalette.setFocusPolicy(Qt::NoFocus);
  m_PanelPalette.setGeometry(DialogRect(0, 18, 168, 170));
  m_PanelPalette.SetColorChooser(ChooseCellColour);
  connect(&m_PanelPalette, &CPanelColorPalette::PaletteColor, this, &DlgCurPalette::OnPaletteColour);

  resize(DialogRect(0, 0, 168, 190).size());
}

DlgCurPalette::~DlgCurPalette() = default;

int DlgCurPalette::DoModal() {
  UpdateData(false);
  return Ui().RunDialog(*this);
}

QRect DlgCurPalette::DialogRect(int x, int y, int width, int height) const {
  // The framework's dialog base units: the average width of the Latin
  // letters and the line height of the window's font.
  const QFontMetrics metrics(font());
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  const int baseX = std::max((letters / 26 + 1) / 2, 1);
  const int baseY = std::max(metrics.height(), 1);
  auto scaleX = [baseX](int v) { return v * baseX / 4; };
  auto scaleY = [baseY](int v) { return v * baseY / 8; };
  return QRect(scaleX(x), scaleY(y), scaleX(width), scaleY(height));
}

void DlgCurPalette::SetCurrentColour(COLORREF colour) {
  m_crCurrent = colour;
  m_pSwatch->update();
}

void DlgCurPalette::UpdateData(bool saveAndValidate) {
  if (saveAndValidate)
    m_strColorName = m_pNameEdit->text();
  else
    m_pNameEdit->setText(m_strColorName);
}

// The grid's colour and index travel with the notice; the index is not needed.
void DlgCurPalette::OnPaletteColour(COLORREF colour, int) {
  SetCurrentColour(colour);
  QString name = QString::fromStdString(m_PanelPalette.GetNameByValue(m_crCurrent));
  if (name.isEmpty()) {
    name = QStringLiteral("<%1,%2,%3>")
               .arg(GetRValue(m_crCurrent))
               .arg(GetGValue(m_crCurrent))
               .arg(GetBValue(m_crCurrent));
  }
  m_strColorName = name;
  UpdateData(false);
}

void DlgCurPalette::OnAddColour() {
  int count = 0;
  m_PanelPalette.GetShowPalette(count);
  if (count >= kMaxColours) {
    Ui().MessageBox(this, QStringLiteral("调色板最多只能有%1种颜色!").arg(kMaxColours), kCaption, MsgButtons::Ok,
                    MsgIcon::None);
    return;
  }
  if (const std::optional<COLORREF> colour = Ui().ChooseColour(this, 0)) m_PanelPalette.AddNewColor(*colour);
}

void DlgCurPalette::OnDeleteColour() {
  if (Ui().MessageBox(this, QStringLiteral("是否要删除该颜色?"), kCaption, MsgButtons::YesNo, MsgIcon::None) ==
      IDYES)
    m_PanelPalette.DeleteColor(m_crCurrent);
}

void DlgCurPalette::OnApplyColours() {
  if (Ui().MessageBox(this, QStringLiteral("是否应用颜色设置?"), kCaption, MsgButtons::YesNo, MsgIcon::None) ==
      IDYES)
    OnOK();
}

void DlgCurPalette::OnOK() {
  UpdateData(true);
  accept();
}

void DlgCurPalette::keyPressEvent(QKeyEvent* event) {
  const bool plain = event->modifiers() == Qt::NoModifier ||
                     (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    OnOK();
    return;
  }
  QDialog::keyPressEvent(event);  // Esc cancels
}

void DlgCurPalette::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The grid keeps its top left corner and reaches the right and bottom edges.
  const QRect grid = m_PanelPalette.geometry();
  m_PanelPalette.setGeometry(grid.left(), grid.top(), std::max(event->size().width() - grid.left(), 0),
                             std::max(event->size().height() - grid.top(), 0));
  m_PanelPalette.viewport()->update();
}

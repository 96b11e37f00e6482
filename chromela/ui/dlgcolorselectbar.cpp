#include "chromela/ui/dlgcolorselectbar.h"

namespace {

constexpr int IDC_PALETTE_GRID = 1004;

}  // namespace

DlgColorSelectBar::DlgColorSelectBar(QWidget* parent)
    : QDockWidget(parent), m_PanelPalette(this), m_dlgPalette(nullptr) {
  setObjectName(QStringLiteral("DlgColorSelectBar"));
  // Like a static control, the grid takes no keyboard focus.
  m_PanelPalette.setObjectName(QStringLiteral("static%1").arg(IDC_PALETTE_GRID));
  m_PanelPalette.setFocusPolicy(Qt::NoFocus);
  setWidget(&m_PanelPalette);

  // The bar owns the palette window, which stays a window of its own.
  m_dlgPalette.setParent(this, m_dlgPalette.windowFlags());
  m_dlgPalette.show();
}

DlgColorSelectBar::~DlgColorSelectBar() = default;

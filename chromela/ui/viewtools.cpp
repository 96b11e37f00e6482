#include "chromela/ui/viewtools.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <iterator>
#include <optional>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/commandids.h"
#include "chromela/ui/dlgappendindexset.h"
#include "chromela/ui/mainframe.h"
#include "chromela/ui/uiservices.h"
#include "controls/sysdraw.h"
#include "imagelib/core/pximage.h"

namespace {

// What a tool command checks and what it switches.
struct ToolCommand {
  int id;
  int mode;              // display mode the tool needs to start, -1 for any
  bool checkOnBothWays;  // the mode check guards switching off as well
  bool hasBar;           // the tool property bar shows the tool's template
};

constexpr ToolCommand kToolCommands[] = {
    {ID_TOOL_BRUSH, CChromelaView::ModeEffect, false, true},
    {ID_TOOL_BUCKET, CChromelaView::ModeEffect, false, true},
    {ID_TOOL_PICKER, -1, false, false},
    {ID_TOOL_POLYGON, CChromelaView::ModeEffect, true, true},
    {ID_TOOL_LABEL, CChromelaView::ModeDrawing, false, false},
};

const QString kNeedEffectMode = QStringLiteral("请先切换到数字油画效果视图!");
const QString kNeedDrawingMode = QStringLiteral("请先切换到数字油画图纸视图!");

// Row of the picture (from the bottom) under a row counted from the top.
LONG BottomUp(const PxImage& image, LONG y) { return LONG(image.GetHeight()) - 1 - y; }

// The label dialog, started at the value the label will show; the size it gives.
std::optional<int> AskHandLabelSize(int value) {
  DlgAppendIndexSet dlg;
  dlg.m_nIndexValue = value;
  if (dlg.DoModal() != QDialog::Accepted) return std::nullopt;
  return dlg.m_nSize;
}

}  // namespace

CViewTools::CViewTools(CChromelaView& view) : QObject(&view), m_view(view) {
  setObjectName(QStringLiteral("viewtools"));
  RegisterCommands(view.Commands());
  view.SetToolHandler(this);
}

void CViewTools::RegisterCommands(CommandTarget& target) {
  for (const ToolCommand& tool : kToolCommands) {
    target.OnCommand(tool.id, [this, id = tool.id] { OnToolCommand(id); });
    target.OnUpdate(tool.id, [this, id = tool.id](CCmdUI& ui) {
      const CChromelaDoc* doc = Document();
      ui.SetCheck(doc && doc->m_nCurAction == id);
    });
  }
}

void CViewTools::OnToolBrush() { OnToolCommand(ID_TOOL_BRUSH); }
void CViewTools::OnToolBucket() { OnToolCommand(ID_TOOL_BUCKET); }
void CViewTools::OnToolPicker() { OnToolCommand(ID_TOOL_PICKER); }
void CViewTools::OnToolPolygon() { OnToolCommand(ID_TOOL_POLYGON); }
void CViewTools::OnToolLabel() { OnToolCommand(ID_TOOL_LABEL); }

void CViewTools::OnToolCommand(int id) {
  const auto* tool = std::find_if(std::begin(kToolCommands), std::end(kToolCommands),
                                  [id](const ToolCommand& t) { return t.id == id; });
  CChromelaDoc* doc = Document();
  if (tool == std::end(kToolCommands) || !doc) return;
  const bool active = doc->m_nCurAction == id;
  if (tool->mode >= 0 && (!active || tool->checkOnBothWays) && m_view.GetDisplayMode() != tool->mode) {
    AfxMessageBox(tool->mode == CChromelaView::ModeDrawing ? kNeedDrawingMode : kNeedEffectMode);
    return;
  }
  // A stroke or polygon being entered is given up with its tool, and its
  // track leaves the screen.
  doc->m_ToolPoints.clear();
  m_view.viewport()->update();
  doc->m_nCurAction = active ? 0 : id;
  if (CMainFrame* frame = Frame(); frame && tool->hasBar) frame->ShowToolPropertyBar(id, !active);
}

CChromelaDoc* CViewTools::Document() const { return m_view.GetDocument(); }

CMainFrame* CViewTools::Frame() const { return qobject_cast<CMainFrame*>(m_view.window()); }

void CViewTools::ReadToolProperty(int tool) {
  if (CMainFrame* frame = Frame()) {
    frame->GetToolProperty(tool, m_ToolProperty);
  } else {
    m_ToolProperty = ToolProperty{};
  }
}

void CViewTools::ToImage(LONG& x, LONG& y) const {
  m_view.ClientToImage(Document(), m_view.GetDisplayImage(), x, y);
}

void CViewTools::UpdateCommands() const {
  if (CMainFrame* frame = Frame()) frame->UpdateCommandUI();
}

void CViewTools::OnLButtonDown(int cx, int cy) {
  CChromelaDoc* doc = Document();
  if (!doc || doc->IsBusy()) return;
  PxImage* image = m_view.GetDisplayImage();
  LONG x = cx, y = cy;
  switch (doc->m_nCurAction) {
    case ID_TOOL_BRUSH:
      ReadToolProperty(ID_TOOL_BRUSH);
      doc->m_crToolColour = m_ToolProperty.brushColour;
      doc->m_ToolPoints.clear();
      ToImage(x, y);
      doc->m_ToolPoints.push_back(POINT{x, y});
      m_bDragging = true;
      break;

    case ID_TOOL_BUCKET:
      if (!image) return;
      ReadToolProperty(ID_TOOL_BUCKET);
      doc->PushUndo();
      ToImage(x, y);
      image->FloodFill(x, BottomUp(*image, y), PxImage::ColorRefToRGBQuad(m_ToolProperty.bucketColour),
                       BYTE(m_ToolProperty.bucketTolerance & 0xFF), 255, false);
      m_view.viewport()->update();
      UpdateCommands();
      break;

    case ID_TOOL_PICKER: {
      if (!image || !image->IsValid()) return;
      ToImage(x, y);
      // The ground around the picture has no colour to take.
      if (!image->IsInside(x, BottomUp(*image, y))) return;
      const RGBQUAD c = image->GetPixelColor(x, BottomUp(*image, y), true);
      if (CMainFrame* frame = Frame()) frame->SetToolColour(PxImage::RGBQuadToColorRef(c));
      break;
    }

    case ID_TOOL_POLYGON:
      if (!image || !image->IsValid()) return;
      ReadToolProperty(ID_TOOL_POLYGON);
      ToImage(x, y);
      doc->m_ToolPoints.push_back(POINT{x, y});
      m_view.viewport()->update();
      break;

    case ID_TOOL_LABEL:
      if (!m_view.IsDrawingMode() || !image) return;
      ToImage(x, y);
      doc->AddHandLabel(x, BottomUp(*image, y), AskHandLabelSize);
      break;

    default: break;
  }
}

void CViewTools::OnMouseMove(int cx, int cy) {
  if (!m_bDragging) return;
  CChromelaDoc* doc = Document();
  const PxImage* image = m_view.GetDisplayImage();
  if (!doc || doc->IsBusy() || !image || !image->IsValid()) return;
  LONG x = cx, y = cy;
  ToImage(x, y);
  doc->m_ToolPoints.push_back(POINT{x, y});
  UpdateTrack(m_ToolProperty.brushWidth);
}

void CViewTools::OnLButtonUp(int, int) {
  const bool stroke = m_bDragging;
  m_bDragging = false;
  CChromelaDoc* doc = Document();
  // A stroke needs its own press: one begun while an operation ran was refused.
  if (!stroke || !doc || doc->IsBusy() || doc->m_nCurAction != ID_TOOL_BRUSH) return;
  doc->PushUndo();
  ReadToolProperty(ID_TOOL_BRUSH);
  doc->m_nBrushWidth = m_ToolProperty.brushWidth;
  doc->m_crToolColour = m_ToolProperty.brushColour;
  doc->ApplyBrushStroke(m_view.GetDisplayImage());
  m_view.viewport()->update();
  UpdateCommands();
}

void CViewTools::OnRButtonDown(int, int) {
  CChromelaDoc* doc = Document();
  if (!doc || doc->IsBusy()) return;
  if (doc->m_nCurAction == ID_TOOL_POLYGON) {
    doc->PushUndo();
    ReadToolProperty(ID_TOOL_POLYGON);
    doc->FillPolygon(m_view.GetDisplayImage(), m_ToolProperty.polygonColour);
  }
  // Any tool ends here; its bar stays until a tool command replaces it.
  doc->m_nCurAction = 0;
  m_view.viewport()->update();
  UpdateCommands();
}

// Only the newest segment of the stroke is new on screen.
void CViewTools::UpdateTrack(int brushWidth) {
  const CChromelaDoc* doc = Document();
  const auto& points = doc->m_ToolPoints;
  if (points.size() < 2) return;
  const PxImage* image = m_view.GetDisplayImage();
  POINT a = points[points.size() - 2], b = points.back();
  m_view.ImageToClient(doc, image, a.x, a.y);
  m_view.ImageToClient(doc, image, b.x, b.y);
  // However wide the pen, the part to repaint ends with the client area.
  const QSize client = m_view.viewport()->size();
  const int margin = std::min(std::max(brushWidth, 1) / 2, client.width() + client.height()) + 2;
  const QRect box = QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
                          QPoint(std::max(a.x, b.x), std::max(a.y, b.y)))
                        .adjusted(-margin, -margin, margin, margin);
  m_view.viewport()->update(box);
}

void CViewTools::DrawToolTrack(QPainter& dc) {
  CChromelaDoc* doc = Document();
  if (!doc) return;
  const int tool = doc->m_nCurAction;
  if (tool != ID_TOOL_BRUSH && tool != ID_TOOL_POLYGON) return;
  ReadToolProperty(tool);

  const PxImage* image = m_view.GetDisplayImage();
  QPolygon track;
  for (POINT p : doc->m_ToolPoints) {
    m_view.ImageToClient(doc, image, p.x, p.y);
    track << QPoint(p.x, p.y);
  }
  dc.save();
  dc.setRenderHint(QPainter::Antialiasing, false);
  if (tool == ID_TOOL_BRUSH) {
    if (track.size() >= 2) {
      // A solid pen of the brush width in window pixels, round as a wide pen
      // is; wider than twice the client area's diagonal would look the same.
      const QSize client = m_view.viewport()->size();
      const int width = std::clamp(m_ToolProperty.brushWidth, 0, 2 * (client.width() + client.height()));
      QPen pen(ToQColor(m_ToolProperty.brushColour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      dc.setPen(pen);
      dc.setBrush(Qt::NoBrush);
      dc.drawPolyline(track);
    }
  } else if (track.size() > 2) {
    const QColor colour = ToQColor(m_ToolProperty.polygonColour);
    dc.setPen(QPen(colour, 1));
    dc.setBrush(colour);
    dc.drawPolygon(track, Qt::OddEvenFill);
  }
  dc.restore();
}

#include "chromela/ui/printing.h"

#include <QPainter>
#include <QPrinter>

#include "chromela/doc/chromeladoc.h"
#include "chromela/ui/chromelaview.h"
#include "chromela/ui/qtimageadapter.h"
#include "chromela/ui/uiservices.h"
#include "imagelib/core/pximage.h"

namespace {

constexpr LONG kPrintMargin = 100;
constexpr LONG kDefaultDpi = 96;

LONG PrintedLength(LONG pixels, LONG dpi, int printerDpi) {
  return static_cast<LONG>(int64_t{pixels} * printerDpi / (dpi ? dpi : kDefaultDpi));
}

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

RECT PrintRect(LONG width, LONG height, LONG xdpi, LONG ydpi, int printerDpiX, int printerDpiY) {
  return RECT{kPrintMargin, kPrintMargin, kPrintMargin + PrintedLength(width, xdpi, printerDpiX),
              kPrintMargin + PrintedLength(height, ydpi, printerDpiY)};
}

bool PrintPicture(QPainter& painter, const PxImage& picture, const RECT& rect) {
  if (!picture.IsValid()) return false;
  // The printout ignores transparency: what would let the paper through
  // becomes white first.
  PxImage copy(picture);
  const RGBQUAD white{255, 255, 255, 0};
  copy.SetTransparentColor(white);
  if (copy.GetTransparentIndex() >= 0 && copy.IsIndexed())
    copy.SetPaletteColor(static_cast<BYTE>(copy.GetTransparentIndex()), white);
  copy.AlphaFlatten();
  copy.AlphaPaletteEnable(false);
  const QImage image = PxImageToQImage(copy);
  if (image.isNull()) return false;
  // Nearest pixels, as a plain stretch gives them.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(ToQRect(rect), image);
  return true;
}

bool PrintView(CChromelaView& view, QPrinter& printer) {
  QPainter dc;
  if (!dc.begin(&printer)) return false;
  CChromelaDoc* doc = view.GetDocument();
  const PxImage* image = view.GetDisplayImage();
  if (!doc || !image || !image->IsValid()) return true;
  const RECT rect = PrintRect(static_cast<LONG>(image->GetWidth()), static_cast<LONG>(image->GetHeight()),
                              image->GetXDPI(), image->GetYDPI(), printer.logicalDpiX(),
                              printer.logicalDpiY());
  if (view.IsDrawingMode()) {
    // As on screen: no live sheet while the worker may change the regions.
    if (doc->IsBusy()) return true;
    const PxImage* source = doc->GetSourceImage();
    if (!source || !source->IsValid()) return true;
    if (const CChromelaView::SheetPainter& sheet = view.GetSheetPainter()) {
      // The sheet drawn afresh at the printer's resolution, in the place and
      // size the sheet picture would print in.
      const float sx = float(rect.right - rect.left) / float(source->GetWidth());
      const float sy = float(rect.bottom - rect.top) / float(source->GetHeight());
      dc.translate(rect.left, rect.top);
      dc.setClipRect(QRect(0, 0, rect.right - rect.left, rect.bottom - rect.top));
      sheet(*doc, dc, sx, sy);
      return true;
    }
  }
  PrintPicture(dc, *image, rect);
  return true;
}

void OnFilePrint(CChromelaView& view, QPrinter& printer) {
  if (!Ui().PrintDialog(AfxGetMainWnd(), printer)) return;
  PrintView(view, printer);
}

void OnFilePrintDirect(CChromelaView& view, QPrinter& printer) { PrintView(view, printer); }

void OnFilePrintPreview(CChromelaView& view, QPrinter& printer) {
  Ui().PrintPreview(AfxGetMainWnd(), printer, [&view](QPrinter& target) { PrintView(view, target); });
}

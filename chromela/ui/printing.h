#pragma once
// Printing what the view shows: one page with the picture at its physical
// size (or the live outline sheet in the sheet mode), and the print, direct
// print and print preview commands. The printer dialogs go through Ui().

#include "platform/pxtypes.h"

class CChromelaView;
class PxImage;
class QPainter;
class QPrinter;

// The rectangle, in printer pixels, that a picture of width x height pixels
// at xdpi x ydpi dots per inch (0 stands for 96) prints in on a printer of
// printerDpiX x printerDpiY: from (100, 100), its physical size, so that its
// aspect is kept.
RECT PrintRect(LONG width, LONG height, LONG xdpi, LONG ydpi, int printerDpiX, int printerDpiY);

// Prints a copy of the picture, white in place of its transparent colour and
// its alpha flattened onto white, stretched into rect without smoothing.
// False when the picture has no pixels.
bool PrintPicture(QPainter& painter, const PxImage& picture, const RECT& rect);

// Paints the page of the view's display: the picture on display through
// PrintPicture, or in the sheet mode the live sheet at the printer's
// resolution (the sheet picture itself while no sheet painter is set).
// Nothing while the document is busy in the sheet mode. False when the
// printer cannot be painted on.
bool PrintView(CChromelaView& view, QPrinter& printer);

// The commands: print after the print dialog, print at once with the
// current settings, and the print preview (from which the user may print).
void OnFilePrint(CChromelaView& view, QPrinter& printer);
void OnFilePrintDirect(CChromelaView& view, QPrinter& printer);
void OnFilePrintPreview(CChromelaView& view, QPrinter& printer);

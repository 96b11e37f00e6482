// STUB: stands in for the outline-sheet renderer until it is built; it
// leaves the sheet picture as it is. Remove this file with that work.

#include "chromela/doc/chromeladoc.h"

bool CChromelaDoc::RenderSheetToImage(PxImage* target, bool omitNumbers, int width, int height) {
  if (target) target->SetLastError("RenderSheetToImage: the sheet renderer is not built yet");
  return false;
}

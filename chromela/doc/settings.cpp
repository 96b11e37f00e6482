#include "chromela/doc/settings.h"

int LabelSizeMax = 20;
int LabelSizeMin = 5;
COLORREF LabelColour = 0x0058635D;    // red 93, green 99, blue 88
COLORREF OutlineColour = 0x0058635D;
int DefaultColourCount = 32;
int DefaultMinRegionPixels = 10;
int DefaultSmoothness = 75;

#pragma once
// Process-wide settings shared by the dialogs, the sheet renderer, the SVG
// writer and the project file. Set once at start-up and changed only on the
// user-interface thread, by the option and separation dialogs and a project
// load; never reset during a run.

#include "platform/pxtypes.h"

// Largest and smallest font size of region numbers and hand labels, pixels.
extern int LabelSizeMax;
extern int LabelSizeMin;
// Colour of region numbers and hand labels, and of region outlines.
extern COLORREF LabelColour;
extern COLORREF OutlineColour;
// Values the separation dialog starts with; it stores the confirmed ones back.
extern int DefaultColourCount;
extern int DefaultMinRegionPixels;
// Boundary smoothness (1 to 100) the generate-drawing dialog starts with.
extern int DefaultSmoothness;

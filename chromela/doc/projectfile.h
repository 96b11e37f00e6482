#pragma once
// Project files (*.Cro): the source picture with its regions, the effect
// picture with its depth, counts and palette, the sheet picture when there is
// one, and sixteen settings, in the archive stream (archive.h). Pictures
// travel as complete BMP files written as PxImage::Save writes them.
//
// The reader checks everything before anything is used: every count against
// the bytes left, every picture block through the BMP decoder without short
// reads, the depth and the counts against the palette, region pixels inside
// the source picture; the settings are clamped to the ranges of their
// dialogs. A section tag that differs means a foreign or damaged file.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imagelib/core/pximage.h"
#include "platform/pxtypes.h"

class CArchiveWriter;

// Section tags in the narrow (GBK) form the writer uses and the UTF-16 form
// the reader accepts as well.
struct ProjectTag {
  std::string_view narrow;
  std::u16string_view utf16;
};
extern const ProjectTag kTagSource;  // "原始文件"
extern const ProjectTag kTagEffect;  // "处理效果图"
extern const ProjectTag kTagSheet;   // "线图"

// The sixteen settings, in file order.
struct ProjectSettings {
  COLORREF labelColour = 0;
  LONG labelSizeMax = 0;
  LONG labelSizeMin = 0;
  COLORREF outlineColour = 0;
  LONG defaultColourCount = 0;
  LONG defaultMinRegionPixels = 0;
  LONG defaultSmoothness = 0;
  LONG dpi = 0;
  LONG outWidth = 0;
  LONG outHeight = 0;
  LONG colourCount = 0;
  LONG minRegion = 0;
  LONG edgeFidelity = 0;
  LONG keepPercent = 0;
  LONG resizeWidth = 0;
  LONG resizeHeight = 0;

  // Each value brought into the range its dialog accepts.
  void Clamp();

  // Calls f on every value of s (const or not), in file order.
  template <class Settings, class F>
  static void ForEach(Settings& s, F&& f) {
    f(s.labelColour), f(s.labelSizeMax), f(s.labelSizeMin), f(s.outlineColour),
        f(s.defaultColourCount), f(s.defaultMinRegionPixels), f(s.defaultSmoothness), f(s.dpi),
        f(s.outWidth), f(s.outHeight), f(s.colourCount), f(s.minRegion), f(s.edgeFidelity),
        f(s.keepPercent), f(s.resizeWidth), f(s.resizeHeight);
  }
};

// A project as read: the source picture owns its regions; no sheet when null.
struct ProjectContents {
  std::unique_ptr<PxImage> source;
  std::unique_ptr<PxImage> effect;
  std::unique_ptr<PxImage> sheet;
  ProjectSettings settings;
};

// Appends the whole project to the archive. The source and effect pictures
// must be valid; a null sheet writes "no sheet". False with a text when a
// picture cannot be encoded or memory runs out.
bool WriteProject(PxImage& source, PxImage& effect, PxImage* sheet,
                  const ProjectSettings& settings, CArchiveWriter& ar, std::string& error);

// Reads a whole project file. False with a text for a foreign, damaged or
// truncated file; `project` is then unspecified.
bool ReadProject(std::span<const BYTE> data, ProjectContents& project, std::string& error);

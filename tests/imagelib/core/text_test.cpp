#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "imagelib/core/pximage.h"
#include "imagelib/core/textbox.h"
#include "pximage_probe.h"

namespace {

constexpr RGBQUAD kGround{40, 120, 200, 0};  // blue, green, red

PxImage Ground(LONG w = 480, LONG h = 160, RGBQUAD c = kGround) {
  PxImage p(DWORD(w), DWORD(h), 24, 0);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) p.SetPixelColor(x, y, c);
  return p;
}

// Reads a pixel by its row counted from the top.
RGBQUAD At(const PxImage& p, LONG x, LONG rowFromTop) {
  return p.GetPixelColor(x, LONG(p.GetHeight()) - 1 - rowFromTop, false);
}

bool Same(RGBQUAD a, RGBQUAD b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

// Bounding box of the pixels that differ, rows counted from the top,
// inclusive edges; empty when nothing differs.
struct Box {
  LONG left = std::numeric_limits<LONG>::max(), top = std::numeric_limits<LONG>::max();
  LONG right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
  LONG Width() const { return right - left + 1; }
  LONG Height() const { return bottom - top + 1; }
};

Box Changed(const PxImage& before, const PxImage& after) {
  Box b;
  for (LONG r = 0; r < LONG(after.GetHeight()); ++r)
    for (LONG x = 0; x < LONG(after.GetWidth()); ++x)
      if (!Same(At(before, x, r), At(after, x, r))) {
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, r), b.bottom = std::max(b.bottom, r);
      }
  return b;
}

bool SamePixels(const PxImage& a, const PxImage& b) {
  return a.GetSize() == b.GetSize() && std::memcmp(a.GetDIB(), b.GetDIB(), a.GetSize()) == 0;
}

PxTextBoxInfo Sample() {
  PxTextBoxInfo info;
  PxImage::InitTextBoxInfo(&info);
  return info;
}

PxTextBoxInfo Plain(const char* text, int32_t align) {
  PxTextBoxInfo info = Sample();
  std::strcpy(info.Text, text);
  info.Align = align;
  info.Frame = 0;
  return info;
}

// The framed sample box drawn on the ground: the changed area is the frame.
Box FrameOf(PxTextBoxInfo info, LONG x, LONG y) {
  const PxImage before = Ground();
  PxImage after = before;
  EXPECT_EQ(after.RenderTextBox(x, y, &info, false), 1);
  return Changed(before, after);
}

TEST(TextBoxInfoTest, InitialValues) {
  PxTextBoxInfo info;
  std::memset(&info, 0xAB, sizeof info);
  EXPECT_EQ(PxImage::InitTextBoxInfo(&info), &info);
  const char sample[] = "Sample Text 01234\xF5\xFB";
  EXPECT_EQ(std::memcmp(info.Text, sample, sizeof sample), 0);
  EXPECT_TRUE(std::all_of(info.Text + sizeof sample, info.Text + sizeof info.Text,
                          [](char c) { return c == 0; }));
  const LOGFONTA& f = info.Font;
  EXPECT_EQ(f.lfHeight, -36);
  EXPECT_EQ(f.lfWidth, 0);
  EXPECT_EQ(f.lfWeight, 400);
  EXPECT_EQ(f.lfItalic, 0);
  EXPECT_EQ(f.lfUnderline, 0);
  EXPECT_EQ(f.lfStrikeOut, 0);
  EXPECT_EQ(f.lfCharSet, 238);
  EXPECT_EQ(f.lfQuality, 2);
  EXPECT_STREQ(f.lfFaceName, "Arial");
  EXPECT_TRUE(std::all_of(f.lfFaceName + 6, f.lfFaceName + LF_FACESIZE, [](char c) { return c == 0; }));
  EXPECT_EQ(info.TextColor, RGB(255, 255, 160));
  EXPECT_EQ(info.Align, 1);
  EXPECT_EQ(info.Smooth, 1);
  EXPECT_EQ(info.Frame, 1);
  EXPECT_EQ(info.FrameColor, RGB(0, 80, 160));
  EXPECT_EQ(info.Opacity, 0.0f);
  EXPECT_EQ(info.Outline, 0);
  EXPECT_EQ(info.CornerPercent, 20);
  EXPECT_EQ(PxImage::InitTextBoxInfo(nullptr), nullptr);
}

TEST(TextBoxTest, FrameLiesOnRowYCentredOnXWithRoundCorners) {
  const LONG x = 240, y = 100;
  const Box frame = FrameOf(Sample(), x, y);
  ASSERT_FALSE(frame.Empty());
  EXPECT_EQ(frame.bottom, y);
  EXPECT_EQ(frame.left, x - frame.Width() / 2);
  // The sample text is one line: 20 % of the box's height less its margins
  // is the corner radius, so the corner pixels keep the ground.
  PxImage after = Ground();
  PxTextBoxInfo info = Sample();
  ASSERT_EQ(after.RenderTextBox(x, y, &info, false), 1);
  const RGBQUAD blue = PxImage::ColorRefToRGBQuad(RGB(0, 80, 160));
  for (LONG cx : {frame.left, frame.right})
    for (LONG cy : {frame.top, frame.bottom}) EXPECT_TRUE(Same(At(after, cx, cy), kGround)) << cx << "," << cy;
  const LONG middle = (frame.top + frame.bottom) / 2;
  EXPECT_TRUE(Same(At(after, frame.left, middle), blue));
  EXPECT_TRUE(Same(At(after, frame.right, middle), blue));
  EXPECT_TRUE(Same(At(after, (frame.left + frame.right) / 2, frame.bottom), blue));
  // Light yellow letters inside the frame.
  bool ink = false;
  for (LONG r = frame.top; r <= frame.bottom; ++r)
    for (LONG c = frame.left; c <= frame.right; ++c)
      ink = ink || Same(At(after, c, r), PxImage::ColorRefToRGBQuad(RGB(255, 255, 160)));
  EXPECT_TRUE(ink);

  // Square corners (and no margin) without a corner radius.
  info = Sample();
  info.CornerPercent = 0;
  const Box squareFrame = FrameOf(info, x, y);
  EXPECT_EQ(squareFrame.bottom, y);
  EXPECT_LT(squareFrame.Height(), frame.Height());
  PxImage square = Ground();
  ASSERT_EQ(square.RenderTextBox(x, y, &info, false), 1);
  for (LONG cx : {squareFrame.left, squareFrame.right})
    for (LONG cy : {squareFrame.top, squareFrame.bottom}) EXPECT_TRUE(Same(At(square, cx, cy), blue));
}

TEST(TextBoxTest, PixelsChangeOnlyInsideTheBox) {
  struct Case {
    int32_t align;
    LONG x, y;
  } cases[] = {{0, 20, 90}, {1, 240, 120}, {2, 460, 60}};
  for (const Case& c : cases) {
    PxTextBoxInfo info = Sample();
    info.Align = c.align;
    const Box frame = FrameOf(info, c.x, c.y);
    ASSERT_FALSE(frame.Empty());
    EXPECT_EQ(frame.bottom, c.y);
    if (c.align == 0) {
      EXPECT_EQ(frame.left, c.x);
    }
    if (c.align == 2) {
      EXPECT_EQ(frame.right, c.x - 1);
    }
    // The letters alone stay inside the frame's box.
    info.Frame = 0;
    const PxImage before = Ground();
    PxImage after = before;
    ASSERT_EQ(after.RenderTextBox(c.x, c.y, &info, false), 1);
    const Box text = Changed(before, after);
    ASSERT_FALSE(text.Empty()) << c.align;
    EXPECT_GE(text.left, frame.left) << c.align;
    EXPECT_LE(text.right, frame.right) << c.align;
    EXPECT_GE(text.top, frame.top) << c.align;
    EXPECT_LE(text.bottom, frame.bottom) << c.align;
  }
}

// Ink columns of the rows in [top, bottom] (rows from the top).
std::pair<LONG, LONG> InkColumns(const PxImage& before, const PxImage& after, LONG top, LONG bottom) {
  LONG l = std::numeric_limits<LONG>::max(), r = -1;
  for (LONG row = std::max<LONG>(top, 0); row <= bottom; ++row)
    for (LONG x = 0; x < LONG(after.GetWidth()); ++x)
      if (!Same(At(before, x, row), At(after, x, row))) l = std::min(l, x), r = std::max(r, x);
  return {l, r};
}

TEST(TextBoxTest, LinesAlignInsideTheBox) {
  // Straight letters, so the ink edges are the lines' own edges.
  const LONG x = 180, y = 140;
  for (int32_t align : {0, 1, 2}) {
    const PxImage before = Ground();
    PxImage after = before;
    PxTextBoxInfo info = Plain("II\rIIIIIIIIII", align);
    ASSERT_EQ(after.RenderTextBox(x, y, &info, false), 1);
    const Box all = Changed(before, after);
    ASSERT_FALSE(all.Empty());
    const LONG split = (all.top + all.bottom) / 2;
    const auto shortLine = InkColumns(before, after, all.top, split);
    const auto longLine = InkColumns(before, after, split + 1, all.bottom);
    ASSERT_GE(shortLine.second, 0);
    ASSERT_LT(shortLine.second - shortLine.first, longLine.second - longLine.first);
    if (align == 0) {
      EXPECT_EQ(shortLine.first, longLine.first);
    }
    if (align == 2) {
      EXPECT_EQ(shortLine.second, longLine.second);
    }
    if (align == 1) {
      EXPECT_LE(std::abs((shortLine.first + shortLine.second) - (longLine.first + longLine.second)), 2);
      // The box is centred on x.
      EXPECT_LE(std::abs(longLine.first + longLine.second - 2 * x), 2);
    }
  }
}

TEST(TextBoxTest, CentredBoxesOfAnyWidthShareTheirMiddle) {
  for (const char* text : {"I", "Sample", "A wider sample text"}) {
    PxTextBoxInfo info = Sample();
    std::strcpy(info.Text, text);
    const Box frame = FrameOf(info, 181, 100);
    ASSERT_FALSE(frame.Empty()) << text;
    EXPECT_LE(std::abs(frame.left + frame.right - 2 * 181), 1) << text;
  }
}

TEST(TextBoxTest, EveryCarriageReturnAddsOneLine) {
  auto height = [](const char* text) {
    PxTextBoxInfo info = Sample();
    std::strcpy(info.Text, text);
    info.CornerPercent = 0;  // same margin whatever the line count
    return FrameOf(info, 180, 150).Height();
  };
  const LONG one = height("Ag"), two = height("Ag\rAg"), three = height("Ag\r\rAg");
  EXPECT_GT(two, one);
  EXPECT_EQ(three - two, two - one);
  EXPECT_EQ(height("Ag\r\nAg"), two);
}

TEST(TextBoxTest, FontSizeSetsTheBox) {
  auto frame = [](const char* text, LONG height, LONG width) {
    PxTextBoxInfo info = Sample();
    std::strcpy(info.Text, text);
    info.CornerPercent = 0;  // no margin: the frame is the measured text
    info.Font.lfHeight = height;
    info.Font.lfWidth = width;
    return FrameOf(info, 240, 150);
  };
  // A positive height is the whole line.
  EXPECT_EQ(frame("Ag", 30, 0).Height(), 30);
  EXPECT_EQ(frame("Ag\rAg\rAg", 30, 0).Height(), 90);
  // A negative one is the letters' em, smaller than the line.
  EXPECT_GT(frame("Ag", -30, 0).Height(), 30);
  // Twice the average letter width, twice the line; the height stays.
  const Box narrow = frame("Sample text", -30, 10), wide = frame("Sample text", -30, 20);
  EXPECT_EQ(wide.Height(), narrow.Height());
  EXPECT_NEAR(double(wide.Width()) / narrow.Width(), 2.0, 0.15);
  EXPECT_EQ(frame("Sample text", -30, -20).Width(), wide.Width());
}

TEST(TextBoxTest, SmoothKeepsGreyEdgesAndOtherwiseTwoLevels) {
  struct Case {
    BYTE smooth;
    BYTE quality;
    bool grey;
  } cases[] = {{1, 2, true}, {0, 2, false}, {1, NONANTIALIASED_QUALITY, false}};
  for (const Case& c : cases) {
    PxImage p = Ground(360, 160, RGBQUAD{255, 255, 255, 0});
    PxTextBoxInfo info = Plain("Sample Text", 1);
    info.TextColor = RGB(0, 0, 0);
    info.Smooth = c.smooth;
    info.Font.lfQuality = c.quality;
    ASSERT_EQ(p.RenderTextBox(180, 100, &info, false), 1);
    int grey = 0, black = 0;
    for (LONG y = 0; y < 160; ++y)
      for (LONG x = 0; x < 360; ++x) {
        const BYTE v = p.GetPixelColor(x, y).rgbGreen;
        grey += v > 0 && v < 255;
        black += v == 0;
      }
    EXPECT_GT(black, 0) << int(c.smooth);
    EXPECT_EQ(grey > 0, c.grey) << int(c.smooth) << " quality " << int(c.quality);
  }
}

TEST(TextBoxTest, FrameOpacityMixesThePictureIn) {
  struct Case {
    float opacity;
    RGBQUAD expected;  // at a frame pixel away from the letters
    BYTE alpha;
  } cases[] = {
      {0.0f, RGBQUAD{160, 80, 0, 0}, 255},
      // ground 40/120/200 x 0.25 + frame 160/80/0 x 0.75, truncated
      {0.25f, RGBQUAD{130, 90, 50, 0}, 191},
      // 1 is outside the blend: a solid frame, as at 0
      {1.0f, RGBQUAD{160, 80, 0, 0}, 255},
  };
  for (const Case& c : cases) {
    PxImageProbe p(360, 160, 24, 0);
    for (LONG y = 0; y < 160; ++y)
      for (LONG x = 0; x < 360; ++x) p.SetPixelColor(x, y, kGround);
    p.MakeAlpha(0);
    PxTextBoxInfo info = Sample();
    info.Align = 0;
    info.Opacity = c.opacity;
    ASSERT_EQ(p.RenderTextBox(20, 100, &info, true), 1);
    EXPECT_EQ(info.Opacity, c.opacity);
    // Column 20 is the frame's left edge; its middle rows hold no letters.
    const RGBQUAD got = At(p, 20, 80);
    EXPECT_TRUE(Same(got, c.expected)) << c.opacity << ": " << int(got.rgbRed) << " "
                                       << int(got.rgbGreen) << " " << int(got.rgbBlue);
    EXPECT_EQ(p.AlphaGetPixel(20, 160 - 1 - 80), c.alpha) << c.opacity;
  }
}

TEST(TextBoxTest, RecordIsCorrectedInPlace) {
  struct Case {
    const char* what;
    void (*spoil)(PxTextBoxInfo&);
    void (*mend)(PxTextBoxInfo&);
  } cases[] = {
      {"corner 60", [](PxTextBoxInfo& i) { i.CornerPercent = 60; }, [](PxTextBoxInfo& i) { i.CornerPercent = 10; }},
      {"align 7", [](PxTextBoxInfo& i) { i.Align = 7; }, [](PxTextBoxInfo& i) { i.Align = 1; }},
      {"align -1", [](PxTextBoxInfo& i) { i.Align = -1; }, [](PxTextBoxInfo& i) { i.Align = 1; }},
      {"opacity 1.5", [](PxTextBoxInfo& i) { i.Opacity = 1.5f; }, [](PxTextBoxInfo& i) { i.Opacity = 0; }},
      {"opacity -0.5", [](PxTextBoxInfo& i) { i.Opacity = -0.5f; }, [](PxTextBoxInfo& i) { i.Opacity = 0; }},
      {"opacity NaN", [](PxTextBoxInfo& i) { i.Opacity = std::nanf(""); }, [](PxTextBoxInfo& i) { i.Opacity = 0; }},
  };
  for (const Case& c : cases) {
    PxTextBoxInfo spoilt = Sample(), mended = Sample();
    spoilt.Align = mended.Align = 0;
    c.spoil(spoilt);
    c.mend(mended);
    PxImage a = Ground(), b = Ground();
    ASSERT_EQ(a.RenderTextBox(40, 100, &spoilt, false), 1) << c.what;
    ASSERT_EQ(b.RenderTextBox(40, 100, &mended, false), 1) << c.what;
    EXPECT_EQ(std::memcmp(&spoilt, &mended, sizeof spoilt), 0) << c.what;
    EXPECT_TRUE(SamePixels(a, b)) << c.what;
  }
  // A corner percent of 50 stands.
  PxTextBoxInfo info = Sample();
  info.CornerPercent = 50;
  PxImage p = Ground();
  p.RenderTextBox(180, 100, &info, false);
  EXPECT_EQ(info.CornerPercent, 50);
}

TEST(TextBoxTest, BoxesOffThePictureAreClipped) {
  struct Case {
    int32_t align;
    LONG x, y;
    bool paints;
  } cases[] = {
      {0, 480, 100, false},      // left edge on the right border
      {0, 100000, 100, false},
      {1, 180, -5, false},       // bottom row above the picture
      {1, 180, 400, false},      // far below: the box never reaches up into it
      {1, 180, 170, true},       // its top rows reach into the picture
      {0, -300, 100, true},      // x below 0 becomes 0
      {1, std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::min(), false},
      {2, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), false},
  };
  for (const Case& c : cases) {
    const PxImage before = Ground();
    PxImage after = before;
    PxTextBoxInfo info = Sample();
    info.Align = c.align;
    EXPECT_EQ(after.RenderTextBox(c.x, c.y, &info, false), 1);
    const Box box = Changed(before, after);
    EXPECT_EQ(!box.Empty(), c.paints) << c.x << "," << c.y;
    if (c.x < 0 && c.paints) {
      EXPECT_EQ(box.left, 0);
    }
  }
}

TEST(TextBoxTest, FontsResolveThroughFontconfig) {
  auto draw = [](const char* face) {
    PxImage p = Ground();
    PxTextBoxInfo info = Plain("Sample Text", 0);
    std::strcpy(info.Font.lfFaceName, face);
    EXPECT_EQ(p.RenderTextBox(10, 100, &info, false), 1) << face;
    return p;
  };
  // Arial's metric twin.
  EXPECT_TRUE(SamePixels(draw("Arial"), draw("Liberation Sans")));
  // A face nobody has falls back to the default sans font.
  EXPECT_TRUE(SamePixels(draw("No Such Face 4711"), draw("sans-serif")));
  EXPECT_TRUE(SamePixels(draw(""), draw("sans-serif")));
}

TEST(TextBoxTest, BoldAndUnderlineAddInk) {
  auto ink = [](void (*style)(LOGFONTA&)) {
    const PxImage before = Ground();
    PxImage after = before;
    PxTextBoxInfo info = Plain("Sample", 0);
    info.Smooth = 0;
    style(info.Font);
    EXPECT_EQ(after.RenderTextBox(10, 100, &info, false), 1);
    int n = 0;
    for (LONG y = 0; y < LONG(after.GetHeight()); ++y)
      for (LONG x = 0; x < LONG(after.GetWidth()); ++x) n += !Same(before.GetPixelColor(x, y), after.GetPixelColor(x, y));
    return n;
  };
  const int regular = ink([](LOGFONTA&) {});
  EXPECT_GT(ink([](LOGFONTA& f) { f.lfWeight = FW_BOLD; }), regular);
  EXPECT_GT(ink([](LOGFONTA& f) { f.lfUnderline = 1; }), regular);
  EXPECT_GT(ink([](LOGFONTA& f) { f.lfStrikeOut = 1; }), regular);
}

TEST(TextBoxTest, TextIsReadWithinItsField) {
  // A text without its terminating zero, in the code page of the character set.
  PxTextBoxInfo info = Sample();
  std::memset(info.Text, 'W', sizeof info.Text);
  info.Font.lfHeight = -8;
  PxImage p = Ground();
  EXPECT_EQ(p.RenderTextBox(0, 100, &info, false), 1);
  EXPECT_FALSE(Changed(Ground(), p).Empty());
  // UTF-8 and the same letters in the record's code page draw alike.
  PxTextBoxInfo utf8 = Plain("\xC5\x91\xC5\xB1", 0), cp1250 = Plain("\xF5\xFB", 0);
  PxImage a = Ground(), b = Ground();
  a.RenderTextBox(10, 100, &utf8, false);
  b.RenderTextBox(10, 100, &cp1250, false);
  EXPECT_TRUE(SamePixels(a, b));
}

TEST(TextBoxTest, RefusalsLeaveThePicture) {
  PxImage empty;
  PxTextBoxInfo info = Sample();
  EXPECT_EQ(empty.RenderTextBox(0, 0, &info, false), -1);
  PxImage p = Ground();
  EXPECT_EQ(p.RenderTextBox(0, 0, nullptr, false), 0);
  info.Font.lfHeight = -1000000;
  EXPECT_EQ(p.RenderTextBox(10, 100, &info, false), 0);
  EXPECT_STRNE(p.GetLastError(), "");
  EXPECT_TRUE(SamePixels(p, Ground()));
}

TEST(TextBoxTest, PalettePicturesTakeTheNearestEntries) {
  PxImage p(200, 80, 8, 0);
  p.SetGrayPalette();
  PxTextBoxInfo info = Sample();
  info.TextColor = RGB(255, 255, 255);
  info.FrameColor = RGB(0, 0, 0);
  ASSERT_EQ(p.RenderTextBox(100, 60, &info, false), 1);
  bool white = false;
  for (LONG y = 0; y < 80; ++y)
    for (LONG x = 0; x < 200; ++x) white = white || p.GetPixelIndex(x, y) == 255;
  EXPECT_TRUE(white);
}

TEST(RenderTextTest, BottomRowOnRowYAndShiftsWithIt) {
  const RGBQUAD red{0, 0, 255, 0};
  auto draw = [&](LONG x, LONG y) {
    PxImage p = Ground();
    EXPECT_EQ(p.RenderText(x, y, "Agjpqy", red, "Arial", -30, 400, 0, 0, false), 1);
    return p;
  };
  const PxImage at20 = draw(40, 20), at60 = draw(40, 60), at90 = draw(47, 90);
  const Box b20 = Changed(Ground(), at20), b60 = Changed(Ground(), at60), b90 = Changed(Ground(), at90);
  ASSERT_FALSE(b60.Empty());
  // Nothing below row y; the descenders reach close to it.
  EXPECT_LE(b60.bottom, 60);
  EXPECT_GE(b60.bottom, 60 - 10);
  // The box goes up from row 20 past the top border: its upper part is cut off.
  EXPECT_EQ(b20.top, 0);
  EXPECT_EQ(b20.bottom, b60.bottom - 40);
  EXPECT_EQ(b90.top - b60.top, 30);
  EXPECT_EQ(b90.left - b60.left, 7);
  // The same letters, only moved.
  for (LONG r = b60.top; r <= b60.bottom; ++r)
    for (LONG c = b60.left; c <= b60.right; ++c)
      EXPECT_TRUE(Same(At(at60, c, r), At(at90, c + 7, r + 30)));
}

TEST(RenderTextTest, OneColourWithoutSmoothing) {
  PxImageProbe p(200, 60, 24, 0);
  for (LONG y = 0; y < 60; ++y)
    for (LONG x = 0; x < 200; ++x) p.SetPixelColor(x, y, kGround);
  p.MakeAlpha(7);
  const RGBQUAD ink{10, 220, 30, 200};
  ASSERT_EQ(p.RenderText(5, 50, "Sample Text", ink, "Arial", -28, 400, 1, 1, true), 1);
  int inked = 0;
  for (LONG y = 0; y < 60; ++y)
    for (LONG x = 0; x < 200; ++x) {
      const RGBQUAD c = p.GetPixelColor(x, y);
      ASSERT_TRUE(Same(c, kGround) || Same(c, ink));
      const bool isInk = Same(c, ink);
      inked += isInk;
      EXPECT_EQ(p.AlphaGetPixel(x, y), isInk ? 200 : 7);
    }
  EXPECT_GT(inked, 0);
}

TEST(RenderTextTest, NothingOutsideThePicture) {
  struct Case {
    LONG x, y;
  } cases[] = {{200, 40}, {5000, 40}, {-5000, 40}, {10, -1}, {10, 200},
               {std::numeric_limits<LONG>::max(), 0}, {std::numeric_limits<LONG>::min(), 0}};
  for (const Case& c : cases) {
    PxImage p = Ground(200, 60);
    EXPECT_EQ(p.RenderText(c.x, c.y, "Sample\rText", RGBQUAD{0, 0, 0, 0}, "Arial", -30, 400, 0, 0, false), 1);
    EXPECT_TRUE(SamePixels(p, Ground(200, 60))) << c.x << "," << c.y;
  }
  PxImage empty;
  EXPECT_EQ(empty.RenderText(0, 0, "x", RGBQUAD{}, "Arial", -10, 400, 0, 0, false), 1);
  PxImage p = Ground(200, 60);
  EXPECT_EQ(p.RenderText(0, 50, nullptr, RGBQUAD{}, nullptr, -10, 400, 0, 0, false), 1);
  EXPECT_TRUE(SamePixels(p, Ground(200, 60)));
}

}  // namespace

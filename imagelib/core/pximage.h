#pragma once
// PxImage: the picture object. Pixels live in one block laid out as a packed
// bottom-up device-independent bitmap (40-byte header, palette, rows padded to
// 4 bytes); row 0 is the bottom row as displayed.
//
// Memory conventions shared by every member family:
//  - the pixel block and the alpha and selection planes are C-heap blocks
//    (std::malloc / std::calloc, released with std::free);
//  - the layers and frames arrays are `new PxImage*[n]` (delete[]), each
//    layer or frame a `new` picture deleted through the virtual destructor;
//  - the area list is `new PxArea*[n]` (delete[]), each record a `new PxArea`.
//
// The strict pixel accessors throw the integer 0 when called outside the
// picture; every other member reports failure by its result and a text in
// the last-error buffer.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/pxtypes.h"

class PxArea;
class PxCanvas;
class PxImage;
struct PxTextBoxInfo;

// Largest size of the pixel rows of one picture, in bytes.
constexpr DWORD PXIMAGE_MAX_MEMORY = 268435456;

// Format type ids.
enum PxImageType : DWORD {
  PX_TYPE_UNKNOWN = 0,
  PX_TYPE_BMP = 1,
  PX_TYPE_GIF = 2,
  PX_TYPE_JPG = 3,
  PX_TYPE_PNG = 4,
  PX_TYPE_ICO = 5,
  PX_TYPE_TIF = 6,
  PX_TYPE_TGA = 7,
  PX_TYPE_PCX = 8,
  PX_TYPE_WBMP = 9,
  PX_TYPE_WMF = 10,
  PX_TYPE_JP2 = 11,
  PX_TYPE_JPC = 12,
  PX_TYPE_PGX = 13,
  PX_TYPE_PNM = 14,
  PX_TYPE_RAS = 15,
  PX_TYPE_MNG = 17,
  PX_TYPE_SKA = 18,
  PX_TYPE_RAW = 19,
  PX_TYPE_SVG = 20,  // the application's vector sheet; no codec reads or writes it
};

// Number of codec option words (one per type index; index 19 is unused).
constexpr int PX_CODEC_OPTION_WORDS = 20;

// One point of an outline path made by the mask tracing.
struct PathPoint {
  POINT pt;
  bool flag;
};
inline bool operator==(const PathPoint& a, const PathPoint& b) {
  return a.pt.x == b.pt.x && a.pt.y == b.pt.y && a.flag == b.flag;
}

using PxPath = std::vector<PathPoint>;
using PxPathList = std::vector<PxPath>;

// An icon's two bitmaps: colour rows of 24 or 32 bits (blue, green, red and,
// at 32 bits, alpha) and an optional 1-bit mask whose set bits are
// transparent, both with their rows from the bottom.
struct PxIconBitmaps {
  const BYTE* colour = nullptr;
  LONG width = 0;
  LONG height = 0;
  LONG colourStride = 0;
  WORD bpp = 0;
  const BYTE* mask = nullptr;
  LONG maskStride = 0;
};

// The information block. It is copied as one unit by Copy, CopyInfo, Transfer
// and ShareBuffersOf, so it must stay a plain record.
struct PxImageInfo {
  DWORD RowBytes;           // bytes per stored row
  BYTE* Bits;               // first row inside the pixel block
  PxImage* Owner;           // set for an alias made by ShareBuffersOf
  PxImage* Parent;          // the picture holding this one as a layer
  DWORD Type;               // PxImageType
  char LastError[256];
  int32_t Progress;         // percent; use GetProgress/SetProgress (atomic access)
  int32_t Escape;           // non-zero stops running loops; -1 asks a decoder for the size only
  int32_t TransparentIndex; // -1 = none
  RGBQUAD TransparentColor;
  float JpegQuality;        // 0 to 100
  BYTE JpegScale;
  int32_t FrameNumber;
  int32_t FrameCount;
  DWORD FrameDelay;
  int32_t XDpi;
  int32_t YDpi;
  RECT SelectionBox;
  BYTE AlphaMax;
  bool PaletteAlpha;
  bool Enabled;
  int32_t XOffset;
  int32_t YOffset;
  DWORD CodecOptions[PX_CODEC_OPTION_WORDS];
  RGBQUAD NearestColor;     // last nearest-index query
  BYTE NearestIndex;        // its answer
  bool NearestValid;
  int32_t LayerCount;
  DWORD Flags;
  BYTE DisposalMethod;
  bool RetrieveAllFrames;
  bool LittleEndianHost;
};
static_assert(std::is_trivially_copyable_v<PxImageInfo>);
static_assert(std::is_standard_layout_v<PxImageInfo>);

class PxImage {
 public:
  // Construction and destruction.
  explicit PxImage(DWORD type = 0);
  PxImage(DWORD width, DWORD height, DWORD bpp, DWORD type);
  PxImage(const PxImage& src, bool copypixels = true, bool copyselection = true,
          bool copyalpha = true);
  virtual ~PxImage();
  PxImage& operator=(const PxImage& src);

  // Life cycle.
  void* Create(DWORD width, DWORD height, DWORD bpp, DWORD type = 0);
  bool Destroy();
  bool DestroyFrames();
  void Copy(const PxImage& src, bool copypixels = true, bool copyselection = true,
            bool copyalpha = true);
  void CopyInfo(const PxImage& src);
  bool Transfer(PxImage& from, bool frames = true);
  void ShareBuffersOf(const PxImage* from);
  void BitfieldsToRGB(BYTE* src, DWORD red, DWORD green, DWORD blue, BYTE bpp);

  // Geometry and raw access.
  BYTE* GetBits(DWORD row = 0) const;
  DWORD GetSize() const;
  bool IsInside(LONG x, LONG y) const;
  void Clear(BYTE value = 0);
  static void FreeBuffer(void* block);

  // Regions, outline paths and the palette-used count.
  int GetAreaList(PxArea**& list) const;
  void SetAreaList(PxArea** list, int count);
  void ClearAreaList();
  unsigned int GetPaletteUsedClrCount() const;
  void SetPaletteUsedClrCount(unsigned int count);
  PxPathList& GetPathList();
  const PxPathList& GetPathList() const;

  // Palette.
  DWORD GetPaletteSize() const;
  RGBQUAD* GetPalette() const;
  RGBQUAD GetPaletteColor(BYTE i) const;
  bool GetPaletteColor(BYTE i, BYTE* r, BYTE* g, BYTE* b) const;
  void SetPaletteColor(BYTE index, BYTE r, BYTE g, BYTE b, BYTE alpha = 0);
  void SetPaletteColor(BYTE index, RGBQUAD c);
  void SetPaletteColor(BYTE index, COLORREF c);
  void SetPalette(const RGBQUAD* pal, DWORD n = 256);
  void SetPalette(DWORD n, const BYTE* r, const BYTE* g = nullptr, const BYTE* b = nullptr);
  void SetPalette(const BYTE* rgb, DWORD n);
  void SetGrayPalette();
  bool IsGrayScale() const;
  void SetStandardPalette();
  void SetFixedColourPalette();
  void SwapIndex(BYTE a, BYTE b);
  void SwapRedBlue();
  void SwapRedBlueInRow(BYTE* buffer, int length) const;
  DWORD GetClrImportant() const;
  void SetClrImportant(DWORD n = 0);
  BYTE GetNearestIndex(RGBQUAD c);
  void TintPalette(COLORREF c, LONG percent = 50);
  bool HasSamePalette(const PxImage& other, bool alpha = true) const;

  // Pixels.
  BYTE GetPixelIndex(LONG x, LONG y) const;
  BYTE GetPixelIndexStrict(LONG x, LONG y) const;
  RGBQUAD GetPixelColor(LONG x, LONG y, bool alpha = true) const;
  RGBQUAD GetPixelColorStrict(LONG x, LONG y, bool alpha = true) const;
  BYTE GetPixelGray(LONG x, LONG y) const;
  void SetPixelIndex(LONG x, LONG y, BYTE i);
  void SetPixelIndexStrict(LONG x, LONG y, BYTE i);
  void SetPixelColor(LONG x, LONG y, RGBQUAD c, bool alpha = false);
  void SetPixelColor(LONG x, LONG y, COLORREF c);
  void SetPixelColorStrict(LONG x, LONG y, RGBQUAD c, bool alpha = false);
  BYTE* GetPixelPointerStrict(LONG x, LONG y) const;
  bool IsPixelTransparent(LONG x, LONG y) const;
  void BlendPixel(LONG x, LONG y, RGBQUAD c, float blend, bool alpha = false);
  bool MakeTransparencyMask(PxImage* target = nullptr);
  static RGBQUAD ColorRefToRGBQuad(COLORREF c);
  static COLORREF RGBQuadToColorRef(RGBQUAD c);
  static int CompareLuminance(const void* a, const void* b);

  // Lines; note the argument order (start x, end x, start y, end y).
  void DrawLine(LONG startX, LONG endX, LONG startY, LONG endY, RGBQUAD c, bool alpha = false);
  void DrawLine(LONG startX, LONG endX, LONG startY, LONG endY, COLORREF c);

  // Size, depth and type.
  DWORD GetWidth() const;
  DWORD GetHeight() const;
  DWORD GetBpp() const;
  DWORD GetNumColors() const;
  DWORD GetRowBytes() const;
  BYTE* GetDIB() const;
  DWORD GetType() const;
  bool SetType(DWORD type);
  bool IsValid() const;
  bool IsIndexed() const;
  BYTE GetColorType() const;

  // Transparency.
  LONG GetTransparentIndex() const;
  bool IsTransparent() const;
  void SetTransparentIndex(LONG index);
  RGBQUAD GetTransparentColor() const;
  void SetTransparentColor(RGBQUAD c);

  // Resolution.
  LONG GetXDPI() const;
  LONG GetYDPI() const;
  void SetXDPI(LONG dpi);
  void SetYDPI(LONG dpi);

  // Codec options and JPEG settings.
  DWORD GetCodecOption(DWORD type = 0) const;
  bool SetCodecOption(DWORD option, DWORD type = 0);
  BYTE GetJpegQuality() const;
  float GetJpegQualityFloat() const;
  void SetJpegQuality(BYTE q);
  void SetJpegQualityFloat(float q);
  BYTE GetJpegScale() const;
  void SetJpegScale(BYTE scale);

  // Progress and escape; safe to call from another thread.
  LONG GetProgress() const;
  void SetProgress(LONG progress);
  LONG GetEscape() const;
  void SetEscape(LONG escape);

  // Frames, offsets, flags.
  LONG GetNumFrames() const;
  LONG GetFrameNumber() const;
  void SetFrameNumber(LONG frame);
  DWORD GetFrameDelay() const;
  void SetFrameDelay(DWORD delay);
  PxImage* GetFrame(LONG i) const;
  void SetDisposalMethod(BYTE method);
  BYTE GetDisposalMethod() const;
  void SetRetrieveAllFrames(bool all);
  bool GetRetrieveAllFrames() const;
  void SetOffset(LONG x, LONG y);
  void GetOffset(LONG* x, LONG* y) const;
  bool IsEnabled() const;
  void Enable(bool enable = true);
  DWORD GetFlags() const;
  void SetFlags(DWORD flags, bool lockReserved = true);

  // Errors, byte order, version.
  const char* GetLastError() const;
  // Copies at most 255 bytes of text; an empty or null text keeps the previous one.
  void SetLastError(const char* text);
  WORD LittleEndian16(WORD w) const;
  DWORD LittleEndian32(DWORD d) const;
  void LittleEndianHeader(BITMAPINFOHEADER* h) const;
  static const char* GetVersion();
  static float GetVersionNumber();

  // Format ids.
  static DWORD GetNumTypes();
  static DWORD GetTypeIdFromExtension(const char* ext);
  static DWORD GetTypeIdFromIndex(DWORD index);
  static DWORD GetTypeIndexFromId(DWORD id);

  // Layers.
  LONG GetLayerCount() const;
  PxImage* GetLayerAt(LONG position) const;
  PxImage* GetParentImage() const;
  bool LayerInsert(LONG position = -1);
  bool LayerRemove(LONG position = -1);
  void LayerRemoveAll();

  // Colour depth.
  // DecreaseBpp maps onto the given palette (an empty one means the standard
  // palette), searching only its first clrimportant entries when that is not
  // 0; it never reads past the span.
  bool DecreaseBpp(DWORD nbit, bool errordiffusion, std::span<const RGBQUAD> ppal = {},
                   DWORD clrimportant = 0);
  bool IncreaseBpp(DWORD nbit);
  bool Dither(LONG method = 0);

 protected:
  // CopyInfo from this picture and Create at the given size and depth: the
  // start of every result built beside this picture. Unlike a bare Create it
  // keeps this picture's resolution in the header. No palette is copied.
  // False when this picture is an alias (text in this picture, naming `who`)
  // or the creation fails (text in `result`).
  bool CreateBeside(PxImage& result, DWORD width, DWORD height, DWORD bpp, const char* who);
  // The segmentation writes its 8-bit result beside the picture.
  friend class PxLuvSegmenter;

 public:

  // Point operations.
  bool Light(LONG brightness, LONG contrast = 0);
  bool Lut(const BYTE* lut);
  bool Lut(const BYTE* lutR, const BYTE* lutG, const BYTE* lutB, const BYTE* lutAlpha = nullptr);
  bool Gamma(float gamma);
  bool GammaRGB(float gammaR, float gammaG, float gammaB);
  bool ShiftRGB(LONG r, LONG g, LONG b);
  bool GrayScale();
  bool Negative();
  bool Solarize(BYTE level = 128, bool link = true);
  bool Threshold(BYTE level);
  bool Threshold(PxImage* mask);
  bool Threshold2(BYTE level, bool direction, RGBQUAD color, bool setAlpha = false);
  float Mean();

  // Colour spaces and channels. Space ids: 0 RGB, 1 HSL, 2 YUV, 3 YIQ, 4 XYZ;
  // a colour of another space carries its first component in the red byte,
  // the second in the green byte, the third in the blue byte.
  static RGBQUAD RGBtoHSL(RGBQUAD c);
  static RGBQUAD HSLtoRGB(RGBQUAD c);
  static RGBQUAD HSLtoRGB(COLORREF c);
  static float HueToRGB(float m1, float m2, float hue);
  static RGBQUAD RGBtoYUV(RGBQUAD c);
  static RGBQUAD YUVtoRGB(RGBQUAD c);
  static RGBQUAD RGBtoYIQ(RGBQUAD c);
  static RGBQUAD YIQtoRGB(RGBQUAD c);
  static RGBQUAD RGBtoXYZ(RGBQUAD c);
  static RGBQUAD XYZtoRGB(RGBQUAD c);
  bool ConvertColorSpace(LONG dstSpace, LONG srcSpace);
  // Each output (any may be null) becomes an 8-bit grey picture of one channel.
  bool SplitRGB(PxImage* r, PxImage* g, PxImage* b);
  bool SplitYUV(PxImage* y, PxImage* u, PxImage* v);
  bool SplitYIQ(PxImage* y, PxImage* i, PxImage* q);
  bool SplitXYZ(PxImage* x, PxImage* y, PxImage* z);
  bool SplitHSL(PxImage* h, PxImage* s, PxImage* l);
  bool SplitCMYK(PxImage* c, PxImage* m, PxImage* y, PxImage* k);
  // Builds a 24-bit picture from 8-bit channel pictures of a space; the
  // second, third and alpha pictures are resized to the first one's size.
  bool Combine(PxImage* r, PxImage* g, PxImage* b, PxImage* a, LONG space = 0);
  bool Repair(float radius = 0.25f, LONG iterations = 1, LONG space = 0);
  bool RepairPlane(PxImage* channel, float radius = 0.25f);
  bool Saturate(LONG change, LONG space = 1);
  bool Colorize(BYTE hue, BYTE saturation, float blend = 1.0f);
  void HuePalette(float correction = 1.0f);

  // Automatic thresholds and the frequency transform.
  // Level of method 1 (Otsu), 2 (Kittler-Illingworth), 3 (entropy),
  // 4 (potential difference), else their mean; -1 on error.
  LONG OptimalThreshold(LONG method = 0, const RECT* box = nullptr, const PxImage* mask = nullptr);
  bool AdaptiveThreshold(LONG method, LONG boxSize, const PxImage* mask, LONG bias, float balance);
  // Direction 1 forward, -1 inverse; any picture may be null.
  bool FFT2(PxImage* srcReal, PxImage* srcImag, PxImage* dstReal, PxImage* dstImag,
            LONG direction = 1, bool force = true, bool magnitude = true);
  static bool IsPowerOfTwo(LONG n);
  // In place over 2^m points; forward divides by the number of points.
  static bool FastFourier1D(LONG direction, LONG m, double* re, double* im);
  static bool DirectFourier1D(LONG direction, LONG n, double* re, double* im, double* scratchRe,
                              double* scratchIm);

  // Alpha plane.
  bool AlphaIsValid() const;
  bool AlphaCreate();
  void AlphaDelete();
  void AlphaClear();
  void AlphaFill(BYTE level);
  void AlphaInvert();
  BYTE AlphaGetMax() const;
  void AlphaSetMax(BYTE level);
  void AlphaPaletteEnable(bool enable = true);
  bool AlphaPaletteIsEnabled() const;
  void AlphaSetPixel(LONG x, LONG y, BYTE level);
  BYTE AlphaGetPixel(LONG x, LONG y) const;
  BYTE* AlphaGetPointer(LONG x = 0, LONG y = 0) const;
  BYTE AlphaGetStrict(LONG x, LONG y) const;
  bool AlphaCopy(const PxImage& from);
  bool AlphaSetFromGray(const PxImage& from);
  bool AlphaFlip();
  bool AlphaMirror();
  bool AlphaSplit(PxImage* dest);
  bool PaletteAlphaToGray(PxImage* dest);
  bool AlphaCutTransparent();
  void AlphaPaletteClear();
  bool AlphaPaletteIsValid() const;
  void AlphaFlatten();

  // Selection plane.
  // The box holds the columns left <= x < right and rows bottom <= y < top.
  bool SelectionIsValid() const;
  void SelectionGetBox(RECT& r) const;
  bool SelectionCreate();
  bool SelectionDelete();
  bool SelectionClear(BYTE level = 0);
  bool SelectionIsInside(LONG x, LONG y) const;
  bool SelectionIsInsideStrict(LONG x, LONG y) const;
  void SelectionSetPixel(LONG x, LONG y, BYTE level);
  BYTE SelectionGetPixel(LONG x, LONG y) const;
  BYTE SelectionGetStrict(LONG x, LONG y) const;
  BYTE* SelectionGetPointer(LONG x = 0, LONG y = 0) const;
  void SelectionRebuildBox();
  bool SelectionCopy(const PxImage& from);
  bool SelectionSet(const PxImage& from);
  bool SelectionNegate();
  bool SelectionFlip();
  bool SelectionMirror();
  bool SelectionFillRect(RECT r, BYTE level);
  bool SelectionFillEllipse(RECT r, BYTE level);
  bool SelectionFillPolygon(const POINT* points, LONG npoints, BYTE level);
  bool SelectionFillColour(RGBQUAD c, BYTE level);
  bool SelectionMarkPixel(LONG x, LONG y, BYTE level);
  bool SelectionToGray(PxImage* dest);
  // Adds one rectangle (a, y, b, y + 1) per run of selected bytes of row y,
  // in plane coordinates; the region is the union of the rectangles.
  bool SelectionToRegion(std::vector<RECT>* region) const;

  // Convolution and neighbourhood filters.
  // Filter: kernel of ksize*ksize entries, entry [r*ksize + c] weighting the
  // neighbour at (c - ksize/2, r - ksize/2); neighbours outside the picture
  // are dropped and the weights renormalised to the ones used.
  bool Filter(const LONG* kernel, LONG ksize, LONG divisor, LONG offset);
  bool Edge(LONG ksize = 2);
  bool Erode(LONG ksize = 2);
  bool Dilate(LONG ksize = 2);
  bool Median(LONG ksize = 3);
  bool Contour();
  bool Noise(LONG level);
  bool Jitter(LONG radius = 2);
  // Operations of Mix: 0 add, 1 and, 2 xor, 3 or, 4 mask, 5 source copy,
  // 6 destination copy, 7 subtract, 8 source blend, 9 screen, 10 average.
  void Mix(const PxImage& other, LONG op, LONG dx = 0, LONG dy = 0, bool mixAlpha = false);
  void MixFrom(const PxImage& other, LONG dx, LONG dy);

  // Gaussian blur.
  // Without a destination the result replaces this picture; with one, this
  // picture stays as it is.
  bool GaussianBlur(float radius = 1.0f, PxImage* dest = nullptr);

 protected:
  // Odd kernel length; 0 when the radius is not finite or far too large.
  static LONG BuildBlurKernel(float radius, std::vector<float>& kernel);
  // length * 256 products kernel[k] * v.
  static std::vector<float> BuildKernelTable(const float* kernel, LONG length);
  // Blurs n pixels of `bytes` bytes each from src into dst.
  static void BlurLine(const float* table, const float* kernel, LONG length, const BYTE* src,
                       BYTE* dst, LONG n, LONG bytes);

 public:

  // Flips and rotations.
  bool Flip(bool flipSelection = false, bool flipAlpha = true);
  bool Mirror(bool mirrorSelection = false, bool mirrorAlpha = true);
  bool RotateLeft(PxImage* dst = nullptr);
  bool RotateRight(PxImage* dst = nullptr);
  bool Rotate180(PxImage* dst = nullptr);

 private:
  bool RotateQuarter(bool left, PxImage* dst);

 public:

  // Flood fill.
  bool FloodFill(LONG x, LONG y, RGBQUAD fillColor, BYTE tolerance = 0, BYTE opacity = 255,
                 bool selectFilled = false, BYTE selectLevel = 255);

  // Sampling and interpolation.
  // Interpolation methods; a number outside 1..18 counts as bilinear.
  enum SampleMethod : int32_t {
    SampleNearest = 1,
    SampleBilinear = 2,
    SampleBSpline = 3,
    SampleCubicSharp = 4,
    SampleCubicSmooth = 5,
    SampleLanczos6 = 6,
    SampleBox = 7,
    SampleHermite = 8,
    SampleHamming = 9,
    SampleSinc = 10,
    SampleBlackman = 11,
    SampleBessel = 12,
    SampleGaussian = 13,
    SampleQuadratic = 14,
    SampleMitchell = 15,
    SampleCatmullRom = 16,
    SampleHann = 17,
    SamplePower = 18,
  };
  // How a position outside the picture is answered; any other number
  // answers the replacement colour.
  enum EdgeRule : int32_t {
    EdgeColour = 1,
    EdgeBackground = 2,
    EdgeTransparent = 3,
    EdgeWrap = 4,
    EdgeRepeat = 5,
    EdgeMirror = 6,
  };
  // The replacement colour defaults to white with alpha 0.
  RGBQUAD GetPixelColorWithOverflow(LONG x, LONG y, EdgeRule rule = EdgeColour,
                                    const RGBQUAD* replacement = nullptr) const;
  RGBQUAD GetInterpolatedPixelColor(float x, float y, SampleMethod method = SampleBilinear,
                                    EdgeRule rule = EdgeColour,
                                    const RGBQUAD* replacement = nullptr) const;
  RGBQUAD GetAreaAverageColor(float xc, float yc, float w, float h,
                              SampleMethod method = SampleBilinear, EdgeRule rule = EdgeColour,
                              const RGBQUAD* replacement = nullptr) const;
  void FoldCoordinates(LONG& x, LONG& y, EdgeRule rule) const;
  void FoldCoordinates(float& x, float& y, EdgeRule rule) const;
  static void AccumulateWeighted(RGBQUAD c, float weight, float& r, float& g, float& b,
                                 float& a);
  static float KernelBSpline(float x);
  static float KernelTriangle(float x);
  static float KernelCubicSharp(float x);
  static float KernelCubicTunable(float x, float a = -0.5f);
  static float KernelLanczosWindow(float x, float radius = 6.0f);
  static float KernelUnitBox(float x);
  static float KernelHermiteCubic(float x);
  static float KernelHammingBlend(float x);
  static float KernelPlainSinc(float x);
  static float KernelBlackmanWindow(float x);
  static float KernelBesselJinc(float x);
  static float KernelGaussBell(float x);
  static float KernelQuadraticSpline(float x);
  static float KernelMitchellCubic(float x);
  static float KernelCatmullRomCubic(float x);
  static float KernelHannSinc(float x);
  static float KernelPowerFalloff(float x, float power = 2.0f);
  static float BesselFirstOrder(double t);
  static float BesselJ1Rational(double t);
  static float BesselP1Rational(double t);
  static float BesselQ1Rational(double t);

  // Resampling.
  bool Resample(LONG newWidth, LONG newHeight, LONG mode = 1, PxImage* dst = nullptr);
  bool Resample2(LONG newWidth, LONG newHeight, SampleMethod method, EdgeRule rule,
                 PxImage* dst = nullptr, bool noAveraging = false);

  // Free rotation and distortions. A positive angle turns clockwise as
  // displayed; whole quarter turns are the right-angle members' exactly.
  bool Rotate(float angle, PxImage* dst = nullptr);
  bool Rotate2(float angle, PxImage* dst = nullptr, SampleMethod method = SampleBilinear,
               EdgeRule rule = EdgeBackground, const RGBQUAD* replacement = nullptr,
               bool shortcut = true, bool keepSize = false);
  // A rectangle lying at an angle (radians), cut out upright.
  bool CropRotatedRectangle(LONG left, LONG top, LONG width, LONG height, float angle,
                            PxImage* dst = nullptr);
  bool Skew(float xgain, float ygain, LONG xpivot = 0, LONG ypivot = 0, bool interpolate = false);
  // Types: 0 bulge, 1 pinch, 2 swirl, 3 polar unrolling, 4 and above strips,
  // below 0 the centre pixel; radius 0 reaches the region's first corner.
  bool CircleTransform(LONG type, LONG radius = 0, float k = 0.0f);

  // Crop, expand and thumbnails. Crop's top and bottom count from the top
  // edge as displayed; Expand's top border goes above the picture.
  bool Crop(LONG left, LONG top, LONG right, LONG bottom, PxImage* dst = nullptr);
  bool Crop(const RECT& rect, PxImage* dst = nullptr);
  bool Expand(LONG left, LONG top, LONG right, LONG bottom, RGBQUAD canvas, PxImage* dst = nullptr);
  bool Expand(LONG newWidth, LONG newHeight, RGBQUAD canvas, PxImage* dst = nullptr);
  bool Thumbnail(LONG newWidth, LONG newHeight, RGBQUAD canvas, PxImage* dst = nullptr);
  bool QIShrink(LONG newWidth, LONG newHeight, PxImage* dst = nullptr, bool trueColour = false);

  // Derived blurs and red-eye removal.
  bool SelectiveBlur(float radius, BYTE threshold, PxImage* dst = nullptr);
  bool UnsharpMask(float radius = 5.0f, float amount = 0.5f, LONG threshold = 0);
  bool TextBlur(BYTE threshold = 100, BYTE decay = 2, BYTE maxDepth = 5, bool horizontal = true,
                bool vertical = true, PxImage* dst = nullptr);
  // Strength 0..1 weighs the reduction of red toward min(green, blue).
  bool RedEyeRemove(float strength = 1.0f);
  // One pass of TextBlur over the rows of src into dst, bytesPerPixel bytes a pixel.
  void TextBlurPass(BYTE threshold, BYTE decay, BYTE maxDepth, PxImage* src, PxImage* dst,
                    BYTE bytesPerPixel);

 private:
  bool RotateByQuarters(int quarters, PxImage* dst);
  bool CreateTurned(PxImage& n, LONG width, LONG height, const char* who);

 public:

 private:
  // Nothing to resize: dst (when given) becomes a full copy.
  bool ResampleSameSize(PxImage* dst);
  // The picture a resampling fills: created beside this one with its palette;
  // false with the reason in this picture's text.
  bool CreateResampled(PxImage& n, LONG width, LONG height, const char* who);

 public:

  // Colour cut.
  // Works on src (not on this picture) and leaves an 8-bit picture of at most
  // colourCount colours there; false on bad arguments, when no working copy
  // can be made or when src's escape flag stops it (src then unchanged).
  bool Cutout_Mox(PxImage* src, int minSize, int edgeFidelity, int colourCount,
                  const RGBQUAD* palette = nullptr);
  bool Cutout_GIMP(PxImage* src, int colourCount, int radius);
  bool SurfaceBlur_Photoshop(float radius, int threshold);
  bool GaussianSurfaceBlur(float radius, int threshold);
  bool Surface_Blur(int radius, float sigmaSpace, float sigmaColour);
  bool QuantizeColors(int nbit, int method, bool errorDiffusion, int colourCount);
  bool IsAreaBorderPixel(LONG x, LONG y, const PxArea* area, const UINT* labelMap) const;

  // Region splitting and outline paths.
  // Splits the picture into 4-connected regions of one colour (colours from
  // `source`, null meaning this picture, of the same size) with their label
  // positions and raw edge chains, and hands them to the area list. False
  // when cancelled or failed; the old area list then stays.
  bool AreaDepartment(PxImage* source = nullptr);
  // Label search and edge tracing of one region on the label map of a split.
  void AreaCenter(DWORD* labels, PxArea* area, POINT start);
  void AreaEdge(DWORD* labels, PxImage* source, PxArea* area, POINT unused);
  // Rewrites the raw edge chains of the area list into outline paths in which
  // every border between two regions is drawn once. False when cancelled or
  // failed; the chains then stay as they were.
  bool GetAreaPath();
  // First key point (negative owner entry; with code >= 0, of region code) in
  // the 24-pixel window around p, or (-1, -1).
  POINT GetNearestKeyPoint(POINT p, int32_t code, const int32_t* owners) const;

  // Mask tracing into the path list (the mask has this picture's size):
  // borders between the mask's colour areas from the junctions where three
  // colours meet, and one-pixel lines drawn in pure red.
  void Nei4AreaEdge(PxImage* mask);
  bool DepartPath(PxImage* mask);

 protected:
  // Trace direction (0..7) leading from one pixel to the next, or -1.
  static int32_t GetDirecntion(POINT from, POINT to);
  // Thins pure-red lines: the corner of a step up and to the right goes.
  void filterPathMask();
  // The first 4-neighbour of (x, y) whose label is neither 0 nor v.
  bool GetNearestEdgePt(const UINT* labels, UINT v, LONG& x, LONG& y) const;

 public:

  // Painting into images.
  // Fills a polygon (even-odd rule) in one colour and outlines it with a
  // one-pixel black pen: a coloured polygon covers the pixels inside its
  // outline, a black one its outline as well. With flip the points are
  // picture coordinates; without it the shape is mirrored top to bottom
  // within the points' bounding box. Painted positions are set to 1 in
  // `mask` (entry x + y * width; entries past its end are skipped). Returns
  // 0 without pixels, else 1.
  LONG DrawPolygon(std::span<const POINT> points, RGBQUAD colour, bool flip,
                   std::span<DWORD> mask = {});
  // A line from (x1, y1) to (x2, y2) as a pen of the given width draws it,
  // with round ends; a width of 1 or less is a plain DrawLine.
  void DrawLine2(LONG x1, LONG x2, LONG y1, LONG y2, LONG width, COLORREF colour);

  // Drawing and bitmap interop.
  // Pixel layouts CreateFromRaster copies from.
  enum RasterFormat : int32_t {
    RasterBGR24 = 0,   // blue, green, red
    RasterBGRX32 = 1,  // blue, green, red, unused
    RasterBGRA32 = 2,  // blue, green, red, straight alpha (kept as the alpha plane)
  };
  // Draws the picture scaled into (x, y, x + cx, y + cy) of the canvas
  // (logical coordinates; a negative cx or cy means the picture's own
  // size), limited to the canvas's clip box and the optional clip rectangle
  // (logical). Transparency, the alpha plane and palette alpha blend over
  // what the canvas shows. 1 drawn (or nothing to paint), 0 refused.
  LONG Draw(class PxCanvas* canvas, LONG x, LONG y, LONG cx = -1, LONG cy = -1,
            const RECT* clip = nullptr, bool smooth = false) const;
  LONG Draw(class PxCanvas* canvas, const RECT& rect, const RECT* clip = nullptr,
            bool smooth = false) const;
  // Nearest-pixel stretch of the whole picture into any rectangle (a
  // negative cx or cy mirrors), combined with the canvas by `rop`.
  // Transparency, alpha and the enabled flag play no part.
  LONG Stretch(class PxCanvas* canvas, LONG x, LONG y, LONG cx, LONG cy,
               DWORD rop = 0x00CC0020 /* SRCCOPY */) const;
  LONG Stretch(class PxCanvas* canvas, const RECT& rect,
               DWORD rop = 0x00CC0020 /* SRCCOPY */) const;
  // Replaces the picture by a 24-bit copy of a raster of `stride` bytes per
  // row, the first row the top one when topDown is set.
  bool CreateFromRaster(const BYTE* bits, LONG width, LONG height, LONG stride,
                        RasterFormat format, bool topDown);
  // Packed device-independent bitmaps in memory: the pixel block as it is
  // (empty without pixels), and a picture rebuilt from one of `size` bytes
  // (core or info header, palette, rows, run-length or bit-field data).
  std::vector<BYTE> CopyToGlobalMemory() const;
  bool CreateFromGlobalMemory(const BYTE* dib, size_t size);
  // A canvas of the picture's size holding its colours; null without pixels.
  std::unique_ptr<PxCanvas> MakeDibSection() const;
  bool CreateFromIcon(const PxIconBitmaps& icon);
  // Rows of 1, 4, 8, 24 or 32 bits (32: blue, green, red, alpha); below 24
  // bits the palette is the grey ramp. With flip the first row is the top.
  bool CreateFromBuffer(const BYTE* array, DWORD width, DWORD height, DWORD bpp, DWORD pitch,
                        bool flip);
  bool CreateFromRowPointers(const BYTE* const* rows, DWORD width, DWORD height, DWORD bpp,
                             DWORD pitch, bool flip);
  // Text painted into the pixels with fonts found through fontconfig
  // (imagelib/core/textbox.h). x is the left edge of the text box and y the
  // row, counted from the top, on which the box's bottom row lies; pixels
  // outside the picture are left out. Lines end at carriage returns.
  // RenderText paints the letters in one colour without smoothing: 1 (also
  // without pixels), 0 when no font can be opened or the box is too large.
  LONG RenderText(LONG x, LONG y, const char* text, RGBQUAD colour, const char* face, LONG height,
                  LONG weight, BYTE italic, BYTE underline, bool setAlpha);
  // RenderTextBox paints a text box with its optional frame, correcting the
  // record in place: 1, -1 without pixels, 0 as RenderText.
  LONG RenderTextBox(LONG x, LONG y, PxTextBoxInfo* info, bool setAlpha);
  static PxTextBoxInfo* InitTextBoxInfo(PxTextBoxInfo* info);
  // The picture at natural size at (x, y), copied as a pattern tile.
  LONG PaintWithPatternBrush(class PxCanvas* canvas, LONG x, LONG y) const;
  // Stretch that keeps the canvas under pixels of the transparent colour.
  LONG DrawMasked(class PxCanvas* canvas, LONG x, LONG y, LONG cx = -1, LONG cy = -1) const;
  LONG DrawMasked(class PxCanvas* canvas, const RECT& rect) const;
  // Covers the rectangle with natural-size copies from its top-left corner.
  LONG TileInto(class PxCanvas* canvas, const RECT* rect) const;
  // Draws the layers (not the picture), each shifted by its offset, and
  // their own layers in turn.
  bool DrawLayers(class PxCanvas* canvas, LONG x, LONG y, LONG cx, LONG cy,
                  const RECT* clip = nullptr, bool smooth = false) const;
  bool DrawLayers(class PxCanvas* canvas, const RECT& rect, const RECT* clip = nullptr,
                  bool smooth = false) const;

  // Encode and decode dispatch.
  // Decoding constructors: the caller tests IsValid or GetLastError afterwards.
  PxImage(const char* filename, DWORD type);
  PxImage(FILE* stream, DWORD type);
  PxImage(class PxFile* stream, DWORD type);
  PxImage(BYTE* buffer, DWORD size, DWORD type);
  // Writes through a temporary file in the target's folder renamed over it;
  // the bytes are those of EncodeAsSaved.
  bool Save(const char* filename, DWORD type);
  // Encode as Save writes a file: a palette picture without alpha reaches
  // the codec as a 24-bit copy, except for the formats that hold palette
  // pictures only (WBMP, SKA).
  bool EncodeAsSaved(class PxFile* hFile, DWORD type);
  // A failed load leaves the picture as it was, apart from the last error.
  bool Load(const char* filename, DWORD type = 0);
  bool Encode(class PxFile* hFile, DWORD type);
  bool Encode(FILE* hFile, DWORD type);
  // buffer must be null on entry; the caller frees the new block with free().
  bool Encode(BYTE*& buffer, int32_t& size, DWORD type);
  bool Encode(class PxFile* hFile, PxImage** pages, int32_t pagecount, DWORD type);
  bool Encode(FILE* hFile, PxImage** pages, int32_t pagecount, DWORD type);
  bool Decode(class PxFile* hFile, DWORD type);
  bool Decode(FILE* hFile, DWORD type);
  bool Decode(BYTE* buffer, DWORD size, DWORD type);
  bool EncodeToRGBA(class PxFile* hFile, bool bFlipY = false);
  bool EncodeToRGBA(BYTE*& buffer, int32_t& size, bool bFlipY = false);
  // Leaves the escape value at -1 (dimensions only).
  bool CheckFormat(class PxFile* hFile, DWORD type = 0);
  bool CheckFormat(BYTE* buffer, DWORD size, DWORD type = 0);
  bool EncodeArgsInvalid(class PxFile* hFile);
  // Decodes the program's resource `name` (imagelib/core/resource.h) with
  // the given type; `reader` null means the registered reader.
  bool LoadResource(const char* name, DWORD type, const class ResourceReader* reader = nullptr);

  // The whole picture in one memory block and back. DumpToBuffer writes
  // GetDumpSize() bytes (0 without pixels); LoadFromDump reads at most
  // `size` bytes and answers how many it used, 0 for a damaged dump.
  DWORD GetDumpSize() const;
  DWORD DumpToBuffer(BYTE* dst) const;
  DWORD LoadFromDump(const BYTE* src, DWORD size);

 private:
  DWORD LoadDumpAt(const BYTE* src, size_t size, int depth);

 public:
  // Segmentation buffers.
  // Packed 3-byte blue-green-red pixels, width * height of them, rows back to
  // back, row 0 first (the picture's own row order). LoadDIBToBuf: false
  // without pixels. UpdateDIB: false unless the size is the picture's and it
  // has pixels; alpha stays, a palette picture stores the nearest entries.
  bool LoadDIBToBuf(BYTE* buffer) const;
  bool UpdateDIB(int width, int height, const BYTE* buffer);

 protected:
  // For fresh objects only: frees nothing.
  void InitDefaults(DWORD type);
  // Frees the owned pixel block, planes and layers (nothing for an alias)
  // and forgets them; false for an alias.
  bool ReleaseBuffers();
  // Takes another information block while keeping this picture's own layers
  // and frames arrays described by their own counts.
  void AdoptInfo(const PxImageInfo& info);
  // Copies a whole information block. Progress and escape go through atomic
  // access, since other threads poll and set them on a live picture; with
  // keepEscape a cancel request standing on `to` survives the copy.
  static void AssignInfo(PxImageInfo& to, const PxImageInfo& from, bool keepEscape);
  bool IsAlias() const { return m_Info.Owner != nullptr; }
  // An alpha plane of level 0 everywhere. A new plane comes zeroed from the
  // allocator, so its pages cost nothing until they are written.
  bool AlphaCreateClear();

  BYTE* m_Dib = nullptr;              // pixel block: header, palette, rows
  BITMAPINFOHEADER m_Header{};
  PxImageInfo m_Info{};
  BYTE* m_Selection = nullptr;        // width * height bytes or null
  BYTE* m_Alpha = nullptr;            // width * height bytes or null
  PxImage** m_Layers = nullptr;       // m_Info.LayerCount entries or null
  PxImage** m_Frames = nullptr;       // m_Info.FrameCount entries or null
  PxArea** m_AreaList = nullptr;      // m_AreaCount entries or null
  int m_AreaCount = 0;
  PxPathList m_PathList;
  unsigned int m_PaletteUsedCount = 0;

  // Codec and family fields.

};

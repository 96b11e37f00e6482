#pragma once
// CChromelaDoc: the one document of the program. It holds the pictures of a
// kit in progress and the settings of its processing steps, and runs the
// steps on them. Pure C++: views follow it through CChromelaDocObserver.
//
// Threads: every long operation runs on one worker thread, started by
// StartOperation on the user-interface thread; a progress thread polls the
// operation's picture every 333 ms and sends the closing notices. The
// pictures are shared without locks: while IsBusy() only the worker changes
// them, so the user-interface thread must not touch any picture but the busy
// snapshot until the finished notice (undo and redo refuse while busy, and so
// must every other command that changes a picture). ResetDocument cancels,
// joins and only then frees.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "chromela/doc/appendindex.h"
#include "chromela/doc/cmdui.h"
#include "chromela/doc/docexport.h"
#include "chromela/doc/docobserver.h"
#include "chromela/doc/sheetdisplaylist.h"
#include "imagelib/core/pximage.h"
#include "imagelib/regions/mymath.h"
#include "imagelib/regions/pxarea.h"
#include "imagelib/regions/regionmerge.h"
#include "platform/pxtypes.h"

// Number of undo snapshots kept.
constexpr int UNDO_SLOTS = 8;

class CChromelaDoc {
 public:
  CChromelaDoc();
  virtual ~CChromelaDoc();
  CChromelaDoc(const CChromelaDoc&) = delete;
  CChromelaDoc& operator=(const CChromelaDoc&) = delete;

  // The colour-separated picture (a copy of the source after an import).
  PxImage& GetEffectImage() { return m_EffectImage; }
  const PxImage& GetEffectImage() const { return m_EffectImage; }

  // Views, in the order they were added; the first is the main view.
  void AddObserver(CChromelaDocObserver* observer);
  void RemoveObserver(CChromelaDocObserver* observer);

  // Colour separation of the effect picture: the colour cut with the
  // separation settings, then the segmentation. With useEffectPalette the
  // cut maps onto the effect picture's own palette (its used entries) instead
  // of finding one. False, with the effect picture's last-error text, when
  // the cut or the segmentation fails or is cancelled; the effect picture is
  // then as it was before.
  bool SeparateColours(bool useEffectPalette);

  // Segmentation of the effect picture after the colour cut (see
  // PxLuvSegmenter); sets the segmentation size and asks the main view to
  // repaint. False with a text in the effect picture when it has no palette,
  // fails or is cancelled; the picture is then unchanged.
  bool SegmentRegions(int minSize);
  // Watershed flooding over the segmentation grid (m_nSegWidth x m_nSegHeight).
  bool FloodRegions(const uint32_t* sorted, const size_t* levelIndex, int firstLevel, int lastLevel,
                    int32_t* labels, int32_t* regionCount) const;
  // Merging of the regions under minSize * minSize pixels.
  bool MergeSmallRegions(RegionStat* stats, int32_t regionCount, const int32_t* labels, int width,
                         int height, int minSize, int32_t* parent) const;
  static int32_t FindRootRegion(int32_t id, int32_t* parent);
  // Builds the regions' neighbour lists as the merging does and drops them.
  // False when a label lies outside 1..regionCount.
  bool BuildRegionAdjacency(RegionStat* stats, int32_t regionCount, const int32_t* labels,
                            int width, int height) const;
  // Gradient magnitude of the green byte of a packed colour buffer (see
  // PxLuvSegmenter::GradientMap).
  static void GradientMap(const BYTE* colour, int width, int height, float* magnitude);

  // The segmentation up to the region means and their neighbours, without
  // merging or repainting: the effect picture is only raised to 24 bits, and
  // the main view is asked to repaint. False, changing nothing, when the
  // picture cannot be raised (no pixels) or, with a text in it, is too large
  // for the segmentation; false with a text when memory runs out after the
  // raise.
  bool SegmentRegionsNoMerge();
  // The effect picture raised to 24 bits and taken through L*u*v* and back,
  // then the main view is asked to repaint. False, changing nothing, when
  // the picture cannot be raised (no pixels); false with a text in the
  // effect picture when memory runs out.
  bool LuvRoundTrip();

  // L*u*v* conversion of packed blue-green-red buffers.
  static bool RgbToLuv(const BYTE* pixels, int width, int height, float* luv);
  static bool LuvToRgb(float L, float u, float v, int* red, int* green, int* blue);
  // Without a target buffer the main view shows a message and the result is
  // false.
  bool LuvBufferToRgb(const float* luv, int width, int height, BYTE* pixels);

  // Size of the last segmentation grid (0 before the first).
  int GetSegWidth() const { return m_nSegWidth; }
  int GetSegHeight() const { return m_nSegHeight; }
  // The segmentation's L*u*v* buffer lives inside one call: null between calls.
  const float* GetLuvBuffer() const { return m_pLuvBuffer.get(); }

  // Settings of the last colour separation, set by the separation dialog or
  // a project before use.
  int m_nColourCount = 32;  // 1 to 255
  int m_nMinRegion = 10;    // 1 to 1000; regions hold at least its square in pixels
  int m_nEdgeFidelity = 5;  // accepted by the cut, no effect

  // Settings of the colour reduction.
  BYTE m_nDecBpp = 4;
  BYTE m_nDecPalMethod = 1;       // 1 optimised palette, else the standard one
  BYTE m_bDecErrorDiffusion = 0;
  BYTE m_bDecLimitColours = 0;    // dialog state only
  int m_nDecMaxColours = 256;

  // Document model, worker and undo.

  // Every observer gets the hint.
  void UpdateAllViews(int hint);

  // Accessors used by the view and the renderers.
  PxImage* GetSourceImage() const { return m_pSourceImage.get(); }
  PxImage& GetSheetImage() { return m_SheetImage; }
  PxImage& GetBusyImage() { return m_BusyImage; }
  float GetZoom() const { return m_fZoom; }
  bool IsFitToWindow() const { return m_bFitToWindow; }
  bool IsSmoothDisplay() const { return m_bSmoothDisplay; }

  // Ends any running operation, then frees the source picture, empties the
  // effect picture and drops the undo history. The sheet picture, the busy
  // snapshot, the hand labels, the tool points, the current action, the
  // project path, the zoom, the output size and the settings stay.
  void ResetDocument();

  // Import of a picture file, its type taken from the path's extension. The
  // file is decoded into a new picture first, and only when that succeeded
  // is the document reset and the picture made the source, with a copy as the
  // effect picture, its size as the output size, the hand labels, the sheet
  // picture and the project path cleared (a new kit, not the project's) and
  // the load time in m_fElapsed. False with the reason in `error` (empty for
  // a path without extension), the kit untouched.
  bool ImportImageFile(const std::string& path, std::string& error);
  // The input size chosen for the imported picture: the source is resampled
  // to it (nearest pixel), the effect picture copied from it again and the
  // output size set to it. False with the reason, nothing changed, when the
  // resampling fails.
  bool ResizeImportedImage(int width, int height, std::string& error);

  // Text after the last dot, "" without a dot.
  static std::string GetFileExtension(const std::string& path);
  // Text before the last dot, the whole path without one.
  static std::string RemoveFileExtension(const std::string& path);
  static DWORD GetImageTypeFromExtension(const std::string& extension);
  // For a label map of the source picture's size (row-major): moves (x, y) to
  // the first 4-neighbour, in the order left, up, right, down, whose label is
  // non-zero and differs from `label`.
  bool FindDifferentNeighbour(const int* labels, int label, int& x, int& y) const;

  // The hand-off: current action = command, busy snapshot = copy of the
  // effect picture, start the worker. False, changing nothing, while an
  // operation runs.
  bool StartOperation(int command);
  // From the hand-off until the finished notice is sent (or until a worker
  // that found no source picture ends).
  bool IsBusy() const { return m_bBusy.load(); }
  // Grows with every operation started and every reset; the work notices
  // carry the value of their operation.
  uint64_t GetGeneration() const { return m_nGeneration.load(); }
  // The view has shown the failure text of that operation.
  void AcknowledgeWorkFailure(uint64_t generation);
  // What the view does, on the user-interface thread, with the queued work
  // notices; a notice of another generation is dropped (false).
  // Progress: pane 2 shows "%d %%".
  bool OnWorkProgress(int percent, uint64_t generation);
  // Finished: all views get HINT_IMAGE_CHANGED, then UpdateStatusBar.
  bool OnWorkFinished(uint64_t generation);
  // stop = false notes the start; true the end and computes m_fElapsed.
  void MeasureTime(bool stop);
  // Panes 4, 3 and 2 from the source picture and m_fElapsed; nothing without
  // a source picture or while busy. After a failed operation pane 2 is
  // empty: it took no time worth showing.
  void UpdateStatusBar();

  // Worker step of the generate-drawing operation: regions of the source
  // picture in the effect picture's colours, their outline paths, the sheet.
  // False, with the text in the source picture, when a step fails or is
  // cancelled; the sheet picture then stays as it was. An effect picture of
  // another size than the source is refused before anything changes.
  bool GenerateDrawing();
  // Why a drawing is refused while the effect picture is not the source
  // picture's size: the source alone was turned or resized since the
  // separation.
  static constexpr const char* kSeparateAgainText = "图像已旋转或缩放，请重新进行分色处理!";

  // The outline sheet. Drawn from the source picture's regions in its pixel
  // coordinates (y flipped to h - y), numbered by the effect picture's
  // palette, scaled to the target; reads the regions, the hand labels and
  // the label settings without locks, so never while a worker changes them
  // (the worker itself renders through RenderSheetToImage).

  // Fills list with the sheet at scaleX x scaleY device units per source
  // pixel: the ground, each region's outline segments and number, then the
  // hand labels; without numbers, neither numbers nor hand labels. False,
  // with an empty list, without a valid source picture or a usable scale.
  bool DrawSheet(SheetDisplayList& list, bool omitNumbers, float scaleX, float scaleY,
                 const SheetFontMetrics& metrics);
  // Renders the sheet into target, a width x height 24-bit picture, through
  // the registered rasteriser. Destroys what target held first. False, with
  // a text in target, without a source picture, a rasteriser or a usable
  // size.
  bool RenderSheetToImage(PxImage* target, bool omitNumbers, int width, int height);
  // Renders the sheet at the output size and saves it in a raster type.
  // False, with the reason in `error` when given, when nothing could be
  // rendered or the save failed.
  bool ExportSheetImage(const std::string& path, DWORD type, bool omitNumbers,
                        std::string* error = nullptr);
  // Thinning step for an outline segment of n points: keep percentage k of
  // n points, at least 2 apart when that keeps 2 or fewer. Only reads k.
  int GetPathSampleStep(int n) const;
  // The points at positions that are multiples of step, and the last one.
  static void ThinSegment(std::span<const POINT> segment, int step, std::vector<POINT>& kept);
  // The keep percentage as the sheet uses it: 0 means 30, above 100 is 100.
  static int KeepPercentInRange(int percent);
  // Stores the keep percentage put in range, as its setters (the outline
  // dialog, a project load) must.
  void SetKeepPercent(int percent);

  // The outline sheet as an SVG document: one path per outline segment, one
  // text per region number and hand label, in source-picture pixels with
  // the rows flipped. Reads the regions, hand labels and settings without
  // locks: never while a worker runs. When it fails, why goes to `error`
  // when given.
  ExportResult WriteSvg(const std::string& path, std::string* error = nullptr);
  // Path data of one outline segment ("M x y " and then "Q"/"L" pieces) for
  // a sheet of the given height; the segment is emptied.
  std::string BuildSvgPath(PxEdgeChain& segment, int height);

  // The colour-usage report: the template filled with one table row per
  // palette colour the regions use (number, swatch, colour code, share),
  // saved to path. Failed for a picture without used colours, a template
  // that cannot be read, or a failed save, with why in `error` when given.
  // Never while a worker runs.
  ExportResult ExportColourReport(const std::string& templatePath, const std::string& path,
                                  std::string* error = nullptr);

  // Project files (*.Cro). False with a text in `error`; the file, or the
  // document, is then as it was. SaveProject refuses while an operation
  // runs, writes through a temporary file renamed over the path and keeps
  // the path. LoadProject reads and checks the whole file before it resets
  // the document and fills it; it drops the hand labels (and a sheet the
  // file does not hold) and keeps the path.
  bool SaveProject(const std::string& path, std::string& error);
  bool LoadProject(const std::string& path, std::string& error);

  // Processing commands. Those returning bool give true when they handed
  // an operation to the worker; a failed precondition, or an operation that
  // is already running, changes nothing. The dialogs are the caller's: the
  // Start* members take what their dialog confirmed.

  // Smoothing, sharpening, blur and edge detection: no precondition.
  bool OnSmooth();
  bool OnSharpen();
  bool OnBlur();
  bool OnDetectEdges();
  // Need a valid source picture; push an undo snapshot before the hand-off.
  bool OnBrightnessUp();
  bool OnBrightnessDown();
  bool OnContrastUp();
  bool OnContrastDown();
  bool OnRotateLeft();
  bool OnRotateRight();
  // Resize of a valid source picture; the output size follows the target.
  bool StartResize(int width, int height);
  // Colour reduction of the source picture with the dialog's five values.
  bool StartColourReduction(BYTE bpp, BYTE paletteMethod, BYTE errorDiffusion, BYTE limitColours,
                            int maxColours);
  // Colour separation: keeps the values, copies the source picture into the
  // effect picture, hands off.
  bool StartSeparation(int colourCount, int minRegion, int edgeFidelity);
  // Generate drawing is refused while the effect picture is not the source
  // picture's size (the source alone was rotated or resized since).
  bool EffectFitsSource() const;
  // Keeps the keep percentage; extracts the outlines again on the worker
  // when asked, else only redraws the live sheet.
  bool StartGenerateDrawing(int keepPercent, bool extractAgain);
  // Custom colours: puts the palette edited in the palette window onto the
  // effect picture so that every pixel keeps its colour. origins[j] is the
  // index that edited entry j had in the effect picture's palette, or -1
  // for a colour added in the window. A kept entry keeps its pixels (in its
  // possibly new colour); the pixels of a deleted entry go to the nearest
  // kept colour; an added colour starts without pixels. Pushes an undo
  // snapshot first, unless nothing changes; the used count becomes the
  // edited palette's size. False with the reason in `error`, nothing
  // changed, while an operation runs, without a palette picture, for an
  // empty palette or one beyond 256 entries.
  bool ApplyEditedPalette(std::span<const RGBQUAD> edited, std::span<const int> origins,
                          std::string& error);
  // The index each old entry's pixels take in the edited palette: the
  // entry that came from it, else the nearest (in red, green and blue) of
  // the entries kept from the old palette, the lower index on a tie; when
  // none was kept, the nearest of all. Empty for an empty edited palette.
  static std::vector<int> MapEditedPalette(std::span<const RGBQUAD> old, std::span<const RGBQUAD> edited,
                                           std::span<const int> origins);
  bool HasSourceImage() const { return m_pSourceImage != nullptr; }
  bool HasValidSourceImage() const { return m_pSourceImage && m_pSourceImage->IsValid(); }

  // Undo and redo of the effect picture.
  void PushUndo();
  void OnEditUndo();
  void OnEditRedo();
  void OnUpdateEditUndo(CCmdUI& ui) const;
  void OnUpdateEditRedo(CCmdUI& ui) const;
  int GetUndoPos() const { return m_nUndoPos.load(); }
  const PxImage* GetUndoImage(int slot) const;

  // Painting and labelling tools, on the picture the main view shows, which
  // the caller passes. Each refuses (false, nothing changed) while an
  // operation runs: the worker may be changing the pictures.
  // m_ToolPoints as a stroke of m_nBrushWidth in m_crToolColour, one line
  // per pair of consecutive points, then no points; one point draws nothing.
  bool ApplyBrushStroke(PxImage* target);
  // m_ToolPoints as a filled polygon in the colour, then no points.
  bool FillPolygon(PxImage* target, COLORREF colour);
  // Asks the size of a hand label that shows this value; nothing when cancelled.
  using HandLabelSizeQuery = std::function<std::optional<int>(int value)>;
  // A hand label at (x, y) of the sheet picture (rows from the bottom) with
  // the palette index of the effect picture's pixel under it, at the size
  // the query gives; stored in source-picture pixels (AppendIndex). Refused
  // outside either picture, without a source picture or an output size and
  // when the query is cancelled.
  bool AddHandLabel(LONG x, LONG y, const HandLabelSizeQuery& askSize);

  std::unique_ptr<PxImage> m_pSourceImage;  // made by an import or a project load

  // The operation last started or the active painting tool, 0 for none.
  // Only the user-interface thread uses it; the worker gets its command as
  // an argument.
  int m_nCurAction = 0;
  std::vector<POINT> m_ToolPoints;  // picture on display, rows from the top
  COLORREF m_crToolColour = 0;
  int m_nBrushWidth = 1;
  std::vector<AppendIndex> m_AppendIndexes;
  std::string m_strProjectPath;
  int64_t m_liFrequency = CounterFrequency();  // ticks per second, 0 without a counter
  int64_t m_liStart = 0;
  int64_t m_liStop = 0;
  float m_fElapsed = 0.0f;  // seconds of the last timed operation, -1 without a counter
  bool m_bFitToWindow = false;
  bool m_bSmoothDisplay = false;
  float m_fZoom = 1.0f;
  int m_nDpi = 72;
  int m_nOutWidth = 0;
  int m_nOutHeight = 0;
  int m_nKeepPercent = 25;  // set through SetKeepPercent
  int m_nResizeWidth = 0;
  int m_nResizeHeight = 0;

 protected:
  PxImage m_SheetImage;
  PxImage m_BusyImage;

 private:
  static int64_t CounterFrequency();
  // Pushes an undo snapshot and hands off, for a valid source picture.
  bool StartWithUndo(int command);
  void WorkerThreadProc(int command, uint64_t generation);
  void ProgressThreadProc(int command, uint64_t generation);
  // 100 %, the closing pause, idle, finished; nothing after a reset.
  void CloseOperation(uint64_t generation);
  // One row of the dispatch table; false with the failure's text.
  bool RunOperation(int command, std::string& failure);
  // Sets the escape flags, wakes and joins both threads and bumps the
  // generation. The threads never wait for the user-interface thread, so
  // this cannot deadlock.
  void StopWork();
  void JoinThreads();
  // The status bar's view, for the user-interface thread's own texts.
  CChromelaDocObserver* FirstObserver();
  // The first observer gets the notice, under m_ObserverLock.
  template <typename Notice>
  void NotifyFirst(Notice&& notice);

  std::atomic<int> m_nUndoPos{0};  // read by the update pass while the worker pushes
  std::array<std::unique_ptr<PxImage>, UNDO_SLOTS> m_pUndoImages;
  std::thread m_hWorkThread;
  std::thread m_hProgressThread;
  std::atomic<bool> m_bBusy{false};
  std::atomic<uint64_t> m_nGeneration{1};
  std::mutex m_WorkLock;                 // guards the three flags below
  std::condition_variable m_WorkSignal;  // any of them changed
  bool m_bWorkerDone = false;            // the worker has run its operation
  bool m_bStopRequested = false;         // a reset is ending the operation
  bool m_bFailurePending = false;        // a failure text waits to be shown
  // The last operation failed: the status bar shows no time for it. Written
  // by the worker before the document turns idle.
  std::atomic<bool> m_bLastWorkFailed{false};

 protected:
  // Guards m_Observers: the worker and progress threads send notices while
  // the user-interface thread may add or remove views.
  std::recursive_mutex m_ObserverLock;

 protected:
  // Tells the main view (the first observer) about a change.
  void UpdateFirstView(int hint);
  // A message box for the user, through the main view.
  void ShowMessage(const std::string& text);

  PxImage m_EffectImage;
  MyMath m_Math;
  int m_nSegWidth = 0;
  int m_nSegHeight = 0;
  std::unique_ptr<float[]> m_pLuvBuffer;
  std::vector<CChromelaDocObserver*> m_Observers;
};

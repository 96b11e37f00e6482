// The worker that runs long operations, the progress thread that reports on
// it, timing and the status bar texts.
//
// Life of one operation:
//   user-interface thread  StartOperation: busy, snapshot, start the worker
//   worker                 reset progress and escape, push undo, start the
//                          progress thread, run the operation, time it; on
//                          failure send the text and wait for the view's
//                          acknowledgement; then signal "done"
//   progress thread        every 333 ms send the polled picture's progress;
//                          after "done": 100, a 111 ms pause, idle, finished
// A reset (StopWork) sets the escape flags and "stop", which wakes every
// wait; both threads then end without further notices.

#include <chrono>
#include <system_error>

#include "chromela/doc/chromeladoc.h"
#include "chromela/doc/commandids.h"
#include "chromela/doc/statustext.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 333ms;
constexpr auto kFinishPause = 111ms;

constexpr LONG kSmoothKernel[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
constexpr LONG kSharpenKernel[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};

}  // namespace

template <typename Notice>
void CChromelaDoc::NotifyFirst(Notice&& notice) {
  // Held during the call so that RemoveObserver never returns while a
  // notice is being delivered to the removed observer.
  std::lock_guard lock(m_ObserverLock);
  if (!m_Observers.empty()) notice(*m_Observers.front());
}

CChromelaDocObserver* CChromelaDoc::FirstObserver() {
  std::lock_guard lock(m_ObserverLock);
  return m_Observers.empty() ? nullptr : m_Observers.front();
}

bool CChromelaDoc::StartOperation(int command) {
  bool idle = false;
  if (!m_bBusy.compare_exchange_strong(idle, true)) return false;
  // The previous operation's threads have sent their last notice.
  JoinThreads();
  m_nCurAction = command;
  m_BusyImage.Copy(m_EffectImage);
  {
    std::lock_guard lock(m_WorkLock);
    m_bWorkerDone = false;
    m_bStopRequested = false;
    m_bFailurePending = false;
  }
  m_bLastWorkFailed = false;
  const uint64_t generation = ++m_nGeneration;
  try {
    m_hWorkThread = std::thread(&CChromelaDoc::WorkerThreadProc, this, command, generation);
  } catch (const std::system_error&) {
    m_bBusy = false;
    return false;
  }
  return true;
}

void CChromelaDoc::WorkerThreadProc(int command, uint64_t generation) {
  PxImage* const source = m_pSourceImage.get();
  {
    // Under the lock, so that a reset's escape flag is never overwritten.
    std::lock_guard lock(m_WorkLock);
    if (!source || m_bStopRequested) {
      m_bWorkerDone = true;
      m_bBusy = false;
      return;
    }
    source->SetProgress(0);
    source->SetEscape(0);
  }
  PushUndo();
  bool reporter = true;
  try {
    m_hProgressThread = std::thread(&CChromelaDoc::ProgressThreadProc, this, command, generation);
  } catch (const std::system_error&) {
    reporter = false;
  }

  MeasureTime(false);
  std::string failure;
  const bool success = RunOperation(command, failure);
  MeasureTime(true);
  source->SetProgress(100);

  m_bLastWorkFailed = !success;
  std::unique_lock lock(m_WorkLock);
  if (!success && !m_bStopRequested) {
    m_bFailurePending = true;
    lock.unlock();
    NotifyFirst([&](CChromelaDocObserver& view) { view.OnWorkFailed(failure, generation); });
    lock.lock();
    m_WorkSignal.wait(lock, [this] { return !m_bFailurePending || m_bStopRequested; });
  }
  m_bWorkerDone = true;
  m_WorkSignal.notify_all();
  lock.unlock();
  if (!reporter) CloseOperation(generation);
}

void CChromelaDoc::ProgressThreadProc(int command, uint64_t generation) {
  std::unique_lock lock(m_WorkLock);
  while (!m_WorkSignal.wait_for(lock, kPollInterval,
                                [this] { return m_bWorkerDone || m_bStopRequested; })) {
    // Only the progress and escape fields are read: they are the ones the
    // picture lets another thread read while an operation changes it.
    const PxImage* polled =
        command == ID_GENERATE_DRAWING ? m_pSourceImage.get() : &m_EffectImage;
    if (polled->GetEscape()) continue;
    const int percent = polled->GetProgress();
    lock.unlock();
    NotifyFirst([&](CChromelaDocObserver& view) { view.OnWorkProgress(percent, generation); });
    lock.lock();
  }
  const bool stopped = m_bStopRequested;
  lock.unlock();
  if (!stopped) CloseOperation(generation);
}

void CChromelaDoc::CloseOperation(uint64_t generation) {
  NotifyFirst([&](CChromelaDocObserver& view) { view.OnWorkProgress(100, generation); });
  {
    // The pause lets the 100 % be seen before the finished notice replaces it.
    std::unique_lock lock(m_WorkLock);
    if (m_WorkSignal.wait_for(lock, kFinishPause, [this] { return m_bStopRequested; })) return;
    m_bBusy = false;
  }
  NotifyFirst([&](CChromelaDocObserver& view) { view.OnWorkFinished(generation); });
}

void CChromelaDoc::AcknowledgeWorkFailure(uint64_t generation) {
  std::lock_guard lock(m_WorkLock);
  if (generation != GetGeneration() || !m_bFailurePending) return;
  m_bFailurePending = false;
  m_WorkSignal.notify_all();
}

bool CChromelaDoc::OnWorkProgress(int percent, uint64_t generation) {
  if (generation != GetGeneration()) return false;
  CChromelaDocObserver* view = FirstObserver();
  if (view) view->OnStatusText(STATUS_PANE_PROGRESS, StatusProgressText(percent));
  return true;
}

bool CChromelaDoc::OnWorkFinished(uint64_t generation) {
  if (generation != GetGeneration()) return false;
  UpdateAllViews(HINT_IMAGE_CHANGED);
  UpdateStatusBar();
  return true;
}

void CChromelaDoc::StopWork() {
  {
    std::lock_guard lock(m_WorkLock);
    m_bStopRequested = true;
    if (m_pSourceImage) m_pSourceImage->SetEscape(1);
    // Set whether or not the picture holds pixels: its validity is not safe
    // to read while the worker may be replacing it.
    m_EffectImage.SetEscape(1);
    m_WorkSignal.notify_all();
  }
  JoinThreads();
  ++m_nGeneration;
  {
    std::lock_guard lock(m_WorkLock);
    m_bStopRequested = false;
    m_bFailurePending = false;
    m_bWorkerDone = false;
  }
  m_bBusy = false;
}

void CChromelaDoc::JoinThreads() {
  // The worker starts the progress thread, so it is joined first.
  if (m_hWorkThread.joinable()) m_hWorkThread.join();
  if (m_hProgressThread.joinable()) m_hProgressThread.join();
}

bool CChromelaDoc::RunOperation(int command, std::string& failure) {
  PxImage& source = *m_pSourceImage;
  // Most operations change the source picture and leave their text there.
  PxImage* worked = &source;
  bool success = true;
  switch (command) {
    case ID_EDGE_DETECT:
      success = source.Edge(2);
      break;
    case ID_COLOUR_SEPARATE:
      success = SeparateColours(false);
      worked = &m_EffectImage;
      break;
    case ID_DECREASE_BPP:
      success = source.QuantizeColors(m_nDecBpp, m_nDecPalMethod, m_bDecErrorDiffusion != 0,
                                      m_nDecMaxColours);
      break;
    case ID_SMOOTH:
      success = source.Filter(kSmoothKernel, 3, 16, 0);
      break;
    case ID_SHARPEN:
      success = source.Filter(kSharpenKernel, 3, 7, 0);
      break;
    case ID_BLUR:
      success = source.GaussianBlur(2.0f, nullptr);
      break;
    case ID_CUSTOM_COLOURS:
      success = SeparateColours(true);
      worked = &m_EffectImage;
      break;
    case ID_GENERATE_DRAWING:
      success = GenerateDrawing();
      break;
    case ID_ROTATE_LEFT:
      success = source.RotateLeft(nullptr);
      break;
    case ID_RESIZE_IMAGE:
      success = source.Resample(m_nResizeWidth, m_nResizeHeight, 1, nullptr);
      // Whatever the result, the effect picture follows the source.
      m_EffectImage.Copy(source);
      break;
    case ID_CONTRAST_UP:
      success = source.Light(0, 10);
      break;
    case ID_BRIGHTNESS_UP:
      success = source.Light(10, 0);
      break;
    case ID_BRIGHTNESS_DOWN:
      success = source.Light(-10, 0);
      break;
    case ID_CONTRAST_DOWN:
      success = source.Light(0, -10);
      break;
    case ID_ROTATE_RIGHT:
      success = source.RotateRight(nullptr);
      break;
    default:
      break;
  }
  if (!success) failure = worked->GetLastError();
  return success;
}

int64_t CChromelaDoc::CounterFrequency() {
  using Period = std::chrono::steady_clock::period;
  return Period::den / Period::num;
}

void CChromelaDoc::MeasureTime(bool stop) {
  const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
  if (!stop) {
    m_liStart = now;
    return;
  }
  m_liStop = now;
  m_fElapsed = m_liFrequency == 0
                   ? -1.0f
                   : float(double(m_liStop - m_liStart) / double(m_liFrequency));
}

void CChromelaDoc::UpdateStatusBar() {
  if (!m_pSourceImage || IsBusy()) return;
  CChromelaDocObserver* view = FirstObserver();
  if (!view) return;
  const PxImage& source = *m_pSourceImage;
  view->OnStatusText(STATUS_PANE_SIZE,
                     StatusSizeText(source.GetWidth(), source.GetHeight(), source.GetBpp()));
  view->OnStatusText(STATUS_PANE_FORMAT, StatusFormatText(source.GetType()));
  view->OnStatusText(STATUS_PANE_PROGRESS, m_bLastWorkFailed ? std::string() : StatusTimeText(m_fElapsed));
}

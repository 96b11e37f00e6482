#include "imagelib/regions/rowbands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// Below this many units of work a thread costs more than it saves.
constexpr size_t kMinWorkPerThread = size_t{1} << 16;
constexpr unsigned kMaxThreads = 64;

// The first exception the bands of one job throw; the job's caller throws
// it again once every band has ended.
class BandError {
 public:
  template <class F>
  void Run(F&& f) {
    try {
      f();
    } catch (...) {
      const std::lock_guard<std::mutex> hold(m_Lock);
      if (!m_Error) m_Error = std::current_exception();
    }
  }
  void Rethrow() {
    if (m_Error) std::rethrow_exception(std::exchange(m_Error, nullptr));
  }

 private:
  std::mutex m_Lock;
  std::exception_ptr m_Error;
};

// Threads started once and kept waiting for jobs, so that a job costs a
// wake-up rather than a thread start (the flooding runs a thousand small
// jobs). One job at a time: a job started while another runs, or from inside
// a band, gets threads of its own.
class BandPool {
 public:
  static BandPool& Instance() {
    // Never destroyed: its threads wait until the process ends.
    static BandPool* pool = new BandPool;
    return *pool;
  }

  // Runs the bands [bounds[i], bounds[i + 1]) on the pool and this thread;
  // false when the pool is busy or has no threads.
  bool Run(const std::vector<size_t>& bounds, const std::function<void(size_t, size_t)>& band) {
    if (t_InPool) return false;
    std::unique_lock<std::mutex> job(m_JobLock, std::try_to_lock);
    if (!job.owns_lock() || !Start(bounds.size() - 1)) return false;
    {
      const std::lock_guard<std::mutex> hold(m_Lock);
      m_Bounds = &bounds;
      m_Band = &band;
      m_Next = 0;
      m_Left = bounds.size() - 1;
      ++m_Generation;
    }
    m_Wake.notify_all();
    t_InPool = true;
    Work();
    t_InPool = false;
    {
      std::unique_lock<std::mutex> hold(m_Lock);
      m_Done.wait(hold, [this] { return m_Left == 0 && m_Active == 0; });
      m_Band = nullptr;
      m_Bounds = nullptr;
    }
    m_Error.Rethrow();
    return true;
  }

 private:
  // At least `threads` - 1 helpers besides the caller.
  bool Start(size_t threads) {
    while (m_Threads.size() + 1 < threads) {
      try {
        m_Threads.emplace_back([this] { Loop(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    return !m_Threads.empty();
  }

  void Loop() {
    t_InPool = true;
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> hold(m_Lock);
        m_Wake.wait(hold, [&] { return m_Generation != seen; });
        seen = m_Generation;
      }
      Work();
    }
  }

  // Takes bands of the running job until none is left. The job's caller
  // returns only when every thread that joined it has left it.
  void Work() {
    const std::vector<size_t>* bounds;
    const std::function<void(size_t, size_t)>* band;
    {
      const std::lock_guard<std::mutex> hold(m_Lock);
      if (!m_Band) return;
      bounds = m_Bounds;
      band = m_Band;
      ++m_Active;
    }
    const size_t count = bounds->size() - 1;
    for (size_t i; (i = m_Next.fetch_add(1)) < count;) {
      m_Error.Run([&] { (*band)((*bounds)[i], (*bounds)[i + 1]); });
      const std::lock_guard<std::mutex> hold(m_Lock);
      --m_Left;
    }
    const std::lock_guard<std::mutex> hold(m_Lock);
    if (--m_Active == 0 && m_Left == 0) m_Done.notify_all();
  }

  std::mutex m_JobLock;  // held by the caller of the running job
  std::mutex m_Lock;
  std::condition_variable m_Wake, m_Done;
  std::vector<std::thread> m_Threads;
  const std::vector<size_t>* m_Bounds = nullptr;
  const std::function<void(size_t, size_t)>* m_Band = nullptr;
  std::atomic<size_t> m_Next{0};
  size_t m_Left = 0;    // bands not finished
  size_t m_Active = 0;  // threads inside the job
  uint64_t m_Generation = 0;
  BandError m_Error;
  static thread_local bool t_InPool;
};

thread_local bool BandPool::t_InPool = false;

// The job on threads of its own, for when the pool is taken.
void RunOnNewThreads(const std::vector<size_t>& bounds,
                     const std::function<void(size_t, size_t)>& band) {
  const size_t threads = bounds.size() - 1;
  BandError error;
  auto run = [&](size_t t) { error.Run([&] { band(bounds[t], bounds[t + 1]); }); };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (size_t t = 0; t + 1 < threads; ++t) {
    try {
      pool.emplace_back(run, t);
    } catch (const std::system_error&) {
      run(t);
    }
  }
  run(threads - 1);
  for (std::thread& t : pool) t.join();
  error.Rethrow();
}

}  // namespace

void RunInRowBands(size_t rows, size_t rowCost,
                   const std::function<void(size_t, size_t)>& band) {
  if (rows == 0) return;
  const size_t work = rows * std::max<size_t>(rowCost, 1);
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  const size_t threads = std::min<size_t>({cores, rows, std::max<size_t>(work / kMinWorkPerThread, 1)});
  if (threads <= 1) {
    band(0, rows);
    return;
  }
  std::vector<size_t> bounds(threads + 1);
  const size_t per = rows / threads, extra = rows % threads;
  for (size_t t = 0; t < threads; ++t) bounds[t + 1] = bounds[t] + per + (t < extra ? 1 : 0);
  if (!BandPool::Instance().Run(bounds, band)) RunOnNewThreads(bounds, band);
}

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

#pragma once
// A document observer that records every call with its time, and helpers to
// make small documents.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "chromela/doc/chromeladoc.h"
#include "imagelib/core/pximage.h"

namespace doctest {

using Clock = std::chrono::steady_clock;

struct DocEvent {
  enum Kind { Update, Status, Progress, Finished, Failed } kind;
  int value;         // hint, pane or percent
  std::string text;  // status or failure text
  uint64_t generation;
  Clock::time_point at;
};

class WorkRecorder : public CChromelaDocObserver {
 public:
  void OnDocumentUpdate(int hint) override { Add({DocEvent::Update, hint, {}, 0, Clock::now()}); }
  void OnStatusText(int pane, const std::string& text) override {
    Add({DocEvent::Status, pane, text, 0, Clock::now()});
  }
  void OnWorkProgress(int percent, uint64_t generation) override {
    Add({DocEvent::Progress, percent, {}, generation, Clock::now()});
  }
  void OnWorkFinished(uint64_t generation) override {
    Add({DocEvent::Finished, 0, {}, generation, Clock::now()});
  }
  void OnWorkFailed(const std::string& text, uint64_t generation) override {
    Add({DocEvent::Failed, 0, text, generation, Clock::now()});
  }

  // Waits until an event of that kind has been recorded; false after the timeout.
  bool WaitFor(DocEvent::Kind kind, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    std::unique_lock lock(m_Lock);
    return m_Signal.wait_for(lock, timeout, [&] { return CountLocked(kind) > 0; });
  }
  std::vector<DocEvent> Events() {
    std::lock_guard lock(m_Lock);
    return m_Events;
  }
  int Count(DocEvent::Kind kind) {
    std::lock_guard lock(m_Lock);
    return CountLocked(kind);
  }
  void Clear() {
    std::lock_guard lock(m_Lock);
    m_Events.clear();
  }
  // The events of one kind, in order.
  std::vector<DocEvent> Of(DocEvent::Kind kind) {
    std::lock_guard lock(m_Lock);
    std::vector<DocEvent> out;
    for (const DocEvent& e : m_Events)
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  // The last text a pane got, "" when none.
  std::string Pane(int pane) {
    std::lock_guard lock(m_Lock);
    std::string text;
    for (const DocEvent& e : m_Events)
      if (e.kind == DocEvent::Status && e.value == pane) text = e.text;
    return text;
  }

 private:
  void Add(DocEvent e) {
    std::lock_guard lock(m_Lock);
    m_Events.push_back(std::move(e));
    m_Signal.notify_all();
  }
  int CountLocked(DocEvent::Kind kind) const {
    int n = 0;
    for (const DocEvent& e : m_Events) n += e.kind == kind;
    return n;
  }

  std::mutex m_Lock;
  std::condition_variable m_Signal;
  std::vector<DocEvent> m_Events;
};

// A document that the recorder watches; reset (threads joined) before the
// recorder goes.
class WatchedDocument : public ::testing::Test {
 protected:
  void SetUp() override { doc.AddObserver(&views); }
  void TearDown() override {
    doc.ResetDocument();
    doc.RemoveObserver(&views);
  }

  WorkRecorder views;
  CChromelaDoc doc;
};

// A 24-bit picture filled with one grey level.
inline std::unique_ptr<PxImage> GreyPicture(DWORD width, DWORD height, BYTE level) {
  auto p = std::make_unique<PxImage>(width, height, 24, 0);
  p->Clear(level);
  return p;
}

// A document as after an import: the source and an effect copy of it.
inline void Import(CChromelaDoc& doc, std::unique_ptr<PxImage> source) {
  doc.ResetDocument();
  doc.m_pSourceImage = std::move(source);
  doc.GetEffectImage().Copy(*doc.m_pSourceImage);
}

// A source that borrows owner's pixels: the filters refuse to change it, so
// an operation on it fails and holds the document busy until acknowledged.
inline void BorrowedSource(CChromelaDoc& doc, const PxImage& owner) {
  doc.m_pSourceImage = std::make_unique<PxImage>();
  doc.m_pSourceImage->ShareBuffersOf(&owner);
}

// Waits until the document is idle; false after the timeout.
inline bool WaitIdle(CChromelaDoc& doc, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  const auto end = Clock::now() + timeout;
  while (doc.IsBusy()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// While it lives, the registered rasteriser: it answers with a white
// picture of the asked size, so that the sheet step of a drawing succeeds.
class BlankSheetRasteriser : public SheetRasteriser {
 public:
  BlankSheetRasteriser() : m_previous(SetSheetRasteriser(this)) {}
  ~BlankSheetRasteriser() override { SetSheetRasteriser(m_previous); }
  BlankSheetRasteriser(const BlankSheetRasteriser&) = delete;
  BlankSheetRasteriser& operator=(const BlankSheetRasteriser&) = delete;

  float FontHeight(int emSize) const override { return float(emSize); }
  bool Rasterise(const SheetDisplayList&, int width, int height, PxImage& target) const override {
    if (!target.Create(DWORD(width), DWORD(height), 24)) return false;
    target.Clear(0xFF);
    return true;
  }

 private:
  SheetRasteriser* m_previous;
};

// Byte-for-byte equality of the pixel blocks.
inline bool SamePixels(const PxImage& a, const PxImage& b) {
  if (a.GetSize() != b.GetSize() || !a.GetDIB() || !b.GetDIB()) return false;
  return std::equal(a.GetDIB(), a.GetDIB() + a.GetSize(), b.GetDIB());
}

}  // namespace doctest

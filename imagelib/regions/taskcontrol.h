#pragma once
// PxTaskControl: the escape test and progress report of one step of a long
// operation, tied to the picture the operation works on (its escape and
// progress fields are the ones the user interface watches). A control
// without a picture is never cancelled and reports nothing.

#include <cstddef>
#include <cstdint>

#include "imagelib/core/pximage.h"

class PxTaskControl {
 public:
  PxTaskControl() = default;
  // Reports progress within from..to percent of the picture's progress field.
  explicit PxTaskControl(PxImage* picture, int from = 0, int to = 100)
      : m_Picture(picture), m_From(from), m_To(to) {}

  bool Cancelled() const { return m_Picture && m_Picture->GetEscape() != 0; }

  // done of total units finished.
  void Report(size_t done, size_t total) const {
    if (!m_Picture) return;
    const int64_t span = m_To - m_From;
    const int64_t part = total ? static_cast<int64_t>(done < total ? done : total) * span /
                                     static_cast<int64_t>(total)
                               : span;
    m_Picture->SetProgress(static_cast<LONG>(m_From + part));
  }

  // The part from..to (percent of this control's own range).
  PxTaskControl Part(int from, int to) const {
    PxTaskControl p = *this;
    const int span = m_To - m_From;
    p.m_From = m_From + span * from / 100;
    p.m_To = m_From + span * to / 100;
    return p;
  }

 private:
  PxImage* m_Picture = nullptr;
  int m_From = 0;
  int m_To = 100;
};

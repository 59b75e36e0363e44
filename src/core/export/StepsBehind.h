#pragma once
// Writing behind reading: the export reads the next rows while the last ones are written on the
// background writer's thread, yet tells its observer of each step only once that step is written.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "export/BackgroundWriter.h"

namespace dravelo::exporter {

// Writing behind reading. A step is one appliance row, or one appliance's measurements. The
// rows of the steps read are gathered into a batch; when it holds enough rows, the batch before
// is waited for, its steps are shown to the observer, and this one is handed to the writer. So the
// target is written while the next rows are read, with one hand-over per two thousand rows, yet
// the observer sees each step only once its rows are written, in the order the run would show
// them writing the rows itself, and the window's events run while the writer is idle. After a failure,
// the steps written before it are shown and the failure that the run would have met first is
// the one that leaves. The reading is all the rest does ahead of time, and it changes nothing.
class StepsBehind {
 public:
  // `shown(step)`: what the observer is told for the step numbered `step` (from 0), once it is written.
  // `idle()`: runs before each hand-over, when the writer is idle and the target the caller's.
  StepsBehind(TBackgroundWriter& writer, std::function<void(std::size_t)> shown, std::function<void()> idle)
      : writer_(writer), shown_(std::move(shown)), idle_(std::move(idle)) {}

  // Reads one step: `read` puts the step's rows into the writer's batch. When reading fails,
  // the rows read before the failure are written and the steps before it shown.
  template <typename Read>
  void Step(Read read) {
    try {
      read();
    } catch (...) {
      Finish();
      throw;
    }
    filling_.push_back(writer_.FillingRows());
    if (writer_.FillingRows() >= batchRows_) {
      HandOver();
      batchRows_ = std::min(2 * batchRows_, kRowsPerBatch);
    }
  }
  // After the last step.
  void Finish() {
    HandOver();
    FinishInHand();
  }

 private:
  // Large enough that a busy machine, where each hand-over waits for the scheduler, is not slowed
  // by them; small enough that the observer is told of progress every few milliseconds. The first
  // batches of a phase are smaller, so that its first steps are shown soon after a long read.
  static constexpr std::size_t kRowsPerBatch = 2048;
  static constexpr std::size_t kFirstBatchRows = 128;

  void HandOver() {
    FinishInHand();
    idle_();
    writer_.Submit();
    inHand_.swap(filling_);
    filling_.clear();
  }
  void FinishInHand() {
    try {
      writer_.Wait();
    } catch (...) {
      Show(writer_.WrittenRows());
      throw;
    }
    Show(static_cast<std::size_t>(-1));
  }
  // Shows the steps in hand whose rows all lie within the first `rows` rows of their batch.
  void Show(std::size_t rows) {
    for (std::size_t i = 0; i < inHand_.size() && inHand_[i] <= rows; ++i) shown_(next_++);
    inHand_.clear();
  }

  TBackgroundWriter& writer_;
  std::function<void(std::size_t)> shown_;
  std::function<void()> idle_;
  std::vector<std::size_t> filling_, inHand_;  // per step read: its batch's row count at its end
  std::size_t next_ = 0;                       // the number of the next step to be shown
  std::size_t batchRows_ = kFirstBatchRows;    // rows that make the batch being filled full
};

}  // namespace dravelo::exporter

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
  StepsBehind(BackgroundWriter& writer, std::function<void(std::size_t)> shown, std::function<void()> idle)
      : m_writer(writer), m_shown(std::move(shown)), m_idle(std::move(idle)) {}

  // Reads one step: `read` puts the step's rows into the writer's batch. When reading fails,
  // the rows read before the failure are written and the steps before it shown.
  template <typename Read>
  void step(Read read) {
    try {
      read();
    } catch (...) {
      finish();
      throw;
    }
    m_filling.push_back(m_writer.fillingRows());
    if (m_writer.fillingRows() >= m_batchRows) {
      handOver();
      m_batchRows = std::min(2 * m_batchRows, kRowsPerBatch);
    }
  }
  // After the last step.
  void finish() {
    handOver();
    finishInHand();
  }

 private:
  // Large enough that a busy machine, where each hand-over waits for the scheduler, is not slowed
  // by them; small enough that the observer is told of progress every few milliseconds. The first
  // batches of a phase are smaller, so that its first steps are shown soon after a long read.
  static constexpr std::size_t kRowsPerBatch = 2048;
  static constexpr std::size_t kFirstBatchRows = 128;

  void handOver() {
    finishInHand();
    m_idle();
    m_writer.submit();
    m_inHand.swap(m_filling);
    m_filling.clear();
  }
  void finishInHand() {
    try {
      m_writer.wait();
    } catch (...) {
      show(m_writer.writtenRows());
      throw;
    }
    show(static_cast<std::size_t>(-1));
  }
  // Shows the steps in hand whose rows all lie within the first `rows` rows of their batch.
  void show(std::size_t rows) {
    for (std::size_t i = 0; i < m_inHand.size() && m_inHand[i] <= rows; ++i) m_shown(m_next++);
    m_inHand.clear();
  }

  BackgroundWriter& m_writer;
  std::function<void(std::size_t)> m_shown;
  std::function<void()> m_idle;
  std::vector<std::size_t> m_filling, m_inHand;  // per step read: its batch's row count at its end
  std::size_t m_next = 0;                        // the number of the next step to be shown
  std::size_t m_batchRows = kFirstBatchRows;     // rows that make the batch being filled full
};

}  // namespace dravelo::exporter

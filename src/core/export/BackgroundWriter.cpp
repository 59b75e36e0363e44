#include "export/BackgroundWriter.h"

#include <chrono>
#include <span>
#include <system_error>
#include <utility>

#include "platform/AtomicWait.h"
#include "platform/Processors.h"

namespace dravelo::exporter {

namespace {

// Each side waits for the other by spinning a little first: a batch takes tens of
// microseconds, about what putting a thread to sleep and waking it costs. After the first
// moments the spinning gives the processor away at each turn, in case the other side waits
// for it.
constexpr auto kSpinFor = std::chrono::microseconds(100);
constexpr unsigned kPausesFirst = 64;

template <typename Done>
void awaitState(std::atomic<int>& state, Done done) {
  const auto until = std::chrono::steady_clock::now() + kSpinFor;
  for (unsigned i = 0;; ++i) {
    if (done(state.load(std::memory_order_acquire))) return;
    if (i < kPausesFirst) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      continue;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::yield();
  }
  for (int seen = state.load(std::memory_order_acquire); !done(seen); seen = state.load(std::memory_order_acquire))
    waitWhileEqual(state, seen);
}

}  // namespace

BackgroundWriter::BackgroundWriter(SqliteDatabase& target) : m_target(target) {
  // With one processor the two sides would only take turns, and the spinning would cost.
  if (usableProcessors() < 2) return;
  try {
    m_thread = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread: Submit writes each batch itself.
  }
}

BackgroundWriter::~BackgroundWriter() {
  if (!m_thread.joinable()) return;
  if (m_waiting) awaitState(m_state, [](int s) { return s == kDone; });
  m_state.store(kStop, std::memory_order_release);
  wakeOneWaiter(m_state);
  m_thread.join();
}

std::vector<std::string>& BackgroundWriter::newRow(const std::string& textWithPlaceholders) {
  m_newText = &textWithPlaceholders;
  return m_newRow;
}

void BackgroundWriter::keepRow() {
  m_filling.Rows.push_back({m_newText, m_filling.Ends.size(), m_newRow.size()});
  for (const std::string& literal : m_newRow) {
    m_filling.Bytes += literal;
    m_filling.Ends.push_back(m_filling.Bytes.size());
  }
}

void BackgroundWriter::submit() {
  std::swap(m_filling, m_inHand);
  m_filling.clear();
  m_failure = nullptr;
  m_waiting = true;
  if (!m_thread.joinable()) {
    write(m_inHand);
    return;
  }
  m_state.store(kSubmitted, std::memory_order_release);
  wakeOneWaiter(m_state);
}

void BackgroundWriter::wait() {
  if (!m_waiting) return;
  if (m_thread.joinable()) {
    awaitState(m_state, [](int s) { return s == kDone; });
    m_state.store(kIdle, std::memory_order_relaxed);
  }
  m_waiting = false;
  if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void BackgroundWriter::run() {
  for (;;) {
    int state = kIdle;
    awaitState(m_state, [&state](int s) {
      state = s;
      return s == kSubmitted || s == kStop;
    });
    if (state == kStop) return;
    write(m_inHand);
    m_state.store(kDone, std::memory_order_release);
    wakeOneWaiter(m_state);
  }
}

void BackgroundWriter::write(Batch& batch) noexcept {
  m_written = 0;
  const auto literalsOf = [&batch, this](std::size_t firstRow, std::size_t rows) {
    m_views.clear();
    const std::size_t first = batch.Rows[firstRow].FirstLiteral;
    const BatchRow& last = batch.Rows[firstRow + rows - 1];
    for (std::size_t i = first; i < last.FirstLiteral + last.Literals; ++i) {
      const std::size_t start = i == 0 ? 0 : batch.Ends[i - 1];
      m_views.emplace_back(batch.Bytes.data() + start, batch.Ends[i] - start);
    }
    return std::span<const std::string_view>(m_views);
  };
  try {
    while (m_written < batch.Rows.size()) {
      // Rows of one template go kRowsPerStatement at a time where they can; the rest, and a
      // group SQLite refused, one by one, so that a failing row gives its own message.
      const std::string* text = batch.Rows[m_written].Text;
      std::size_t group = 1;
      while (group < kRowsPerStatement && m_written + group < batch.Rows.size() &&
             batch.Rows[m_written + group].Text == text)
        ++group;
      if (group == kRowsPerStatement && m_target.executeLiteralRows(*text, literalsOf(m_written, group), group)) {
        m_written += group;
        continue;
      }
      for (const std::size_t end = m_written + group; m_written < end; ++m_written)
        m_target.executeLiterals(*batch.Rows[m_written].Text, literalsOf(m_written, 1));
    }
  } catch (...) {
    m_failure = std::current_exception();
  }
}

}  // namespace dravelo::exporter

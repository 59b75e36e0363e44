#include "export/BackgroundWriter.h"

#include <sched.h>

#include <chrono>
#include <system_error>
#include <utility>

namespace dravelo::exporter {

namespace {

// Each side waits for the other by spinning a little first: a batch takes tens of
// microseconds, about what putting a thread to sleep and waking it costs. After the first
// moments the spinning gives the processor away at each turn, in case the other side waits
// for it.
constexpr auto kSpinFor = std::chrono::microseconds(100);
constexpr unsigned kPausesFirst = 64;

template <typename Done>
void AwaitState(std::atomic<int>& state, Done done) {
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
    state.wait(seen, std::memory_order_acquire);
}

// Processors this process may run on.
unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

}  // namespace

TBackgroundWriter::TBackgroundWriter(TSQLiteDatabase& target) : FTarget(target) {
  // With one processor the two sides would only take turns, and the spinning would cost.
  if (UsableProcessors() < 2) return;
  try {
    FThread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: Submit writes each batch itself.
  }
}

TBackgroundWriter::~TBackgroundWriter() {
  if (!FThread.joinable()) return;
  if (FWaiting) AwaitState(FState, [](int s) { return s == kDone; });
  FState.store(kStop, std::memory_order_release);
  FState.notify_one();
  FThread.join();
}

std::vector<std::string>& TBackgroundWriter::NewRow(const std::string& textWithPlaceholders) {
  FNewText = &textWithPlaceholders;
  return FNewRow;
}

void TBackgroundWriter::KeepRow() {
  FFilling.Rows.push_back({FNewText, FFilling.Ends.size(), FNewRow.size()});
  for (const std::string& literal : FNewRow) {
    FFilling.Bytes += literal;
    FFilling.Ends.push_back(FFilling.Bytes.size());
  }
}

void TBackgroundWriter::Submit() {
  std::swap(FFilling, FInHand);
  FFilling.Clear();
  FFailure = nullptr;
  FWaiting = true;
  if (!FThread.joinable()) {
    Write(FInHand);
    return;
  }
  FState.store(kSubmitted, std::memory_order_release);
  FState.notify_one();
}

void TBackgroundWriter::Wait() {
  if (!FWaiting) return;
  if (FThread.joinable()) {
    AwaitState(FState, [](int s) { return s == kDone; });
    FState.store(kIdle, std::memory_order_relaxed);
  }
  FWaiting = false;
  if (FFailure) std::rethrow_exception(std::exchange(FFailure, nullptr));
}

void TBackgroundWriter::Run() {
  for (;;) {
    int state = kIdle;
    AwaitState(FState, [&state](int s) {
      state = s;
      return s == kSubmitted || s == kStop;
    });
    if (state == kStop) return;
    Write(FInHand);
    FState.store(kDone, std::memory_order_release);
    FState.notify_one();
  }
}

void TBackgroundWriter::Write(TBatch& batch) noexcept {
  FWritten = 0;
  try {
    for (; FWritten < batch.Rows.size(); ++FWritten) {
      const TRow& row = batch.Rows[FWritten];
      FViews.clear();
      for (std::size_t i = row.FirstLiteral; i < row.FirstLiteral + row.Literals; ++i) {
        const std::size_t start = i == 0 ? 0 : batch.Ends[i - 1];
        FViews.emplace_back(batch.Bytes.data() + start, batch.Ends[i] - start);
      }
      FTarget.ExecuteLiterals(*row.Text, std::span<const std::string_view>(FViews));
    }
  } catch (...) {
    FFailure = std::current_exception();
  }
}

}  // namespace dravelo::exporter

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
  if (FFilling.Count == FFilling.Rows.size()) FFilling.Rows.emplace_back();
  TRow& row = FFilling.Rows[FFilling.Count];
  row.Text = &textWithPlaceholders;
  return row.Literals;
}

void TBackgroundWriter::KeepRow() { ++FFilling.Count; }

void TBackgroundWriter::Submit() {
  std::swap(FFilling, FInHand);
  FFilling.Count = 0;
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
    for (; FWritten < batch.Count; ++FWritten)
      FTarget.ExecuteLiterals(*batch.Rows[FWritten].Text, batch.Rows[FWritten].Literals);
  } catch (...) {
    FFailure = std::current_exception();
  }
}

}  // namespace dravelo::exporter

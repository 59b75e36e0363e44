// Two threads taking turns through waitWhileEqual and wakeOneWaiter, as the export's writer
// thread and its reader do: no wake-up may be lost between one side's look at the value and its
// sleep, or both sides sleep for ever.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/AtomicWait.h"

namespace {

using dravelo::waitWhileEqual;
using dravelo::wakeOneWaiter;

// Ends the program with a message when the turns have not ended in time: a lost wake-up is a
// hang, and the test says so instead of waiting for the test runner's limit.
class Deadline {
 public:
  explicit Deadline(std::chrono::seconds limit)
      : m_thread([this, limit] {
          std::unique_lock lock(m_mutex);
          if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
            std::fprintf(stderr, "\n*** the two threads still wait for each other after %lld s\n",
                         static_cast<long long>(limit.count()));
            std::_Exit(1);
          }
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(m_mutex);
      m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;
  std::thread m_thread;
};

void awaitTurn(std::atomic<int>& turn, int mine) {
  for (int seen = turn.load(std::memory_order_acquire); seen != mine; seen = turn.load(std::memory_order_acquire))
    waitWhileEqual(turn, seen);
}

// One pair of sides taking `turns` turns; the sum each side keeps in its turn comes out at 0.
long long takeTurns(int turns) {
  std::atomic<int> turn{0};
  long long sum = 0;  // written by each side in its turn only
  std::thread writer([&] {
    for (int i = 0; i < turns; ++i) {
      awaitTurn(turn, 1);
      sum += i;
      turn.store(2, std::memory_order_release);
      wakeOneWaiter(turn);
    }
  });
  for (int i = 0; i < turns; ++i) {
    turn.store(1, std::memory_order_release);
    wakeOneWaiter(turn);
    awaitTurn(turn, 2);
    sum -= i;
  }
  writer.join();
  return sum;
}

// A lost wake-up is rare in one turn: many turns, by a few pairs at once.
TEST(AtomicWait, TurnsTakenWithoutSpinningLoseNoWakeUp) {
  constexpr int kPairs = 4;
  constexpr int kTurns = 50000;
  const Deadline deadline(std::chrono::seconds(60));
  long long sums[kPairs] = {};
  std::thread pairs[kPairs];
  for (int p = 0; p < kPairs; ++p) pairs[p] = std::thread([&sums, p] { sums[p] = takeTurns(kTurns); });
  for (std::thread& pair : pairs) pair.join();
  for (long long sum : sums) EXPECT_EQ(sum, 0);
}

// A value that changed before the sleep begins is not slept on.
TEST(AtomicWait, ValueAlreadyChangedReturnsAtOnce) {
  std::atomic<int> value{5};
  const Deadline deadline(std::chrono::seconds(60));
  waitWhileEqual(value, 4);
  wakeOneWaiter(value);  // nobody sleeps: nothing happens
  EXPECT_EQ(value.load(), 5);
}

}  // namespace

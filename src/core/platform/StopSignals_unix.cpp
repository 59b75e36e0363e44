/*
 * Turns the stop signals into a number that can be polled and a byte in a pipe that wakes an event
 * loop. The handler does only what is allowed inside a signal handler: an atomic exchange and a
 * write. request takes the same path without a signal, and the pipe's two ends stay open until the
 * process ends.
 */
#include "platform/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace dravelo::stop_signals {

namespace {

std::atomic<int> receivedSignal{0};
int pipeRead = -1;
int pipeWrite = -1;

extern "C" void onStopSignal(int signal) {
  int expected = 0;
  // Only the first signal is kept: after SIGINT (2), a SIGTERM (15) finds 2 instead of 0 and
  // changes nothing.
  receivedSignal.compare_exchange_strong(expected, signal);
  if (pipeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipeWrite, &byte, 1);  // a full pipe already wakes the reader
  }
}

}  // namespace

void install() {
  // A repeated install keeps the pipe, so a descriptor already given to an event loop stays valid.
  if (pipeRead < 0) {
    int ends[2];
    // Non-blocking at both ends: the handler must not hang on a full pipe, and drainNotifier reads
    // until the pipe is empty, where a blocking read would wait.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      pipeRead = ends[0];
      pipeWrite = ends[1];
    }
  }
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // System calls that can be restarted go on after the handler instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int received() noexcept { return receivedSignal.load(std::memory_order_relaxed); }

void request(int signal) noexcept { onStopSignal(signal); }

void drainNotifier() noexcept {
  char drained[64];
  while (pipeRead >= 0 && ::read(pipeRead, drained, sizeof drained) > 0) {
  }
}

void forget() noexcept {
  receivedSignal.store(0, std::memory_order_relaxed);
  drainNotifier();
}

int notifierDescriptor() noexcept { return pipeRead; }

void holdForTest() { std::raise(SIGSTOP); }

}  // namespace dravelo::stop_signals

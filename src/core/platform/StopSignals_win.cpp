#include "platform/StopSignals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace dravelo::stop_signals {

namespace {

// The numbers of the Linux signals the same events send there, so that exit statuses agree.
constexpr int kHangUp = 1;
constexpr int kTerminate = 15;

std::atomic<int> receivedSignal{0};

BOOL WINAPI onConsoleEvent(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      signal = SIGINT;
      break;
    case CTRL_CLOSE_EVENT:
      signal = kHangUp;
      break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = kTerminate;
      break;
    default:
      return FALSE;
  }
  request(signal);
  // For these the system ends the process as soon as the handler returns: it waits here while
  // the program removes its unfinished file and exits, which ends this thread too.
  if (signal != SIGINT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void install() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void request(int signal) noexcept {
  int expected = 0;
  receivedSignal.compare_exchange_strong(expected, signal);
}

int received() noexcept { return receivedSignal.load(std::memory_order_relaxed); }

void forget() noexcept { receivedSignal.store(0, std::memory_order_relaxed); }

int notifierDescriptor() noexcept { return -1; }

void drainNotifier() noexcept {}

void holdForTest() {
  for (int waited = 0; received() == 0 && waited < 60000; waited += 10) Sleep(10);
}

}  // namespace dravelo::stop_signals

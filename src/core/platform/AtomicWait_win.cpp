#include "platform/AtomicWait.h"

#include <windows.h>
// Needs windows.h before it.
#include <synchapi.h>

namespace dravelo {

// WaitOnAddress compares the bytes and sleeps in one step, so a wake-up in between is not lost.
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

void waitWhileEqual(std::atomic<int>& value, int old) noexcept {
  WaitOnAddress(static_cast<volatile void*>(&value), &old, sizeof old, INFINITE);
}

void wakeOneWaiter(std::atomic<int>& value) noexcept { WakeByAddressSingle(static_cast<void*>(&value)); }

}  // namespace dravelo

/*
 * Waiting and waking go straight to std::atomic, the wait with acquire ordering.
 */
#include "platform/AtomicWait.h"

namespace dravelo {

void waitWhileEqual(std::atomic<int>& value, int old) noexcept { value.wait(old, std::memory_order_acquire); }

void wakeOneWaiter(std::atomic<int>& value) noexcept { value.notify_one(); }

}  // namespace dravelo

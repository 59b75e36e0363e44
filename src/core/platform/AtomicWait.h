#pragma once
// Sleeping until another thread changes a value and wakes the sleeper: std::atomic's wait and
// notify on Linux (a futex); WaitOnAddress on Windows, where the C++ library's own waiting
// (GCC 12, no futex) can miss a wake-up and leave both threads asleep.
#include <atomic>

namespace dravelo {

// Sleeps while `value` holds `old`; may return early, so the caller looks at the value again.
void waitWhileEqual(std::atomic<int>& value, int old) noexcept;
// Wakes one thread sleeping in waitWhileEqual on `value`, after the caller has changed it.
void wakeOneWaiter(std::atomic<int>& value) noexcept;

}  // namespace dravelo

#pragma once
// Internal: letting the caller's window breathe during a long read.
#include <chrono>
#include <functional>

namespace dravelo::source::detail {

// Calls a yield hook from a long read: the clock is looked at every few hundred rows, and
// the hook runs when 20 ms have passed since the read started or the hook last returned.
class Yielder {
 public:
  explicit Yielder(const std::function<void()>& hook)
      : m_hook(hook ? &hook : nullptr), m_last(std::chrono::steady_clock::now()) {}
  void row() {
    if (!m_hook || ++m_rows < kRowsPerCheck) return;
    m_rows = 0;
    if (std::chrono::steady_clock::now() - m_last < kInterval) return;
    (*m_hook)();
    m_last = std::chrono::steady_clock::now();
  }

 private:
  static constexpr unsigned kRowsPerCheck = 256;
  static constexpr std::chrono::milliseconds kInterval{20};
  const std::function<void()>* m_hook;
  std::chrono::steady_clock::time_point m_last;
  unsigned m_rows = 0;
};

}  // namespace dravelo::source::detail

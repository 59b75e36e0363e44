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
      : hook_(hook ? &hook : nullptr), last_(std::chrono::steady_clock::now()) {}
  void Row() {
    if (!hook_ || ++rows_ < kRowsPerCheck) return;
    rows_ = 0;
    if (std::chrono::steady_clock::now() - last_ < kInterval) return;
    (*hook_)();
    last_ = std::chrono::steady_clock::now();
  }

 private:
  static constexpr unsigned kRowsPerCheck = 256;
  static constexpr std::chrono::milliseconds kInterval{20};
  const std::function<void()>* hook_;
  std::chrono::steady_clock::time_point last_;
  unsigned rows_ = 0;
};

}  // namespace dravelo::source::detail

#pragma once
// An allocator for the few large arrays that a whole export fills once (the measurement
// index). Blocks of 2 MiB and more are mapped on their own and asked for as huge pages, so that
// filling tens of megabytes costs a few page faults instead of thousands; smaller blocks, and
// any system without huge pages, get ordinary memory.
#include <cstddef>
#include <new>

namespace dravelo {

namespace large_memory {
void* allocate(std::size_t bytes);  // throws std::bad_alloc
void release(void* block, std::size_t bytes) noexcept;
}  // namespace large_memory

template <class T>
struct LargeAllocator {
  using value_type = T;

  LargeAllocator() noexcept = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(large_memory::allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { large_memory::release(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace dravelo

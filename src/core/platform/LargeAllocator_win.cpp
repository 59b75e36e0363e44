#include "platform/LargeAllocator.h"

#include <windows.h>

#include <cstdint>

namespace dravelo::large_memory {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundUp(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

// Large pages need a privilege users do not have; large blocks are still mapped on their own at a
// huge-page boundary, so that they are given back to the system whole when released.
void* allocate(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  const std::size_t size = roundUp(bytes);
  if (size < bytes || size + kHugePage < size) throw std::bad_alloc();
  // Windows cannot give back part of a reservation: a larger one shows where an aligned block
  // fits, and the block is reserved there once it is released. Another thread may take the
  // place meanwhile; then the search starts again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    void* probe = VirtualAlloc(nullptr, size + kHugePage, MEM_RESERVE, PAGE_NOACCESS);
    if (!probe) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(probe);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    VirtualFree(probe, 0, MEM_RELEASE);
    if (void* block = VirtualAlloc(reinterpret_cast<void*>(aligned), size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))
      return block;
  }
  void* block = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!block) throw std::bad_alloc();
  return block;
}

void release(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes < kHugePage) {
    ::operator delete(block);
    return;
  }
  VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace dravelo::large_memory

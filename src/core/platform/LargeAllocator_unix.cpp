#include "platform/LargeAllocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace dravelo::large_memory {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundUp(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* allocate(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  const std::size_t size = roundUp(bytes);
  if (size < bytes) throw std::bad_alloc();
  // One huge page more than needed, so that the block can start on a huge-page boundary; the
  // slack on both sides is given back at once.
  const std::size_t mapped = size + kHugePage;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = start + mapped;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(block, size, MADV_HUGEPAGE);  // only advice: without huge pages the block still works
#endif
  return block;
}

void release(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes < kHugePage) {
    ::operator delete(block);
    return;
  }
  ::munmap(block, roundUp(bytes));
}

}  // namespace dravelo::large_memory

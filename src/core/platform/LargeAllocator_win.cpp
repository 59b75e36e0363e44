#include "platform/LargeAllocator.h"

namespace dravelo::large_memory {

// Ordinary memory: large pages need a privilege users do not have.
void* allocate(std::size_t bytes) { return ::operator new(bytes); }

void release(void* block, std::size_t) noexcept { ::operator delete(block); }

}  // namespace dravelo::large_memory

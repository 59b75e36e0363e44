#include "platform/MemoryArenas.h"

namespace dravelo {

// Windows' heap has no per-thread arenas that reserve address space.
void limitMemoryArenas() {}

}  // namespace dravelo

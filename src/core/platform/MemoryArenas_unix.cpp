#include "platform/MemoryArenas.h"

#include <malloc.h>

namespace dravelo {

void limitMemoryArenas() { ::mallopt(M_ARENA_MAX, 1); }

}  // namespace dravelo

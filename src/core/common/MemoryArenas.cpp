/*
 * Limits glibc's malloc to a single arena shared by all threads.
 */
#include "common/MemoryArenas.h"

#include <malloc.h>

namespace dravelo {

void LimitMemoryArenas() { ::mallopt(M_ARENA_MAX, 1); }

}  // namespace dravelo

#include "platform/MemoryArenas.h"

#include <malloc.h>
#include <sys/resource.h>

namespace dravelo {

void limitMemoryArenas() {
  // Under a limit of address space, one arena: a thread's own would reserve 128 MB of it. Without
  // one, a few: in a single arena the export's reading and writing threads wait for each
  // other's every allocation.
  rlimit limit{};
  const bool limited = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  ::mallopt(M_ARENA_MAX, limited ? 1 : 8);
}

}  // namespace dravelo

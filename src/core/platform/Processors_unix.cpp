/*
 * Counts the processors in the calling thread's affinity mask, and asks the C++ library where the
 * mask cannot be read.
 */
#include "platform/Processors.h"

#include <sched.h>

#include <thread>

namespace dravelo {

unsigned usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  const unsigned count = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 for an unknown count.
  return count > 0 ? count : 1;
}

}  // namespace dravelo

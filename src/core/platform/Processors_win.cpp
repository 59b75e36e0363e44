/*
 * Counts the set bits of the process's affinity mask, so that a mask of 0xF gives 4, and asks the
 * C++ library where there is no mask.
 */
#include "platform/Processors.h"

#include <windows.h>

#include <bit>
#include <thread>

namespace dravelo {

unsigned usableProcessors() {
  DWORD_PTR process = 0, system = 0;
  // A mask of 0 would count as no processors, so it is treated like a failed call.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace dravelo

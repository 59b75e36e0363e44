#pragma once
// How many processors this process may run on.

namespace dravelo {

// The processors of the process's affinity (taskset, a job object's limit), at least 1.
unsigned usableProcessors();

}  // namespace dravelo

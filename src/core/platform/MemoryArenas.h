#pragma once
// The C library's memory arenas, limited for a program with a second thread.
namespace dravelo {

// Under an address-space limit, one arena for every thread: a thread's own arena reserves
// 128 MB of address space at once, which under the limit fails, and is tried again, on every
// allocation. Without a limit, a few, so that threads do not wait for each other's allocations.
// Call at the start of main, before a second thread exists.
void limitMemoryArenas();

}  // namespace dravelo

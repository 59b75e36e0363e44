#pragma once
// The C library's memory arenas, limited for a program with a second thread.
namespace dravelo {

// One arena for every thread: a thread's own arena reserves 128 MB of address space at once,
// which under an address-space limit fails, and is tried again, on every allocation. Call at
// the start of main, before a second thread exists.
void limitMemoryArenas();

}  // namespace dravelo

#pragma once
// The SQLite file layer for a file that only this run opens (the export's temporary file).
// Without locking: nothing else may open the file, and the shares of an office server refuse
// byte-range locks. With the path taken as given: a path through a held folder
// ("/proc/self/fd/N/name") must not be turned back into a name looked up again.
namespace dravelo::sqlite_own_files {

// The name of the file layer (VFS) to open such a file with; registered at the first call.
const char* layerName();

}  // namespace dravelo::sqlite_own_files

#pragma once
// Whether another program uses a file: a lock on it, or the file open in another process.
// Linux: open-file-description locks and /proc; Windows: sharing modes and byte-range locks.
#include <string>

#include "platform/FileSystem.h"

namespace dravelo {

// Whether another process holds `path` open or a lock on it (a reader of the file, a running
// export). On Linux only processes this user may look at are seen.
bool inUseElsewhere(const std::string& path);

// Marks the open file as held by this run, on a byte far beyond any file's end and away from the
// bytes SQLite locks; the mark goes with the open file. False when another open file holds the
// mark (a live run). A file system without such locks leaves the file unmarked.
bool takeRunMark(FileHandle file);

// The error of a call refused because another program has the file open (Windows' sharing
// violation); never on Linux, where an open file can be renamed or removed.
bool isInUseError(int error);

}  // namespace dravelo

#pragma once
// Whether another program uses a file: a lock on it, or a descriptor open on it in another
// process. Linux: open-file-description locks and /proc.
#include <string>

namespace dravelo {

// Whether another process holds `path` open or a lock on it (a reader of the file, a running
// export). Only processes this user may look at are seen.
bool inUseElsewhere(const std::string& path);

// Marks the open file `fd` as held by this run, on a byte far beyond any file's end and away
// from the bytes SQLite locks; the mark goes with the descriptor. False when another open file
// holds the mark (a live run). A file system without such locks leaves the file unmarked.
bool takeRunMark(int fd);

}  // namespace dravelo

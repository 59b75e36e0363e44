#pragma once
// Making a file appear whole under its name: exclusive creation, a flush to the disk, and a
// rename that does or does not replace what the name holds. Linux: O_EXCL, renameat2, fsync;
// Windows: CREATE_NEW, FlushFileBuffers, MoveFileExW.
#include <string>

#include "platform/FileSystem.h"

namespace dravelo {

// Creates `path` as a new, hidden file (Linux: 0666 less the umask; the caller's name starts with
// a dot), never opening one that exists or following a link. kNoFile with `error` set (see
// isNameTaken). The file may be opened again, renamed and removed while this handle is open.
FileHandle createExclusive(const std::string& path, int& error);

// Opens the existing regular file `path` for reading and writing, a link not followed, without
// waiting on a pipe: kNoFile with `error` set.
FileHandle openExisting(const std::string& path, int& error);

// Writes the file's data to the disk: 0, or the error.
int flushFile(FileHandle file);

// Puts `from` under the name `to`; with `replace` an existing `to` is replaced in one step,
// without it the call fails (isNameTaken). 0, or the error. The file reaches the disk under
// its new name.
int renameFile(const std::string& from, const std::string& to, bool replace);

// The error says that the name is taken.
bool isNameTaken(int error);

}  // namespace dravelo

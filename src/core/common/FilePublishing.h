#pragma once
// Making a file appear whole under its name: exclusive creation, a flush to the disk, and a
// rename that does or does not replace what the name holds. Linux: O_EXCL, renameat2, fsync.
#include <string>

namespace dravelo {

// Creates `path` as a new file (0666 less the umask), never opening one that exists or following
// a link: the descriptor, or -1 with errno set (EEXIST when the name is taken).
int createExclusive(const std::string& path);

// Writes the file's data to the disk: 0, or the errno of the failure.
int flushFile(int fd);

// Puts `from` under the name `to`; with `replace` an existing `to` is replaced in one step,
// without it the call fails with EEXIST. 0, or the errno of the failure.
int renameFile(const std::string& from, const std::string& to, bool replace);

// Writes the folder's entries (a new name in it) to the disk; failures are not reported.
void flushFolder(const std::string& folder);

}  // namespace dravelo

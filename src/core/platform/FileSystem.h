#pragma once
// Files and names as the reader and the export look at them: opening a file to read it at any
// offset, what a name is, which file it names, and removing one. Paths are UTF-8.
// Errors are the system's own codes (errno on Linux, GetLastError on Windows), for SystemError.h.
#include <cstddef>
#include <cstdint>
#include <string>

namespace dravelo {

// An open file of the system: a descriptor on Linux, a HANDLE on Windows.
using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

enum class FileKind { Missing, Regular, Folder, Link, Other };

// What identifies one state of a file: which file it is, its size and its last write.
struct FileStatus {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtimeSeconds = 0, mtimeNanoseconds = 0;
  FileKind kind = FileKind::Missing;
  bool operator==(const FileStatus&) const = default;
  bool sameFileAs(const FileStatus& other) const { return device == other.device && inode == other.inode; }
};

// Opens `path` for reading at any offset, sharing it with every other program (a database Access
// holds open stays readable), without waiting on a pipe. kNoFile with `error` set.
FileHandle openForReading(const std::string& path, int& error);
void closeFile(FileHandle file) noexcept;
// Reads up to `size` bytes at `offset`, retried when interrupted: the count, 0 at the end of the
// file, -1 with `error` set.
std::int64_t readAt(FileHandle file, void* out, std::size_t size, std::uint64_t offset, int& error);

// The open file as it is now; false with `error`.
bool fileStatus(FileHandle file, FileStatus& status, int& error);
// The file `path` names now (links followed); false with `error` (see isNotFound).
bool pathStatus(const std::string& path, FileStatus& status, int& error);
// What `path` itself is, a link not followed; Missing when nothing has the name, Other with
// `error` set when it cannot be looked at.
FileKind pathKind(const std::string& path, int& error);

// Whether `path` (a link not followed) names the regular file open as `file`: the export's files
// are looked at by name, and a name may have been taken meanwhile.
bool namesOpenFile(const std::string& path, FileHandle file);
// Removes the name `path`: 0, or the error.
int removeFile(const std::string& path);

// `path` made absolute against the current folder, without looking at the files it names; the
// path itself when that fails.
std::string absolutePath(const std::string& path);
// `path` as a library that takes UTF-8 paths (SQLite) must be given it to reach a file at any
// length: on Windows the "\\?\" form of a long path, on Linux the path itself.
std::string longPathForm(const std::string& path);
// `name` in `folder`, with one separator between them.
std::string inFolder(const std::string& folder, const std::string& name);

// The characters that end a folder's name in a path: "/" on Linux, "/" and "\\" on Windows.
const char* pathSeparators();

// The error says that the file or a folder on its path does not exist.
bool isNotFound(int error);
// The last error of a system call on this thread (errno, GetLastError).
int lastSystemError();

}  // namespace dravelo

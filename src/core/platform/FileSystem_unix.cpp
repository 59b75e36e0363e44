/*
 * Carries out file access with POSIX calls, a descriptor travelling as a FileHandle and errno as
 * the error code. Status queries, by descriptor or by name, end in the same conversion from struct
 * stat, so their results can be compared field by field. Error arguments are set only when a call
 * fails.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace dravelo {

namespace {

int fd(FileHandle file) { return static_cast<int>(file); }

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  // Link turns up for lstat, since stat looks at the link's target instead.
  if (S_ISLNK(mode)) return FileKind::Link;
  return FileKind::Other;
}

FileStatus statusFrom(const struct stat& st) {
  FileStatus status;
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.inode = static_cast<std::uint64_t>(st.st_ino);
  status.size = static_cast<std::uint64_t>(st.st_size);
  // Seconds and nanoseconds are both kept, so two writes within one second can still differ.
  status.mtimeSeconds = st.st_mtim.tv_sec;
  status.mtimeNanoseconds = st.st_mtim.tv_nsec;
  status.kind = kindOf(st.st_mode);
  return status;
}

}  // namespace

FileHandle openForReading(const std::string& path, int& error) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; reads of regular files ignore it.
  const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0) error = errno;
  return opened < 0 ? kNoFile : opened;
}

void closeFile(FileHandle file) noexcept {
  if (file != kNoFile) ::close(fd(file));
}

std::int64_t readAt(FileHandle file, void* out, std::size_t size, std::uint64_t offset, int& error) {
  // Only an interrupted call goes round again; a short count is returned as it is, so a caller
  // that needs every byte reads on from offset plus count.
  for (;;) {
    const ssize_t n = ::pread(fd(file), out, size, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

bool fileStatus(FileHandle file, FileStatus& status, int& error) {
  struct stat st {};
  if (::fstat(fd(file), &st) != 0) {
    error = errno;
    return false;
  }
  status = statusFrom(st);
  return true;
}

bool pathStatus(const std::string& path, FileStatus& status, int& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    return false;
  }
  status = statusFrom(st);
  return true;
}

FileKind pathKind(const std::string& path, int& error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return kindOf(st.st_mode);
  error = errno;
  return errno == ENOENT ? FileKind::Missing : FileKind::Other;
}

bool namesOpenFile(const std::string& path, FileHandle file) {
  struct stat opened {};
  struct stat named {};
  // Device and inode together identify a file; lstat keeps a link to the same file from matching.
  return ::fstat(fd(file), &opened) == 0 && S_ISREG(opened.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Only the name goes; a descriptor still open on the file keeps its data reachable.
int removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

std::string absolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error || absolute.empty() ? path : absolute.string();
}

std::string longPathForm(const std::string& path) { return path; }

std::string inFolder(const std::string& folder, const std::string& name) {
  // An empty folder adds no separator, so "a.db" stays relative; "/tmp" and "/tmp/" both give
  // "/tmp/a.db".
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

const char* pathSeparators() { return "/"; }

// ENOTDIR comes when a part of the path used as a folder is something else.
bool isNotFound(int error) { return error == ENOENT || error == ENOTDIR; }

int lastSystemError() { return errno; }

}  // namespace dravelo

/*
 * Each operation is a direct system call whose errno becomes the result or the error argument; the
 * error argument is left alone on success.
 */
#include "platform/FilePublishing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace dravelo {

FileHandle createExclusive(const std::string& path, int& error) {
  // O_EXCL makes an existing name, even a dangling link, fail with EEXIST, which isNameTaken
  // recognises.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) error = errno;
  return fd < 0 ? kNoFile : fd;
}

FileHandle openExisting(const std::string& path, int& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) error = errno;
  return fd < 0 ? kNoFile : fd;
}

int flushFile(FileHandle file) { return ::fsync(static_cast<int>(file)) == 0 ? 0 : errno; }

int renameFile(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL alone leads on to the plain rename; EEXIST, for one, goes back to the caller as it is.
  if (errno != EINVAL) return errno;
  // A file system without RENAME_NOREPLACE: the caller has just checked that the name is free.
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool isNameTaken(int error) { return error == EEXIST; }

}  // namespace dravelo

#include "platform/FileInUse.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace dravelo {

namespace {

constexpr off_t kMarkOffset = static_cast<off_t>(0x7FFFFFFF00000000LL);

bool isNumber(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether a process other than this one has a descriptor open on the file `file`.
bool openInAnotherProcess(const struct stat& file) {
  DIR* processes = ::opendir("/proc");
  if (!processes) return false;
  const std::string self = std::to_string(::getpid());
  bool found = false;
  while (!found) {
    const dirent* process = ::readdir(processes);
    if (!process) break;
    if (!isNumber(process->d_name) || self == process->d_name) continue;
    const std::string folder = std::string("/proc/") + process->d_name + "/fd";
    DIR* descriptors = ::opendir(folder.c_str());
    if (!descriptors) continue;  // gone meanwhile, or another user's
    while (const dirent* descriptor = ::readdir(descriptors)) {
      if (!isNumber(descriptor->d_name)) continue;
      struct stat open {};
      if (::stat((folder + "/" + descriptor->d_name).c_str(), &open) == 0 && sameFile(open, file)) {
        found = true;
        break;
      }
    }
    ::closedir(descriptors);
  }
  ::closedir(processes);
  return found;
}

}  // namespace

bool inUseElsewhere(const std::string& path) {
  // O_NONBLOCK: looking at a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat file {};
  bool inUse = false;
  if (::fstat(fd, &file) == 0) {
    // Any lock on any byte: SQLite's (a reader or writer of the file), a running export's mark.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    inUse = S_ISREG(file.st_mode) && ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    if (!inUse) inUse = openInAnotherProcess(file);
  }
  ::close(fd);
  return inUse;
}

bool takeRunMark(FileHandle file) {
  struct flock mark {};
  mark.l_type = F_WRLCK;
  mark.l_whence = SEEK_SET;
  mark.l_start = kMarkOffset;
  mark.l_len = 1;
  return ::fcntl(static_cast<int>(file), F_OFD_SETLK, &mark) == 0 || (errno != EAGAIN && errno != EACCES);
}

bool isInUseError(int) { return false; }

}  // namespace dravelo

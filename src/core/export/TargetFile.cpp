#include "export/TargetFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace dravelo::exporter {

namespace {

// The byte a run marks with an open-file-description lock: far beyond any file's end, and
// away from the bytes SQLite locks, so that the mark and SQLite's own locks never meet.
constexpr off_t kMarkOffset = static_cast<off_t>(0x7FFFFFFF00000000LL);

std::string Quoted(const std::string& path) { return "\u201E" + path + "\u201C"; }

std::string Reason(int error) { return std::strerror(error); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool IsNumber(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether a process other than this one has a descriptor open on the file `file`.
bool OpenInAnotherProcess(const struct stat& file) {
  DIR* processes = ::opendir("/proc");
  if (!processes) return false;
  const std::string self = std::to_string(::getpid());
  bool found = false;
  while (!found) {
    const dirent* process = ::readdir(processes);
    if (!process) break;
    if (!IsNumber(process->d_name) || self == process->d_name) continue;
    const std::string folder = std::string("/proc/") + process->d_name + "/fd";
    DIR* descriptors = ::opendir(folder.c_str());
    if (!descriptors) continue;  // gone meanwhile, or another user's
    while (const dirent* descriptor = ::readdir(descriptors)) {
      if (!IsNumber(descriptor->d_name)) continue;
      struct stat open {};
      if (::stat((folder + "/" + descriptor->d_name).c_str(), &open) == 0 && SameFile(open, file)) {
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

bool InUseElsewhere(const std::string& path) {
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
    if (!inUse) inUse = OpenInAnotherProcess(file);
  }
  ::close(fd);
  return inUse;
}

TTargetFile::TTargetFile(const std::string& path, bool replaceExisting, const source::TADOConnection* source)
    : path_(path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0) {
    struct stat file {};
    if (::stat(path.c_str(), &file) == 0 && S_ISDIR(file.st_mode))
      throw ETargetError("Cílový soubor " + Quoted(path) + " je složka. Zvolte jiný název.");
    if (source && source->IsSourceFile(path))
      throw ETargetError("Cílový soubor " + Quoted(path) +
                         " je otevřená zdrojová databáze. Zvolte jiný název, zdrojová databáze se nesmí přepsat.");
    if (!replaceExisting) throw ETargetError("Cílový soubor " + Quoted(path) + " už existuje.");
    if (InUseElsewhere(path))
      throw ETargetError("Cílový soubor " + Quoted(path) +
                         " právě používá jiný program. Zavřete ho v tom programu, nebo zvolte jiný název.");
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      throw ETargetError("Existující cílový soubor " + Quoted(path) + " nelze smazat: " + Reason(errno) + ".");
  }
  // O_EXCL: of two runs that got this far with one name, only one creates the file.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    if (errno == EEXIST)
      throw ETargetError("Cílový soubor " + Quoted(path) + " právě používá jiný program. Zvolte jiný název.");
    throw ETargetError("Cílový soubor " + Quoted(path) + " nelze vytvořit: " + Reason(errno) + ".");
  }
  // The mark a second run sees. A file system without such locks leaves the file unmarked.
  struct flock mark {};
  mark.l_type = F_WRLCK;
  mark.l_whence = SEEK_SET;
  mark.l_start = kMarkOffset;
  mark.l_len = 1;
  ::fcntl(fd_, F_OFD_SETLK, &mark);
}

TTargetFile::~TTargetFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TTargetFile::CheckInPlace() const {
  struct stat named {}, written {};
  if (::fstat(fd_, &written) != 0 || ::stat(path_.c_str(), &named) != 0 || !SameFile(named, written))
    throw ETargetError("Cílový soubor " + Quoted(path_) +
                       " byl během exportu smazán nebo nahrazen jiným souborem. Export nebyl dokončen.");
}

void TTargetFile::DiscardIfEmpty() const {
  struct stat named {}, created {};
  if (::fstat(fd_, &created) == 0 && created.st_size == 0 && ::lstat(path_.c_str(), &named) == 0 &&
      SameFile(named, created))
    ::unlink(path_.c_str());
}

}  // namespace dravelo::exporter

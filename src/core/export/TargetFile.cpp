#include "export/TargetFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/SystemError.h"
#include "common/Utf8.h"

namespace dravelo::exporter {

namespace {

// The byte a run marks with an open-file-description lock: far beyond any file's end, and
// away from the bytes SQLite locks, so that the mark and SQLite's own locks never meet.
constexpr off_t kMarkOffset = static_cast<off_t>(0x7FFFFFFF00000000LL);
constexpr std::string_view kTemporaryEnd = ".part";
constexpr std::size_t kHashDigits = 16;
// Of the target's name, the temporary name keeps this many bytes: with the dot, "~", the hash,
// ".part" and a journal's "-journal" it stays well within 255 bytes.
constexpr std::size_t kKeptNameBytes = 200;

const char* const kJournalEnds[] = {"-journal", "-wal", "-shm"};

std::string Reason(int error) { return SystemReason(error); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool IsNumber(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

std::uint64_t NameHash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a: the same in every build and process
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool IsTemporaryName(std::string_view name) {
  if (name.size() < 1 + 1 + kHashDigits + kTemporaryEnd.size() || name.front() != '.' ||
      !name.ends_with(kTemporaryEnd))
    return false;
  const std::string_view hash = name.substr(name.size() - kTemporaryEnd.size() - kHashDigits, kHashDigits);
  if (name[name.size() - kTemporaryEnd.size() - kHashDigits - 1] != '~') return false;
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Takes the run's mark on `fd`: false when another open file holds it (a live run).
bool TakeMark(int fd) {
  struct flock mark {};
  mark.l_type = F_WRLCK;
  mark.l_whence = SEEK_SET;
  mark.l_start = kMarkOffset;
  mark.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &mark) == 0 || (errno != EAGAIN && errno != EACCES);
}

// Removes the temporary file at `path` when no run holds its mark: the file of a run that was
// killed. True when it is gone.
bool RemoveIfAbandoned(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat opened {}, named {};
  bool removed = false;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && TakeMark(fd) && ::lstat(path.c_str(), &named) == 0 &&
      SameFile(opened, named)) {
    ::unlink((path + "-journal").c_str());
    removed = ::unlink(path.c_str()) == 0;
  }
  ::close(fd);
  return removed;
}

void RemoveAbandonedInFolder(const std::string& folder) {
  DIR* entries = ::opendir(folder.c_str());
  if (!entries) return;
  while (const dirent* entry = ::readdir(entries))
    if (IsTemporaryName(entry->d_name)) RemoveIfAbandoned(InFolder(folder, entry->d_name));
  ::closedir(entries);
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

std::string InUseMessage(const std::string& path) {
  return "Cílový soubor " + QuotedPath(path) +
         " právě používá jiný program. Zavřete ho v tom programu, nebo zvolte jiný název.";
}

}  // namespace

std::string QuotedPath(const std::string& path) { return "\u201E" + path + "\u201C"; }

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

std::string TTargetFile::TemporaryName(const std::string& targetName) {
  char hash[kHashDigits + 1];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(NameHash(targetName)));
  return "." + utf8::CutToBytes(targetName, kKeptNameBytes) + "~" + hash + std::string(kTemporaryEnd);
}

TTargetFile::TTargetFile(const std::string& path, bool replaceExisting, const source::TADOConnection* source)
    : path_(path), replaceExisting_(replaceExisting), source_(source) {
  struct stat link {};
  existedAtStart_ = ::lstat(path.c_str(), &link) == 0;
  CheckTarget();

  const std::string folder = FolderOf(path);
  writingPath_ = InFolder(folder, TemporaryName(NameOf(path)));
  RemoveAbandonedInFolder(folder);
  // The temporary file's name is the same for every run into this target: creating it with
  // O_EXCL and marking it is the claim. A file there whose mark nobody holds is a killed run's.
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    const int fd = ::open(writingPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno != EEXIST)
        throw ETargetError("Cílový soubor " + QuotedPath(path) + " nelze vytvořit: " + Reason(errno) + ".");
      if (!RemoveIfAbandoned(writingPath_)) throw ETargetError(InUseMessage(path));
      continue;
    }
    // Between the creation and the mark, a run cleaning the folder may take the file for a
    // killed run's: then the name no longer names this file, and it is made again.
    struct stat opened {}, named {};
    if (TakeMark(fd) && ::fstat(fd, &opened) == 0 && ::lstat(writingPath_.c_str(), &named) == 0 &&
        SameFile(opened, named)) {
      fd_ = fd;
    } else {
      ::close(fd);
    }
  }
  if (fd_ < 0) throw ETargetError(InUseMessage(path));
}

TTargetFile::~TTargetFile() {
  if (fd_ < 0) return;
  if (!published_) {
    struct stat opened {}, named {};
    if (::fstat(fd_, &opened) == 0 && ::lstat(writingPath_.c_str(), &named) == 0 && SameFile(opened, named)) {
      ::unlink((writingPath_ + "-journal").c_str());
      ::unlink(writingPath_.c_str());
    }
  }
  ::close(fd_);
}

void TTargetFile::CheckTarget() const {
  struct stat link {};
  if (::lstat(path_.c_str(), &link) != 0) {
    if (errno == ENOENT) return;
    throw ETargetError("Cílový soubor " + QuotedPath(path_) + " nelze vytvořit: " + Reason(errno) + ".");
  }
  struct stat file {};
  if (::stat(path_.c_str(), &file) == 0 && S_ISDIR(file.st_mode))
    throw ETargetError("Cílový soubor " + QuotedPath(path_) + " je složka. Zvolte jiný název.");
  if (source_ && source_->IsSourceFile(path_))
    throw ETargetError("Cílový soubor " + QuotedPath(path_) +
                       " je otevřená zdrojová databáze. Zvolte jiný název, zdrojová databáze se nesmí přepsat.");
  if (!replaceExisting_) throw ETargetError("Cílový soubor " + QuotedPath(path_) + " už existuje.");
  if (InUseElsewhere(path_)) throw ETargetError(InUseMessage(path_));
}

void TTargetFile::Flush() const {
  if (::fsync(fd_) != 0)
    throw ETargetError("Cílový soubor " + QuotedPath(path_) + " nelze zapsat na disk: " + Reason(errno) + ".");
}

void TTargetFile::Publish() {
  struct stat opened {}, named {};
  if (::fstat(fd_, &opened) != 0 || ::lstat(writingPath_.c_str(), &named) != 0 || !SameFile(opened, named))
    throw ETargetError("Dočasný soubor " + QuotedPath(writingPath_) + " byl během exportu smazán nebo nahrazen.");
  CheckTarget();
  // A journal left at the name by a writer that crashed would be rolled into the new file by
  // its next reader. One that a process holds belongs to a live connection: the name is in use.
  for (const char* end : kJournalEnds) {
    const std::string journal = path_ + end;
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0) continue;
    if (InUseElsewhere(journal)) throw ETargetError(InUseMessage(path_));
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
      throw ETargetError("Starý soubor " + QuotedPath(journal) + " nelze smazat: " + Reason(errno) + ".");
  }
  // A new file's permissions (0666 less the umask, as created), or those of the file replaced.
  struct stat existing {};
  if (::stat(path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) ::fchmod(fd_, existing.st_mode & 07777);
  int renamed = replaceExisting_ ? ::rename(writingPath_.c_str(), path_.c_str())
                                 : ::renameat2(AT_FDCWD, writingPath_.c_str(), AT_FDCWD, path_.c_str(),
                                               RENAME_NOREPLACE);
  if (renamed != 0 && errno == EINVAL && !replaceExisting_) {
    // A file system without RENAME_NOREPLACE: the name was checked to be free just now.
    renamed = ::rename(writingPath_.c_str(), path_.c_str());
  }
  if (renamed != 0) {
    if (errno == EEXIST) throw ETargetError("Cílový soubor " + QuotedPath(path_) + " už existuje.");
    throw ETargetError("Cílový soubor " + QuotedPath(path_) + " nelze vytvořit: " + Reason(errno) + ".");
  }
  published_ = true;
  // The new name itself reaches the disk with its folder.
  const int folder = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

std::string TTargetFile::OutcomeAfterFailure() const {
  if (existedAtStart_) return "Původní soubor " + QuotedPath(path_) + " zůstal beze změny.";
  return "Cílový soubor nebyl vytvořen.";
}

}  // namespace dravelo::exporter

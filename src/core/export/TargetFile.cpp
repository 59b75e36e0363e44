#include "export/TargetFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/FileInUse.h"
#include "common/FilePublishing.h"
#include "common/SystemError.h"
#include "common/Utf8.h"

namespace dravelo::exporter {

namespace {

constexpr std::string_view kTemporaryEnd = ".part";
constexpr std::size_t kHashDigits = 16;
// Of the target's name, the temporary name keeps this many bytes: with the dot, "~", the hash,
// ".part" and a journal's "-journal" it stays well within 255 bytes.
constexpr std::size_t kKeptNameBytes = 200;

const char* const kJournalEnds[] = {"-journal", "-wal", "-shm"};

std::string Reason(int error) { return SystemReason(error); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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

// Removes the temporary file at `path` when no run holds its mark: the file of a run that was
// killed. True when it is gone.
bool RemoveIfAbandoned(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat opened {}, named {};
  bool removed = false;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && takeRunMark(fd) && ::lstat(path.c_str(), &named) == 0 &&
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

std::string InUseMessage(const std::string& path) {
  return "Cílový soubor " + QuotedPath(path) +
         " právě používá jiný program. Zavřete ho v tom programu, nebo zvolte jiný název.";
}

}  // namespace

std::string QuotedPath(const std::string& path) { return "\u201E" + path + "\u201C"; }

std::string TTargetFile::TemporaryName(const std::string& targetName) {
  char hash[kHashDigits + 1];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(NameHash(targetName)));
  return "." + utf8::CutToBytes(targetName, kKeptNameBytes) + "~" + hash + std::string(kTemporaryEnd);
}

TTargetFile::TTargetFile(const std::string& path, bool replaceExisting, const source::TADOConnection* source)
    : path_(path), replaceExisting_(replaceExisting), source_(source) {
  CheckTarget();

  const std::string folder = FolderOf(path);
  writingPath_ = InFolder(folder, TemporaryName(NameOf(path)));
  RemoveAbandonedInFolder(folder);
  // The temporary file's name is the same for every run into this target: creating it with
  // O_EXCL and marking it is the claim. A file there whose mark nobody holds is a killed run's.
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    const int fd = createExclusive(writingPath_);
    if (fd < 0) {
      if (errno != EEXIST)
        throw ETargetError("Cílový soubor " + QuotedPath(path) + " nelze vytvořit: " + Reason(errno) + ".");
      if (!RemoveIfAbandoned(writingPath_)) throw ETargetError(InUseMessage(path));
      continue;
    }
    // Between the creation and the mark, a run cleaning the folder may take the file for a
    // killed run's: then the name no longer names this file, and it is made again.
    struct stat opened {}, named {};
    if (takeRunMark(fd) && ::fstat(fd, &opened) == 0 && ::lstat(writingPath_.c_str(), &named) == 0 &&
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
  if (inUseElsewhere(path_)) throw ETargetError(InUseMessage(path_));
}

void TTargetFile::Flush() const {
  if (const int error = flushFile(fd_))
    throw ETargetError("Cílový soubor " + QuotedPath(path_) + " nelze zapsat na disk: " + Reason(error) + ".");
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
    if (inUseElsewhere(journal)) throw ETargetError(InUseMessage(path_));
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
      throw ETargetError("Starý soubor " + QuotedPath(journal) + " nelze smazat: " + Reason(errno) + ".");
  }
  // A new file's permissions (0666 less the umask, as created), or those of the file replaced.
  struct stat existing {};
  if (::stat(path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) ::fchmod(fd_, existing.st_mode & 07777);
  if (const int error = renameFile(writingPath_, path_, replaceExisting_)) {
    if (error == EEXIST) throw ETargetError("Cílový soubor " + QuotedPath(path_) + " už existuje.");
    throw ETargetError("Cílový soubor " + QuotedPath(path_) + " nelze vytvořit: " + Reason(error) + ".");
  }
  published_ = true;
  // The new name itself reaches the disk with its folder.
  flushFolder(FolderOf(path_));
}

}  // namespace dravelo::exporter

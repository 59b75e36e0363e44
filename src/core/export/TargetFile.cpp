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

std::string reason(int error) { return systemReason(error); }

// Whether `path` (a link not followed) names the regular file open as `fd`: the run's files are
// looked at by name, and a name may have been taken meanwhile.
bool namesOpenFile(const std::string& path, int fd) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::uint64_t NameHash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a: the same in every build and process
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool isTemporaryName(std::string_view name) {
  if (name.size() < 1 + 1 + kHashDigits + kTemporaryEnd.size() || name.front() != '.' || !name.ends_with(kTemporaryEnd))
    return false;
  const std::string_view hash = name.substr(name.size() - kTemporaryEnd.size() - kHashDigits, kHashDigits);
  if (name[name.size() - kTemporaryEnd.size() - kHashDigits - 1] != '~') return false;
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string inFolder(const std::string& folder, const std::string& name) {
  if (folder == ".") return name;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Removes the temporary file at `path` when no run holds its mark: the file of a run that was
// killed. True when it is gone.
bool removeIfAbandoned(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  const bool removed = takeRunMark(fd) && namesOpenFile(path, fd) && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

void removeAbandonedInFolder(const std::string& folder) {
  DIR* entries = ::opendir(folder.c_str());
  if (!entries) return;
  while (const dirent* entry = ::readdir(entries))
    if (isTemporaryName(entry->d_name)) removeIfAbandoned(inFolder(folder, entry->d_name));
  ::closedir(entries);
}

std::string inUseMessage(const std::string& path) {
  return "Cílový soubor " + quotedPath(path) +
         " právě používá jiný program. Zavřete ho v tom programu, nebo zvolte jiný název.";
}

}  // namespace

std::string quotedPath(const std::string& path) { return "\u201E" + path + "\u201C"; }

std::string TargetFile::temporaryName(const std::string& targetName) {
  char hash[kHashDigits + 1];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(NameHash(targetName)));
  return "." + utf8::cutToBytes(targetName, kKeptNameBytes) + "~" + hash + std::string(kTemporaryEnd);
}

TargetFile::TargetFile(const std::string& path, bool replaceExisting, const source::SourceDatabase* source)
    : m_path(path), m_replaceExisting(replaceExisting), m_source(source) {
  checkTarget();

  const std::string folder = folderOf(path);
  m_writingPath = inFolder(folder, temporaryName(nameOf(path)));
  removeAbandonedInFolder(folder);
  // The temporary file's name is the same for every run into this target: creating it with
  // O_EXCL and marking it is the claim. A file there whose mark nobody holds is a killed run's.
  for (int attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
    const int fd = createExclusive(m_writingPath);
    if (fd < 0) {
      if (errno != EEXIST)
        throw TargetError("Cílový soubor " + quotedPath(path) + " nelze vytvořit: " + reason(errno) + ".");
      if (!removeIfAbandoned(m_writingPath)) throw TargetError(inUseMessage(path));
      continue;
    }
    // Between the creation and the mark, a run cleaning the folder may take the file for a
    // killed run's: then the name no longer names this file, and it is made again.
    if (takeRunMark(fd) && namesOpenFile(m_writingPath, fd)) {
      m_fd = fd;
    } else {
      ::close(fd);
    }
  }
  if (m_fd < 0) throw TargetError(inUseMessage(path));
}

TargetFile::~TargetFile() {
  if (m_fd < 0) return;
  if (!m_published && namesOpenFile(m_writingPath, m_fd)) ::unlink(m_writingPath.c_str());
  ::close(m_fd);
}

void TargetFile::checkTarget() const {
  struct stat link {};
  if (::lstat(m_path.c_str(), &link) != 0) {
    if (errno == ENOENT) return;
    throw TargetError("Cílový soubor " + quotedPath(m_path) + " nelze vytvořit: " + reason(errno) + ".");
  }
  struct stat file {};
  if (::stat(m_path.c_str(), &file) == 0 && S_ISDIR(file.st_mode))
    throw TargetError("Cílový soubor " + quotedPath(m_path) + " je složka. Zvolte jiný název.");
  if (m_source && m_source->isSourceFile(m_path))
    throw TargetError("Cílový soubor " + quotedPath(m_path) +
                      " je otevřená zdrojová databáze. Zvolte jiný název, zdrojová databáze se nesmí přepsat.");
  if (!m_replaceExisting) throw TargetError("Cílový soubor " + quotedPath(m_path) + " už existuje.");
  if (inUseElsewhere(m_path)) throw TargetError(inUseMessage(m_path));
}

void TargetFile::flush() const {
  if (const int error = flushFile(m_fd))
    throw TargetError("Cílový soubor " + quotedPath(m_path) + " nelze zapsat na disk: " + reason(error) + ".");
}

void TargetFile::publish() {
  if (!namesOpenFile(m_writingPath, m_fd))
    throw TargetError("Dočasný soubor " + quotedPath(m_writingPath) + " byl během exportu smazán nebo nahrazen.");
  checkTarget();
  // A journal left at the name by a writer that crashed would be rolled into the new file by
  // its next reader. One that a process holds belongs to a live connection: the name is in use.
  for (const char* end : kJournalEnds) {
    const std::string journal = m_path + end;
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0) continue;
    if (inUseElsewhere(journal)) throw TargetError(inUseMessage(m_path));
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
      throw TargetError("Starý soubor " + quotedPath(journal) + " nelze smazat: " + reason(errno) + ".");
  }
  // A new file's permissions (0666 less the umask, as created), or those of the file replaced.
  struct stat existing {};
  if (::stat(m_path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) ::fchmod(m_fd, existing.st_mode & 07777);
  if (const int error = renameFile(m_writingPath, m_path, m_replaceExisting)) {
    if (error == EEXIST) throw TargetError("Cílový soubor " + quotedPath(m_path) + " už existuje.");
    throw TargetError("Cílový soubor " + quotedPath(m_path) + " nelze vytvořit: " + reason(error) + ".");
  }
  m_published = true;
  // The new name itself reaches the disk with its folder.
  flushFolder(folderOf(m_path));
}

}  // namespace dravelo::exporter

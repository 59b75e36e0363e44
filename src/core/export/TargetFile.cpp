#include "export/TargetFile.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/FileNameText.h"
#include "common/Utf8.h"
#include "platform/FileInUse.h"
#include "platform/FilePublishing.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

namespace dravelo::exporter {

namespace {

constexpr std::string_view kTemporaryEnd = ".part";
constexpr std::size_t kHashDigits = 16;
// Of the target's name, the temporary name keeps this many bytes: with the dot, "~", the hash,
// ".part" and a journal's "-journal" it stays well within 255 bytes.
constexpr std::size_t kKeptNameBytes = 200;

const char* const kJournalEnds[] = {"-journal", "-wal", "-shm"};

std::string reason(int error) { return systemReason(error); }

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
  const std::size_t slash = path.find_last_of(pathSeparators());
  if (slash == std::string::npos) return ".";
  // The root keeps its separator, and so does a drive (C:\x): "C:" alone is a folder of its own.
  if (slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(pathSeparators());
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string inTargetFolder(const std::string& folder, const std::string& name) {
  return folder == "." ? name : inFolder(folder, name);
}

// Removes the temporary file at `path` when no run holds its mark: the file of a run that was
// killed. True when it is gone.
bool removeIfAbandoned(const std::string& path) {
  int error = 0;
  const FileKind kind = pathKind(path, error);
  if (kind == FileKind::Missing) return true;
  if (kind != FileKind::Regular) return false;
  const FileHandle file = openExisting(path, error);
  if (file == kNoFile) return isNotFound(error);
  const bool removed = takeRunMark(file) && namesOpenFile(path, file) && removeFile(path) == 0;
  closeFile(file);
  return removed;
}

void removeAbandonedInFolder(const std::string& folder) {
  for (const std::string& name : folderEntries(folder))
    if (isTemporaryName(name)) removeIfAbandoned(inTargetFolder(folder, name));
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
  const std::string folder = folderOf(path);
  // Before anything is looked at or made: such a name would fail only at the end, or name a device.
  if (followsWindowsNameRules(folder)) {
    const std::string problem = windowsNameProblem(nameOf(path));
    if (!problem.empty())
      throw TargetError("Cílový soubor " + quotedPath(path) + " nelze vytvořit. " + problem + " Zvolte jiný název.");
  }
  checkTarget();

  m_writingPath = inTargetFolder(folder, temporaryName(nameOf(path)));
  removeAbandonedInFolder(folder);
  // The temporary file's name is the same for every run into this target: creating it with
  // O_EXCL and marking it is the claim. A file there whose mark nobody holds is a killed run's.
  for (int attempt = 0; attempt < 8 && m_file == kNoFile; ++attempt) {
    int error = 0;
    const FileHandle file = createExclusive(m_writingPath, error);
    if (file == kNoFile) {
      if (!isNameTaken(error))
        throw TargetError("Cílový soubor " + quotedPath(path) + " nelze vytvořit: " + reason(error) + ".");
      if (!removeIfAbandoned(m_writingPath)) throw TargetError(inUseMessage(path));
      continue;
    }
    // Between the creation and the mark, a run cleaning the folder may take the file for a
    // killed run's: then the name no longer names this file, and it is made again.
    if (takeRunMark(file) && namesOpenFile(m_writingPath, file)) {
      m_file = file;
    } else {
      closeFile(file);
    }
  }
  if (m_file == kNoFile) throw TargetError(inUseMessage(path));
}

TargetFile::~TargetFile() {
  if (m_file == kNoFile) return;
  if (!m_published && namesOpenFile(m_writingPath, m_file)) removeFile(m_writingPath);
  closeFile(m_file);
}

void TargetFile::checkTarget() const {
  int error = 0;
  const FileKind kind = pathKind(m_path, error);
  if (kind == FileKind::Missing) return;
  if (kind == FileKind::Other && error != 0)
    throw TargetError("Cílový soubor " + quotedPath(m_path) + " nelze vytvořit: " + reason(error) + ".");
  FileStatus file;
  if (kind == FileKind::Folder ||
      (kind == FileKind::Link && pathStatus(m_path, file, error) && file.kind == FileKind::Folder))
    throw TargetError("Cílový soubor " + quotedPath(m_path) + " je složka. Zvolte jiný název.");
  if (m_source && m_source->isSourceFile(m_path))
    throw TargetError("Cílový soubor " + quotedPath(m_path) +
                      " je otevřená zdrojová databáze. Zvolte jiný název, zdrojová databáze se nesmí přepsat.");
  if (!m_replaceExisting) throw TargetError("Cílový soubor " + quotedPath(m_path) + " už existuje.");
  if (inUseElsewhere(m_path)) throw TargetError(inUseMessage(m_path));
}

void TargetFile::flush() const {
  if (const int error = flushFile(m_file))
    throw TargetError("Cílový soubor " + quotedPath(m_path) + " nelze zapsat na disk: " + reason(error) + ".");
}

void TargetFile::publish() {
  if (!namesOpenFile(m_writingPath, m_file))
    throw TargetError("Dočasný soubor " + quotedPath(m_writingPath) + " byl během exportu smazán nebo nahrazen.");
  checkTarget();
  // A journal left at the name by a writer that crashed would be rolled into the new file by
  // its next reader. One that a process holds belongs to a live connection: the name is in use.
  for (const char* end : kJournalEnds) {
    const std::string journal = m_path + end;
    // A name too long to exist cannot hold a journal either.
    int error = 0;
    if (pathKind(journal, error) == FileKind::Missing || error != 0) continue;
    if (inUseElsewhere(journal)) throw TargetError(inUseMessage(m_path));
    error = removeFile(journal);
    if (error != 0 && !isNotFound(error))
      throw TargetError("Starý soubor " + quotedPath(journal) + " nelze smazat: " + reason(error) + ".");
  }
  // A new file's permissions (0666 less the umask, as created), or those of the file replaced.
  copyPermissions(m_path, m_file);
  if (const int error = renameFile(m_writingPath, m_path, m_replaceExisting)) {
    if (isNameTaken(error)) throw TargetError("Cílový soubor " + quotedPath(m_path) + " už existuje.");
    // Windows: the file the name holds is open in a program that does not share its deletion.
    if (isInUseError(error)) throw TargetError(inUseMessage(m_path));
    throw TargetError("Cílový soubor " + quotedPath(m_path) + " nelze vytvořit: " + reason(error) + ".");
  }
  m_published = true;
  // The new name itself reaches the disk with its folder.
  flushFolder(folderOf(m_path));
}

}  // namespace dravelo::exporter

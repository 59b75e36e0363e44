#include "export/TargetFile.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/FileNameText.h"
#include "common/Utf8.h"
#include "export/ExportMessages.h"
#include "platform/FileInUse.h"
#include "platform/FilePublishing.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/TargetFolder.h"

namespace dravelo::exporter {

namespace {

constexpr std::string_view kTemporaryEnd = ".part";
constexpr std::size_t kHashDigits = 16;
// Of the target's name, the temporary name keeps this many bytes: with the dot, "~", the hash,
// ".part" and a journal's "-journal" it stays well within 255 bytes.
constexpr std::size_t kKeptNameBytes = 200;

const char* const kJournalEnds[] = {"-journal", "-wal", "-shm"};

// On a share or a FUSE mount another client's lock on a temporary file cannot be seen: such a file
// is taken for a killed run's only once it has been still for longer than any live run is.
constexpr std::int64_t kStillOnSharedDisks = 10 * 60;

Message reason(int error) { return systemReasonText(error); }

// A path as the messages show it, between their quotes.
Message shown(const std::string& path) { return plainText(utf8::visiblePath(path)); }

std::uint64_t nameHash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a: the same in every build and process
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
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

Message inUseMessage(const std::string& path) { return message(texts::kTargetInUse, {shown(path)}); }

}  // namespace

std::string quotedPath(const std::string& path) { return "\u201E" + utf8::visiblePath(path) + "\u201C"; }

std::string TargetFile::temporaryName(const std::string& targetName) {
  char hash[kHashDigits + 1];
  // Of the name as a disk that ignores case sees it: "TWO.sqlite" and "two.sqlite" meet at one claim.
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(nameHash(utf8::foldedCase(targetName))));
  return "." + utf8::cutToBytes(targetName, kKeptNameBytes) + "~" + hash + std::string(kTemporaryEnd);
}

TargetFile::TargetFile(const std::string& path, bool replaceExisting, const source::SourceDatabase* source)
    : m_path(path), m_name(nameOf(path)), m_replaceExisting(replaceExisting), m_source(source) {
  if (const int error = m_folder.open(folderOf(path)))
    throw TargetError(message(texts::kTargetCannotCreate, {shown(path), reason(error)}));
  if (m_name.empty() || m_name == "." || m_name == "..")
    throw TargetError(message(texts::kTargetIsFolder, {shown(m_path)}));
  // Before anything is looked at or made: such a name would fail only at the end, or name a device.
  if (m_folder.rules().windowsNames) {
    const Message problem = windowsNameProblemMessage(m_name);
    if (!problem.empty()) throw TargetError(message(texts::kTargetBadName, {shown(path), problem}));
  }
  checkTarget();

  m_temporaryName = temporaryName(m_name);
  m_writingPath = m_folder.shownPath(m_temporaryName);
  // SQLite deletes a journal it finds beside an empty database; this run's journal is in memory,
  // so a file there is somebody else's (or the source), and stays.
  for (const char* end : kJournalEnds) {
    int error = 0;
    const std::string side = m_temporaryName + end;
    if (m_folder.kind(side, error) != FileKind::Missing || (error != 0 && !isNotFound(error)))
      throw TargetError(message(texts::kTargetSideFile, {shown(m_path), shown(m_folder.shownPath(side))}));
  }
  // The temporary file's name is the same for every run into this target: creating it
  // exclusively (which every client of a share sees) and marking it is the claim. A file there
  // whose mark nobody holds is a killed run's.
  for (int attempt = 0; attempt < 8 && m_file == kNoFile; ++attempt) {
    int error = 0;
    const FileHandle file = m_folder.createExclusive(m_temporaryName, error);
    if (file == kNoFile) {
      if (!isNameTaken(error)) throw TargetError(message(texts::kTargetCannotCreate, {shown(path), reason(error)}));
      removeIfAbandoned();
      continue;
    }
    // Between the creation and the mark, a run cleaning up may take the file for a killed run's:
    // then the name no longer names this file, and it is made again.
    if (takeRunMark(file) && m_folder.namesOpenFile(m_temporaryName, file)) {
      m_file = file;
    } else {
      closeFile(file);
    }
  }
  if (m_file == kNoFile) throw TargetError(inUseMessage(path));
}

TargetFile::~TargetFile() {
  if (m_file == kNoFile) return;
  if (!m_published && m_folder.namesOpenFile(m_temporaryName, m_file)) m_folder.remove(m_temporaryName);
  closeFile(m_file);
}

std::string TargetFile::libraryPath() const { return m_folder.libraryPath(m_temporaryName); }

bool TargetFile::isSource(const std::string& name) const {
  return m_source && m_source->isSourceFile(m_folder.libraryPath(name));
}

void TargetFile::removeIfAbandoned() const {
  int error = 0;
  // Only a regular file of this user, never the source (whatever it is called).
  if (m_folder.kind(m_temporaryName, error) != FileKind::Regular || !m_folder.ownedByThisUser(m_temporaryName) ||
      isSource(m_temporaryName))
    throw TargetError(inUseMessage(m_path));
  // Open in another process: a live run, or a FUSE layer that holds it for a run behind it, whose
  // lock does not reach this side. Asked before this run's own mark is taken.
  if (m_folder.inUseElsewhere(m_temporaryName)) throw TargetError(inUseMessage(m_path));
  const FileHandle file = m_folder.openExisting(m_temporaryName, error);
  if (file == kNoFile) {
    if (isNotFound(error)) return;  // gone meanwhile: the next attempt may take the name
    throw TargetError(inUseMessage(m_path));
  }
  const bool unmarked = takeRunMark(file);
  const bool sameFile = m_folder.namesOpenFile(m_temporaryName, file);
  if (unmarked && sameFile && !m_folder.rules().locksSeenByEveryone) {
    const std::int64_t still = m_folder.secondsUnchanged(m_temporaryName);
    if (still < kStillOnSharedDisks) {
      closeFile(file);
      throw TargetError(message(texts::kTargetMaybeWritten,
                                {shown(m_path), shown(m_writingPath), plainText(std::to_string(still / 60)),
                                 plainText(std::to_string(kStillOnSharedDisks / 60))}));
    }
  }
  const bool removed = unmarked && sameFile && m_folder.remove(m_temporaryName) == 0;
  closeFile(file);
  if (!removed) throw TargetError(inUseMessage(m_path));
}

void TargetFile::checkTarget() const {
  int error = 0;
  const FileKind kind = m_folder.kind(m_name, error);
  if (kind == FileKind::Missing) return;
  if (kind == FileKind::Other && error != 0)
    throw TargetError(message(texts::kTargetCannotCreate, {shown(m_path), reason(error)}));
  FileStatus file;
  if (kind == FileKind::Folder ||
      (kind == FileKind::Link && m_folder.status(m_name, file, error) && file.kind == FileKind::Folder))
    throw TargetError(message(texts::kTargetIsFolder, {shown(m_path)}));
  if (isSource(m_name)) throw TargetError(message(texts::kTargetIsSource, {shown(m_path)}));
  if (!m_replaceExisting) throw TargetError(message(texts::kTargetExists, {shown(m_path)}));
  if (m_folder.inUseElsewhere(m_name)) throw TargetError(inUseMessage(m_path));
}

void TargetFile::flush() const {
  if (const int error = flushFile(m_file))
    throw TargetError(message(texts::kTargetCannotFlush, {shown(m_path), reason(error)}));
}

void TargetFile::publish() {
  if (!m_folder.namesOpenFile(m_temporaryName, m_file))
    throw TargetError(message(texts::kTemporaryReplaced, {shown(m_writingPath)}));
  checkTarget();
  // A journal left at the name by a writer that crashed would be rolled into the new file by
  // its next reader. One that a process holds belongs to a live connection: the name is in use.
  for (const char* end : kJournalEnds) {
    const std::string journal = m_name + end;
    // A name too long to exist cannot hold a journal either.
    int error = 0;
    const FileKind kind = m_folder.kind(journal, error);
    if (kind == FileKind::Missing || error != 0) continue;
    if (isSource(journal)) throw TargetError(message(texts::kJournalIsSource, {shown(m_folder.shownPath(journal))}));
    if (m_folder.inUseElsewhere(journal)) throw TargetError(inUseMessage(m_path));
    error = m_folder.remove(journal);
    if (error != 0 && !isNotFound(error))
      throw TargetError(message(texts::kOldJournalStays, {shown(m_folder.shownPath(journal)), reason(error)}));
  }
  // A new file's permissions (0666 less the umask, as created), or those of this user's file it
  // replaces.
  m_folder.takePermissionsOf(m_name, m_file);
  if (const int error = m_folder.rename(m_temporaryName, m_name, m_replaceExisting)) {
    if (isNameTaken(error)) throw TargetError(message(texts::kTargetExists, {shown(m_path)}));
    // Windows: the file the name holds is open in a program that does not share its deletion.
    if (isInUseError(error)) throw TargetError(inUseMessage(m_path));
    throw TargetError(message(texts::kTargetCannotCreate, {shown(m_path), reason(error)}));
  }
  m_published = true;
  // The new name reaches the disk with its folder; FAT writes a renamed file's entry only when
  // the file itself is flushed again.
  m_folder.flush();
  flushFile(m_file);
}

}  // namespace dravelo::exporter

#include "platform/TargetFolder.h"

#include <windows.h>

#include "platform/FileInUse.h"
#include "platform/FilePublishing.h"
#include "platform/WindowsText.h"

namespace dravelo {

namespace {

std::int64_t ticksOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

TargetFolder::~TargetFolder() { closeFile(m_handle); }

int TargetFolder::open(const std::string& folder) {
  m_path = folder;
  // Without FILE_SHARE_DELETE nobody can rename or remove the folder while the run holds it.
  const HANDLE handle =
      CreateFileW(windows::systemPath(folder.empty() ? "." : folder).c_str(), FILE_LIST_DIRECTORY,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  m_handle = reinterpret_cast<FileHandle>(handle);
  // Every disk of Windows takes names by its rules and ignores case; a share's locks are the
  // server's, which every client sees.
  m_rules.windowsNames = true;
  m_rules.caseInsensitive = true;
  m_rules.locksSeenByEveryone = true;
  return 0;
}

FileKind TargetFolder::kind(const std::string& name, int& error) const { return pathKind(shownPath(name), error); }

bool TargetFolder::status(const std::string& name, FileStatus& status, int& error) const {
  return pathStatus(shownPath(name), status, error);
}

FileHandle TargetFolder::createExclusive(const std::string& name, int& error) const {
  return dravelo::createExclusive(shownPath(name), error);
}

FileHandle TargetFolder::openExisting(const std::string& name, int& error) const {
  return dravelo::openExisting(shownPath(name), error);
}

bool TargetFolder::namesOpenFile(const std::string& name, FileHandle file) const {
  return dravelo::namesOpenFile(shownPath(name), file);
}

bool TargetFolder::ownedByThisUser(const std::string& name) const {
  // Files have no owner a program can compare as on Linux; the folder's access rights decide.
  int error = 0;
  return kind(name, error) == FileKind::Regular;
}

std::int64_t TargetFolder::secondsUnchanged(const std::string& name) const {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(windows::systemPath(shownPath(name)).c_str(), GetFileExInfoStandard, &data)) return 0;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::int64_t changed = ticksOf(data.ftLastWriteTime);
  return ticksOf(now) > changed ? (ticksOf(now) - changed) / 10000000 : 0;
}

bool TargetFolder::inUseElsewhere(const std::string& name) const { return dravelo::inUseElsewhere(shownPath(name)); }

int TargetFolder::remove(const std::string& name) const { return removeFile(shownPath(name)); }

int TargetFolder::rename(const std::string& from, const std::string& to, bool replace) const {
  return renameFile(shownPath(from), shownPath(to), replace);
}

int TargetFolder::flush() const {
  // MOVEFILE_WRITE_THROUGH has already written the new name to the disk.
  return 0;
}

void TargetFolder::takePermissionsOf(const std::string&, FileHandle) const {
  // A new file takes its folder's inherited access rights, as a file saved there by any program.
}

std::string TargetFolder::libraryPath(const std::string& name) const { return longPathForm(shownPath(name)); }

std::string TargetFolder::shownPath(const std::string& name) const {
  if (m_path == "." || m_path.empty()) return name;
  return inFolder(m_path, name);
}

}  // namespace dravelo

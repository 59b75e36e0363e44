#pragma once
// The folder an export writes into, held open for the whole run. Every file operation of the run
// is relative to it, so that a folder renamed, swapped behind a link or unmounted meanwhile never
// makes the run act on another folder: the finished file lands in the folder the run started in,
// or the run fails. Linux: a descriptor of the folder and the *at() calls; Windows: a handle
// that keeps the folder from being renamed or removed, and paths within it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace dravelo {

// What the disk that holds the folder does with names and locks.
struct DiskRules {
  bool windowsNames = false;        // FAT, exFAT, NTFS, a share: Windows' characters and device names
  bool caseInsensitive = false;     // "TWO" and "two" are one name
  bool locksSeenByEveryone = true;  // false on a share or a FUSE mount: another client's locks are unseen
};

class TargetFolder {
 public:
  TargetFolder() = default;
  ~TargetFolder();
  TargetFolder(const TargetFolder&) = delete;
  TargetFolder& operator=(const TargetFolder&) = delete;

  // Opens `folder` ("." for the current one): 0, or the error.
  int open(const std::string& folder);
  const std::string& path() const { return m_path; }
  const DiskRules& rules() const { return m_rules; }

  // What `name` in the folder is, a link not followed (see pathKind).
  FileKind kind(const std::string& name, int& error) const;
  // The file `name` reaches, links followed.
  bool status(const std::string& name, FileStatus& status, int& error) const;
  // As createExclusive and openExisting of FilePublishing.h, within the folder.
  FileHandle createExclusive(const std::string& name, int& error) const;
  FileHandle openExisting(const std::string& name, int& error) const;
  // Whether `name` (a link not followed) is the regular file open as `file`.
  bool namesOpenFile(const std::string& name, FileHandle file) const;
  // Whether `name` is a regular file of the user this program runs as.
  bool ownedByThisUser(const std::string& name) const;
  // How long the file `name` has been unchanged, in seconds; 0 when unknown.
  std::int64_t secondsUnchanged(const std::string& name) const;
  // Whether another program holds `name` open or locked (see FileInUse.h).
  bool inUseElsewhere(const std::string& name) const;
  // 0, or the error.
  int remove(const std::string& name) const;
  int rename(const std::string& from, const std::string& to, bool replace) const;
  // Writes the folder's entries to the disk: 0, or the error.
  int flush() const;
  // Gives `file` the permissions of the file `replaced` holds, where the system has such
  // permissions: only those of a regular file of this user, never set-user-id, set-group-id or
  // sticky bits; a new file's own otherwise.
  void takePermissionsOf(const std::string& replaced, FileHandle file) const;
  // The path by which a library (SQLite) opens the very file `name` of this folder.
  std::string libraryPath(const std::string& name) const;
  // `name` as messages show it: the folder's path and the name.
  std::string shownPath(const std::string& name) const;

 private:
  std::string m_path;
  FileHandle m_handle = kNoFile;
  DiskRules m_rules;
};

}  // namespace dravelo

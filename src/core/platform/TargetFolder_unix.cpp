/*
 * Keeps one folder open as a descriptor and does its file work by name relative to that
 * descriptor, so a folder renamed or replaced meanwhile does not redirect later calls. open must
 * succeed before the file operations, since they resolve names through m_handle; it also derives
 * the disk's rules from the type of its mount. Failures come back as errno values, in the return
 * value or the error argument, while the yes/no checks answer false.
 */
#include "platform/TargetFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/FileInUse.h"

namespace dravelo {

namespace {

int fd(FileHandle handle) { return static_cast<int>(handle); }

// The file system type of the mount that holds the device `device`, from /proc/self/mountinfo
// ("vfat", "fuseblk", "cifs", ...): the kernel's magic number cannot tell a FUSE exFAT from a
// FUSE alias of a local folder.
std::string mountType(dev_t device) {
  std::ifstream mounts("/proc/self/mountinfo");
  // The third field of a mountinfo line is the device as "major:minor", for example "8:1".
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string line;
  std::string type;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers;
    fields >> id >> parent >> numbers;
    if (numbers != wanted) continue;
    // After the optional fields comes "-", then the type.
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream rest(line.substr(dash + 3));
    rest >> type;  // the last mount of the device wins, as the kernel stacks them
  }
  return type;
}

// An empty or unlisted type, such as "ext4", gets case-sensitive names and locks seen by everyone.
// "fuseblk" is in both lists, so it gets Windows names and locksSeenByEveryone false.
DiskRules rulesOf(const std::string& type) {
  DiskRules rules;
  const bool windowsDisk = type == "vfat" || type == "msdos" || type == "exfat" || type == "fuseblk" ||
                           type == "ntfs" || type == "ntfs3" || type == "cifs" || type == "smb3" || type == "smbfs";
  rules.windowsNames = windowsDisk;
  rules.caseInsensitive = windowsDisk;
  const bool shared = type == "cifs" || type == "smb3" || type == "smbfs" || type == "nfs" || type == "nfs4" ||
                      type == "9p" || type == "fuse" || type == "fuseblk" || type.starts_with("fuse.");
  rules.locksSeenByEveryone = !shared;
  return rules;
}

}  // namespace

TargetFolder::~TargetFolder() { closeFile(m_handle); }

int TargetFolder::open(const std::string& folder) {
  m_path = folder;
  const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return errno;
  m_handle = opened;
  struct stat st {};
  if (::fstat(opened, &st) == 0) m_rules = rulesOf(mountType(st.st_dev));
  return 0;
}

// A link is reported as Link even when its target is gone, because it is not followed. error is
// written only when the lookup fails, so a caller that clears it first can tell a special file
// from a failed lookup when the answer is Other.
FileKind TargetFolder::kind(const std::string& name, int& error) const {
  struct stat st {};
  if (::fstatat(fd(m_handle), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Folder;
    if (S_ISLNK(st.st_mode)) return FileKind::Link;
    return FileKind::Other;
  }
  error = errno;
  return errno == ENOENT ? FileKind::Missing : FileKind::Other;
}

bool TargetFolder::status(const std::string& name, FileStatus& status, int& error) const {
  // O_PATH needs no read permission on the file and does not activate a device or pipe. Links are
  // followed here, unlike in kind.
  const int opened = ::openat(fd(m_handle), name.c_str(), O_PATH | O_CLOEXEC);
  if (opened < 0) {
    error = errno;
    return false;
  }
  const bool ok = fileStatus(opened, status, error);
  ::close(opened);
  return ok;
}

FileHandle TargetFolder::createExclusive(const std::string& name, int& error) const {
  // O_EXCL makes a name already taken, even by a dangling link, fail with EEXIST; the umask
  // narrows 0666.
  const int opened = ::openat(fd(m_handle), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (opened < 0) error = errno;
  return opened < 0 ? kNoFile : opened;
}

FileHandle TargetFolder::openExisting(const std::string& name, int& error) const {
  // O_NOFOLLOW refuses a link with ELOOP, and O_NONBLOCK keeps the call from waiting on a special
  // file.
  const int opened = ::openat(fd(m_handle), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) error = errno;
  return opened < 0 ? kNoFile : opened;
}

bool TargetFolder::namesOpenFile(const std::string& name, FileHandle file) const {
  struct stat opened {};
  struct stat named {};
  // An inode number is unique only within its device, so both must match. A file deleted and
  // recreated under the same name while `file` is open gives false.
  return ::fstat(fd(file), &opened) == 0 && S_ISREG(opened.st_mode) &&
         ::fstatat(fd(m_handle), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

bool TargetFolder::ownedByThisUser(const std::string& name) const {
  struct stat st {};
  return ::fstatat(fd(m_handle), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         st.st_uid == ::geteuid();
}

std::int64_t TargetFolder::secondsUnchanged(const std::string& name) const {
  struct stat st {};
  if (::fstatat(fd(m_handle), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  // Programs can set the modification time back, but the kernel moves the change time itself, so
  // the later one counts: modified at 1000, changed at 1600 and now 1660 gives 60. A failed lookup
  // or a time in the future gives 0, as if just changed.
  const std::time_t changed = st.st_mtim.tv_sec > st.st_ctim.tv_sec ? st.st_mtim.tv_sec : st.st_ctim.tv_sec;
  const std::time_t now = std::time(nullptr);
  return now > changed ? now - changed : 0;
}

bool TargetFolder::inUseElsewhere(const std::string& name) const { return dravelo::inUseElsewhere(libraryPath(name)); }

int TargetFolder::remove(const std::string& name) const {
  return ::unlinkat(fd(m_handle), name.c_str(), 0) == 0 ? 0 : errno;
}

int TargetFolder::rename(const std::string& from, const std::string& to, bool replace) const {
  const int folder = fd(m_handle);
  if (replace) return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two codes can mean that the flag is unsupported; others, such as EEXIST for a taken
  // name, are final.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE (FAT, a share): the caller has just checked that the
  // name is free.
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

// Syncing the folder makes created and renamed entries durable; it does not stand in for syncing a
// file's contents.
int TargetFolder::flush() const { return ::fsync(fd(m_handle)) == 0 ? 0 : errno; }

void TargetFolder::takePermissionsOf(const std::string& replaced, FileHandle file) const {
  struct stat st {};
  if (::fstatat(fd(m_handle), replaced.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  // The old file is looked up by name, so this must run before the rename replaces it. The mask
  // below drops the setuid, setgid and sticky bits.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
  ::fchmod(fd(file), st.st_mode & 0777);
}

std::string TargetFolder::libraryPath(const std::string& name) const {
  // The kernel resolves the descriptor's entry to the folder it was opened on, whatever its
  // path names now.
  return "/proc/self/fd/" + std::to_string(fd(m_handle)) + "/" + name;
}

std::string TargetFolder::shownPath(const std::string& name) const {
  if (m_path == ".") return name;
  return inFolder(m_path, name);
}

}  // namespace dravelo

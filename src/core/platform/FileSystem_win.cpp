/*
 * Reaches files through Win32 calls: paths pass through systemPath to wide strings, handles travel
 * as FileHandle, and GetLastError values come back as error codes. Status queries meet in
 * statusOfHandle, which needs an open handle, so a query by name first opens the file for its
 * attributes and closes it again afterwards. pathKind instead reads the attributes by name,
 * without a handle.
 */
#include "platform/FileSystem.h"

#include <windows.h>

#include "platform/WindowsText.h"

namespace dravelo {

namespace {

using windows::narrow;
using windows::systemPath;

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Full sharing: a handle opened with it does not keep other programs from reading, writing,
// renaming or deleting the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a file or folder only to look at it: no data access, so no program's sharing refuses it.
HANDLE openToLookAt(const std::string& path, DWORD flags) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder; the caller's flags decide
  // whether a link is followed.
  return CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

bool statusOfHandle(HANDLE handle, FileStatus& status, int& error) {
  BY_HANDLE_FILE_INFORMATION info{};
  // Pipes and consoles have no volume or file index, so they get a blank status marked Other,
  // which counts as success.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    status = FileStatus{};
    status.kind = FileKind::Other;
    return true;
  }
  if (!GetFileInformationByHandle(handle, &info)) {
    error = static_cast<int>(GetLastError());
    return false;
  }
  // Volume serial number and file index together play the part of device and inode in sameFileAs.
  status.device = info.dwVolumeSerialNumber;
  status.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // 100 ns ticks since 1601.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  // 15000000 ticks give 1 second and 500000000 nanoseconds; the seconds count from 1601, not 1970.
  status.mtimeSeconds = static_cast<std::int64_t>(ticks / 10000000);
  status.mtimeNanoseconds = static_cast<std::int64_t>(ticks % 10000000) * 100;
  // A folder that is also a reparse point counts as Folder here, while pathKind tests for the link
  // first and gives Link.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    status.kind = FileKind::Folder;
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    status.kind = FileKind::Link;
  else
    status.kind = FileKind::Regular;
  return true;
}

}  // namespace

FileHandle openForReading(const std::string& path, int& error) {
  // Access keeps its database open for reading and writing and shares both: so must we, and
  // we let it be renamed or removed meanwhile, as on Linux.
  const HANDLE handle = CreateFileW(systemPath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    return kNoFile;
  }
  return reinterpret_cast<FileHandle>(handle);
}

void closeFile(FileHandle file) noexcept {
  if (file != kNoFile) CloseHandle(handleOf(file));
}

std::int64_t readAt(FileHandle file, void* out, std::size_t size, std::uint64_t offset, int& error) {
  OVERLAPPED at{};
  // The 64-bit offset is passed in two halves: 0x100000010 gives high 1 and low 0x10.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB and a larger request gets a
  // short count.
  const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(handleOf(file), out, want, &got, &at)) {
    const DWORD failure = GetLastError();
    // A read that starts at or past the end fails with this code when an offset is given; it is
    // reported as the end, not as an error.
    if (failure == ERROR_HANDLE_EOF) return 0;
    error = static_cast<int>(failure);
    return -1;
  }
  return got;
}

bool fileStatus(FileHandle file, FileStatus& status, int& error) {
  return statusOfHandle(handleOf(file), status, error);
}

bool pathStatus(const std::string& path, FileStatus& status, int& error) {
  // Without the reparse flag a link is followed to the file it names.
  const HANDLE handle = openToLookAt(path, 0);
  if (handle == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    return false;
  }
  const bool ok = statusOfHandle(handle, status, error);
  CloseHandle(handle);
  return ok;
}

FileKind pathKind(const std::string& path, int& error) {
  const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = static_cast<int>(GetLastError());
    return isNotFound(error) ? FileKind::Missing : FileKind::Other;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Folder;
  return FileKind::Regular;
}

bool namesOpenFile(const std::string& path, FileHandle file) {
  FileStatus opened;
  FileStatus named;
  int error = 0;
  // Regular is required on both sides, as two pipes would both carry zero for device and inode and
  // so match.
  if (!fileStatus(file, opened, error) || opened.kind != FileKind::Regular) return false;
  // Opens a link itself, so a link to the same file shows as Link and does not match.
  const HANDLE handle = openToLookAt(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = statusOfHandle(handle, named, error);
  CloseHandle(handle);
  return ok && named.kind == FileKind::Regular && named.sameFileAs(opened);
}

int removeFile(const std::string& path) {
  return DeleteFileW(systemPath(path).c_str()) ? 0 : static_cast<int>(GetLastError());
}

std::string absolutePath(const std::string& path) {
  const std::wstring wide = systemPath(path);
  // Without a buffer the call returns the size with the terminating null, and the second call the
  // length without it: 5, then 4, for a four-character path. A length not below the size means the
  // path did not fit.
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return narrow(full);
}

std::string longPathForm(const std::string& path) {
  const std::wstring wide = systemPath(path);
  // The prefix shows that systemPath chose the long form; otherwise the caller's text goes back
  // unchanged.
  return wide.starts_with(L"\\\\?\\") ? narrow(wide) : path;
}

std::string inFolder(const std::string& folder, const std::string& name) {
  // After a bare drive such as "C:" a separator would mean the drive's root instead of its current
  // folder.
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\' || folder.back() == ':') return folder + name;
  // The separator the folder's path already uses.
  return folder + (folder.find('\\') != std::string::npos ? "\\" : "/") + name;
}

const char* pathSeparators() { return "/\\"; }

bool isNotFound(int error) {
  // A missing drive, server or share and a malformed name count too, so pathKind reports Missing
  // for them.
  switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      return true;
    default:
      return false;
  }
}

int lastSystemError() { return static_cast<int>(GetLastError()); }

}  // namespace dravelo

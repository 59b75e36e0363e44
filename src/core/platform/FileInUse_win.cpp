#include "platform/FileInUse.h"

#include <windows.h>

#include "platform/WindowsText.h"

namespace dravelo {

namespace {

// Far beyond any file's end: SQLite locks bytes from 1 GiB on, and reads none of these.
constexpr std::uint64_t kMarkOffset = 0x7FFFFFFF00000000ULL;

}  // namespace

bool inUseElsewhere(const std::string& path) {
  // Windows' own test: an open without sharing is refused while any other handle is open.
  const HANDLE handle = CreateFileW(windows::systemPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return isInUseError(static_cast<int>(GetLastError()));
  CloseHandle(handle);
  return false;
}

bool takeRunMark(FileHandle file) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(kMarkOffset);
  at.OffsetHigh = static_cast<DWORD>(kMarkOffset >> 32);
  if (LockFileEx(reinterpret_cast<HANDLE>(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return true;
  const DWORD error = GetLastError();
  return error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING;
}

bool isInUseError(int error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

}  // namespace dravelo

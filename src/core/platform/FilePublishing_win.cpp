#include "platform/FilePublishing.h"

#include <windows.h>

#include "platform/FileInUse.h"
#include "platform/WindowsText.h"

namespace dravelo {

namespace {

using windows::systemPath;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileHandle opened(HANDLE handle, int& error) {
  if (handle != INVALID_HANDLE_VALUE) return reinterpret_cast<FileHandle>(handle);
  error = static_cast<int>(GetLastError());
  return kNoFile;
}

}  // namespace

FileHandle createExclusive(const std::string& path, int& error) {
  // A leading dot hides nothing on Windows: the attribute does, until the file is published.
  return opened(CreateFileW(systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr),
                error);
}

FileHandle openExisting(const std::string& path, int& error) {
  return opened(CreateFileW(systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                error);
}

int flushFile(FileHandle file) {
  return FlushFileBuffers(reinterpret_cast<HANDLE>(file)) ? 0 : static_cast<int>(GetLastError());
}

int renameFile(const std::string& from, const std::string& to, bool replace) {
  const std::wstring source = systemPath(from);
  // The published file is an ordinary one: no longer hidden.
  const DWORD attributes = GetFileAttributesW(source.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN))
    SetFileAttributesW(source.c_str(), (attributes & ~(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)) |
                                           FILE_ATTRIBUTE_ARCHIVE);
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(source.c_str(), systemPath(to).c_str(), flags)) return 0;
  int error = static_cast<int>(GetLastError());
  // Failed: the file stays where it was, hidden again.
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(source.c_str(), attributes);
  // A file open in another program cannot be replaced, however that program shares it, and the
  // system says only "access denied": the program is named as the reason instead.
  if (replace && error == ERROR_ACCESS_DENIED && inUseElsewhere(to)) error = ERROR_SHARING_VIOLATION;
  return error;
}

bool isNameTaken(int error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

}  // namespace dravelo

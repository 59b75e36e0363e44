/*
 * Replaces WriteFile in the system-call table of SQLite's default file layer by a wrapper that
 * notes why a write failed. The code is kept per thread, so takeLast answers for the writes of the
 * thread that calls it. Results and error codes reach SQLite unchanged.
 */
#include "platform/SqliteWriteErrors.h"

#include <sqlite3.h>
#include <windows.h>

namespace dravelo::sqlite_write_errors {

namespace {

thread_local int lastFailure = 0;

using Write = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
Write originalWrite = nullptr;

BOOL WINAPI wrappedWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED at) {
  const BOOL ok = originalWrite(file, data, size, written, at);
  if (!ok) {
    // Read at once, before another system call on this thread can replace it.
    const DWORD error = GetLastError();
    lastFailure = static_cast<int>(error);
    SetLastError(error);  // SQLite reads it next
  }
  return ok;
}

}  // namespace

void install() {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall) return;
  const auto current = reinterpret_cast<Write>(vfs->xGetSystemCall(vfs, "WriteFile"));
  // If the wrapper is already in place, storing it as the original would make it call itself.
  if (!current || current == wrappedWrite) return;
  originalWrite = current;
  vfs->xSetSystemCall(vfs, "WriteFile", reinterpret_cast<sqlite3_syscall_ptr>(wrappedWrite));
}

int takeLast() noexcept {
  const int error = lastFailure;
  lastFailure = 0;
  return error;
}

}  // namespace dravelo::sqlite_write_errors

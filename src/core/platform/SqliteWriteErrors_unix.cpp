/*
 * Puts a wrapper around each of the three calls SQLite's default file layer may write with. A
 * wrapper passes the call on unchanged and keeps errno when it fails, in a variable of the calling
 * thread. So takeLast has to be called on the thread whose write failed, after install has put the
 * wrappers in place.
 */
#include "platform/SqliteWriteErrors.h"

#include <sqlite3.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace dravelo::sqlite_write_errors {

namespace {

// A later write that succeeds does not clear this; only takeLast does, so a caller may ask after
// SQLite has done more work.
thread_local int lastFailure = 0;

using Write = ssize_t (*)(int, const void*, size_t);
using PositionedWrite = ssize_t (*)(int, const void*, size_t, off_t);
using PositionedWrite64 = ssize_t (*)(int, const void*, size_t, off64_t);

Write originalWrite = nullptr;
PositionedWrite originalPwrite = nullptr;
PositionedWrite64 originalPwrite64 = nullptr;

ssize_t remember(ssize_t result) {
  if (result < 0 && errno != EINTR) lastFailure = errno;  // SQLite tries an interrupted write again
  return result;
}

ssize_t wrappedWrite(int fd, const void* data, size_t size) { return remember(originalWrite(fd, data, size)); }
ssize_t wrappedPwrite(int fd, const void* data, size_t size, off_t at) {
  return remember(originalPwrite(fd, data, size, at));
}
ssize_t wrappedPwrite64(int fd, const void* data, size_t size, off64_t at) {
  return remember(originalPwrite64(fd, data, size, at));
}

template <typename Call>
void wrap(sqlite3_vfs* vfs, const char* name, Call& original, Call wrapped) {
  const auto current = reinterpret_cast<Call>(vfs->xGetSystemCall(vfs, name));
  // Null means this build of SQLite does not use the call. The second test keeps a repeated
  // install from storing the wrapper as its own original, which would then call itself without
  // end.
  if (!current || current == wrapped) return;
  // Stored before the wrapper is set, because the wrapper calls through it from its first write.
  original = current;
  vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(wrapped));
}

}  // namespace

void install() {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  // The system-call hooks belong to version 3 of the VFS structure; in an older one these fields
  // do not exist, so the version is tested first.
  if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall) return;
  wrap<Write>(vfs, "write", originalWrite, wrappedWrite);
  wrap<PositionedWrite>(vfs, "pwrite", originalPwrite, wrappedPwrite);
  wrap<PositionedWrite64>(vfs, "pwrite64", originalPwrite64, wrappedPwrite64);
}

int takeLast() noexcept {
  const int error = lastFailure;
  lastFailure = 0;
  return error;
}

}  // namespace dravelo::sqlite_write_errors

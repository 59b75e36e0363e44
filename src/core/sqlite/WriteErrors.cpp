#include "sqlite/WriteErrors.h"

#include <sqlite3.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace dravelo::sqlite_write_errors {

namespace {

thread_local int lastFailure = 0;

using Write = ssize_t (*)(int, const void*, size_t);
using PositionedWrite = ssize_t (*)(int, const void*, size_t, off_t);
using PositionedWrite64 = ssize_t (*)(int, const void*, size_t, off64_t);

Write originalWrite = nullptr;
PositionedWrite originalPwrite = nullptr;
PositionedWrite64 originalPwrite64 = nullptr;

ssize_t Remember(ssize_t result) {
  if (result < 0 && errno != EINTR) lastFailure = errno;  // SQLite tries an interrupted write again
  return result;
}

ssize_t WrappedWrite(int fd, const void* data, size_t size) { return Remember(originalWrite(fd, data, size)); }
ssize_t WrappedPwrite(int fd, const void* data, size_t size, off_t at) {
  return Remember(originalPwrite(fd, data, size, at));
}
ssize_t WrappedPwrite64(int fd, const void* data, size_t size, off64_t at) {
  return Remember(originalPwrite64(fd, data, size, at));
}

template <typename Call>
void Wrap(sqlite3_vfs* vfs, const char* name, Call& original, Call wrapped) {
  const auto current = reinterpret_cast<Call>(vfs->xGetSystemCall(vfs, name));
  if (!current || current == wrapped) return;
  original = current;
  vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(wrapped));
}

}  // namespace

void Install() {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall) return;
  Wrap<Write>(vfs, "write", originalWrite, WrappedWrite);
  Wrap<PositionedWrite>(vfs, "pwrite", originalPwrite, WrappedPwrite);
  Wrap<PositionedWrite64>(vfs, "pwrite64", originalPwrite64, WrappedPwrite64);
}

int TakeLast() noexcept {
  const int error = lastFailure;
  lastFailure = 0;
  return error;
}

}  // namespace dravelo::sqlite_write_errors

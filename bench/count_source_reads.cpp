// Preloaded into dravelo-export by bench/run (LD_PRELOAD): counts the bytes that the process
// reads from one file, COUNT_READS_OF, whatever descriptor it uses, and writes the sum to
// COUNT_READS_TO when the process exits. The reads of every other file (the SQLite file the
// export checks, libraries, locales) are left out, which rchar of /proc/PID/io cannot do.
// Linux only, as bench/run is.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<long long> counted{0};
dev_t wantedDev = 0;
ino_t wantedIno = 0;
bool active = false;

// Looks the file up once, before main.
__attribute__((constructor)) void Start() {
  const char* path = std::getenv("COUNT_READS_OF");
  struct stat st {};
  if (path && *path && ::stat(path, &st) == 0) {
    wantedDev = st.st_dev;
    wantedIno = st.st_ino;
    active = true;
  }
}

__attribute__((destructor)) void Finish() {
  const char* out = std::getenv("COUNT_READS_TO");
  if (!active || !out || !*out) return;
  if (std::FILE* f = std::fopen(out, "w")) {
    std::fprintf(f, "%lld\n", counted.load());
    std::fclose(f);
  }
}

void Count(int fd, ssize_t n) {
  if (!active || n <= 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_dev == wantedDev && st.st_ino == wantedIno) counted += n;
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buf, size_t count) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  const ssize_t n = next(fd, buf, count);
  Count(fd, n);
  return n;
}

ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  const ssize_t n = next(fd, buf, count, offset);
  Count(fd, n);
  return n;
}

ssize_t pread64(int fd, void* buf, size_t count, off64_t offset) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  const ssize_t n = next(fd, buf, count, offset);
  Count(fd, n);
  return n;
}

ssize_t readv(int fd, const struct iovec* iov, int iovcnt) {
  static const auto next = Next<ssize_t (*)(int, const struct iovec*, int)>("readv");
  const ssize_t n = next(fd, iov, iovcnt);
  Count(fd, n);
  return n;
}

ssize_t preadv(int fd, const struct iovec* iov, int iovcnt, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, const struct iovec*, int, off_t)>("preadv");
  const ssize_t n = next(fd, iov, iovcnt, offset);
  Count(fd, n);
  return n;
}

}  // extern "C"

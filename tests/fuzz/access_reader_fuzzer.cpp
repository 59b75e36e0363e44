// libFuzzer target over the Access reader: open, catalog, every table, every
// row, every value. A damaged file may only end in an AccessError; anything
// else (crash, other exception, leak, hang, runaway memory) is a finding.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ReadAll.h"

namespace {

// The reader opens files by path: each input goes into one in-memory file,
// reached through /proc, so that runs do not touch the disk.
int InputFile() {
  static const int fd = [] {
    const int f = ::memfd_create("dravelo-fuzz-input", MFD_CLOEXEC);
    if (f < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    return f;
  }();
  return fd;
}

void Store(int fd, const std::uint8_t* data, std::size_t size) {
  if (::ftruncate(fd, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = InputFile();
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Store(fd, data, size);
  try {
    dravelo::robustness::ReadEverything(path);
  } catch (const dravelo::access::AccessError&) {
  }
  return 0;
}

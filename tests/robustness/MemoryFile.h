#pragma once
// An in-memory file with a path (/proc/self/fd/N), for handing many generated
// inputs to the Access reader, which opens files by path, without touching
// the disk. Linux only, like the reader.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace dravelo::robustness {

class MemoryFile {
 public:
  MemoryFile() : m_fd(::memfd_create("dravelo-input", MFD_CLOEXEC)) {
    if (m_fd < 0) throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
  }
  ~MemoryFile() { ::close(m_fd); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the content; returns the path to open.
  const std::string& Store(const void* data, std::size_t size) {
    if (::ftruncate(m_fd, 0) != 0) throw std::runtime_error(std::string("ftruncate: ") + std::strerror(errno));
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(m_fd, bytes + done, size - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error(std::string("pwrite: ") + std::strerror(errno));
      done += static_cast<std::size_t>(n);
    }
    return m_path;
  }
  const std::string& path() const { return m_path; }

 private:
  int m_fd;
  std::string m_path;
};

}  // namespace dravelo::robustness

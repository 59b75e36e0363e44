#pragma once
// A file with a path for handing many generated inputs to the Access reader, which opens files
// by path: on Linux an in-memory file (/proc/self/fd/N) that never touches the disk; on Windows
// a temporary file, kept in the cache and removed when closed.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <filesystem>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace dravelo::robustness {

#ifdef _WIN32
class MemoryFile {
 public:
  MemoryFile() {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("dravelo-input-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + ".mdb");
    // The reader opens it by name meanwhile: every sharing, the deletion too.
    m_file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
      throw std::runtime_error("CreateFileW: error " + std::to_string(GetLastError()));
    const std::u8string utf8 = path.u8string();
    m_path.assign(utf8.begin(), utf8.end());
  }
  ~MemoryFile() { CloseHandle(m_file); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the content; returns the path to open.
  const std::string& store(const void* data, std::size_t size) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(m_file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(m_file))
      throw std::runtime_error("SetEndOfFile: error " + std::to_string(GetLastError()));
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
      const DWORD want = size - done > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size - done);
      DWORD n = 0;
      if (!WriteFile(m_file, bytes + done, want, &n, nullptr) || n == 0)
        throw std::runtime_error("WriteFile: error " + std::to_string(GetLastError()));
      done += n;
    }
    return m_path;
  }
  const std::string& path() const { return m_path; }

 private:
  HANDLE m_file;
  std::string m_path;
};
#else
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
  const std::string& store(const void* data, std::size_t size) {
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
#endif

}  // namespace dravelo::robustness

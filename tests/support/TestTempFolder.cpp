#include "TestTempFolder.h"

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <chrono>
#else
#include <stdlib.h>
#endif

#include <stdexcept>

namespace dravelo::testsupport {

std::filesystem::path pathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TempFolder::TempFolder() {
#ifdef _WIN32
  // No mkdtemp: a name from the process, a counter and the clock, created until one is new.
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path candidate =
        base / ("dravelo-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-" +
                std::to_string(now % 1000000));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) m_path = candidate;
    else if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (m_path.empty()) throw std::runtime_error("cannot make a temporary folder");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "dravelo-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  m_path = pattern;
#endif
}

TempFolder::~TempFolder() {
  // Tests may take the rights away to make writes fail; give them back so that removal works.
  std::error_code ignored;
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(m_path, ignored);
}

}  // namespace dravelo::testsupport

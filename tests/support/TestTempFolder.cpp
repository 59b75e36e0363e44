#include "TestTempFolder.h"

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <chrono>
#else
#include <stdlib.h>
#endif

#include <algorithm>
#include <stdexcept>

namespace dravelo::testsupport {

std::filesystem::path pathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

namespace {

#ifdef _WIN32
// Removes `folder` (in the "\\?\" form) and everything in it; a link goes, never what it names.
void removeTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      const DWORD attributes = found.dwFileAttributes;
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        removeTree(path);
      } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveDirectoryW(path.c_str());
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only file is not deleted
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}
#endif

}  // namespace

std::vector<std::string> folderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
#ifdef _WIN32
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileExW((folder.wstring() + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(utf8Of(std::filesystem::path(name)));
  } while (FindNextFileW(search, &found));
  FindClose(search);
#else
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(utf8Of(entry.path().filename()));
#endif
  std::sort(names.begin(), names.end());
  return names;
}

TempFolder::TempFolder() {
#ifdef _WIN32
  // No mkdtemp: a name from the process, a counter and the clock, created until one is new.
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path candidate = base / ("dravelo-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                                    std::to_string(counter++) + "-" + std::to_string(now % 1000000));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      m_path = candidate;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  if (m_path.empty()) throw std::runtime_error("cannot make a temporary folder");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "dravelo-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  m_path = pattern;
#endif
}

TempFolder::~TempFolder() {
#ifdef _WIN32
  // The C++ library lists the current folder instead of one whose path is longer than 260
  // characters, so its removal would miss what a test made deep inside.
  removeTree(L"\\\\?\\" + std::filesystem::absolute(m_path).make_preferred().wstring());
#else
  // Tests may take the rights away to make writes fail; give them back so that removal works.
  std::error_code ignored;
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(m_path, ignored);
#endif
}

}  // namespace dravelo::testsupport

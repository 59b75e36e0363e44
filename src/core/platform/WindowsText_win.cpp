/*
 * Converts between UTF-8 and UTF-16 and prepares paths for Win32 calls. Each conversion calls the
 * API twice, first to measure and then to fill a string of exactly that size.
 */
#include "platform/WindowsText.h"

#include <windows.h>

#include <vector>

namespace dravelo::windows {

namespace {

// Paths this long or longer get the "\\?\" form; the old limit counts the final NUL and leaves
// room for the 8.3 name a folder must take.
constexpr std::size_t kOldPathLimit = MAX_PATH - 12;

}  // namespace

std::wstring widen(const std::string& text) {
  // The API rejects a length of zero, so empty text must return early.
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::string narrow(const wchar_t* text) { return text ? narrow(std::wstring(text)) : std::string(); }

std::wstring systemPath(const std::string& path) {
  std::wstring wide = widen(path);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  // A path already in a "\\?\" or "\\.\" form must not be prefixed again.
  if (wide.size() < kOldPathLimit || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  // The prefix turns off the system's own path parsing, so relative parts and ".." must be
  // resolved first. On failure the unprefixed path is returned.
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::vector<wchar_t> full(size + 1);
  const DWORD length = GetFullPathNameW(wide.c_str(), size + 1, full.data(), nullptr);
  if (length == 0 || length > size) return wide;
  const std::wstring absolute(full.data(), length);
  // "\\server\share" loses its two leading backslashes and becomes "\\?\UNC\server\share".
  if (absolute.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + absolute.substr(2);
  return L"\\\\?\\" + absolute;
}

}  // namespace dravelo::windows

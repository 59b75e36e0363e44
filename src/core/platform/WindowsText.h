#pragma once
// Windows only: UTF-8 text and paths as the wide-character calls of Win32 take them.
#include <string>

namespace dravelo::windows {

std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);
std::string narrow(const wchar_t* text);

// `path` for CreateFileW and its kin: "/" as "\", and in the "\\?\" form when it is longer than
// the old limit of 260 characters, which that form lifts (an UNC path as "\\?\UNC\server\…").
std::wstring systemPath(const std::string& path);

}  // namespace dravelo::windows

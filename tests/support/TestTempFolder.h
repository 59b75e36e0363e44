#pragma once
// A fresh, uniquely named folder for one test's files, removed with everything in it afterwards.
// Paths are UTF-8 strings, as the core takes them.
#include <filesystem>
#include <string>
#include <vector>

namespace dravelo::testsupport {

// A UTF-8 path as std::filesystem takes it, and back: on Windows a narrow string there is in the
// ANSI code page, which cannot hold every name.
std::filesystem::path pathOf(const std::string& utf8);
std::string utf8Of(const std::filesystem::path& path);

// The names in `folder` in UTF-8, sorted, "." and ".." left out; none when it cannot be read. On
// Windows the C++ library lists the current folder instead of one given in the "\\?\" form.
std::vector<std::string> folderNames(const std::filesystem::path& folder);

class TempFolder {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::string file(const std::string& name) const { return utf8Of(m_path / pathOf(name)); }

 private:
  std::filesystem::path m_path;
};

}  // namespace dravelo::testsupport

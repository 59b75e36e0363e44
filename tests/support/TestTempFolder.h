#pragma once
// A fresh, uniquely named folder for one test's files, removed with everything in it afterwards.
#include <filesystem>
#include <string>

namespace dravelo::testsupport {

class TempFolder {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

}  // namespace dravelo::testsupport

#pragma once
// A fresh folder for the SQLite files of one test, removed with everything in it afterwards,
// and a small reader that checks what those files really hold.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dravelo::test {

class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& name) const { return (FPath / name).string(); }

 private:
  std::filesystem::path FPath;
};

// One value as SQLite stores it: its type (SQLITE_INTEGER, SQLITE_TEXT ...) and its text.
struct TStoredValue {
  int Type;
  std::string Text;
};

// Every row of a query, read through the C library directly (not through TSQLiteDatabase).
std::vector<std::vector<TStoredValue>> ReadRows(const std::string& file, const std::string& sql);

}  // namespace dravelo::test

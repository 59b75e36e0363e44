#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace dravelo::test {

TTempFolder::TTempFolder() {
  static std::atomic<int> counter{0};
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "dravelo-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  if (info) name += std::string("-") + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  FPath = std::filesystem::path(testing::TempDir()) / name;
  std::filesystem::remove_all(FPath);
  std::filesystem::create_directories(FPath);
}

TTempFolder::~TTempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

std::vector<std::vector<TStoredValue>> ReadRows(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file);
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error(message);
  }
  std::vector<std::vector<TStoredValue>> rows;
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<TStoredValue> row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const int type = sqlite3_column_type(st, c);
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      row.push_back({type, text ? std::string(text, sqlite3_column_bytes(st, c)) : std::string()});
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

}  // namespace dravelo::test

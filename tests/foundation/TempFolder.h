#pragma once
// The foundation tests' names for the shared test folder and the direct SQLite reader.
#include <string>
#include <vector>

#include "TestTempFolder.h"

namespace dravelo::test {

using TTempFolder = testsupport::TempFolder;

// One value as SQLite stores it: its type (SQLITE_INTEGER, SQLITE_TEXT ...) and its text.
struct TStoredValue {
  int Type;
  std::string Text;
};

// Every row of a query, read through the C library directly (not through SqliteDatabase).
std::vector<std::vector<TStoredValue>> ReadRows(const std::string& file, const std::string& sql);

}  // namespace dravelo::test

#pragma once
// Reads what an SQLite file really holds, through the C library directly, so that tests do not
// check the project's SQLite layer with itself.
#include <string>
#include <vector>

namespace dravelo::testsupport {

// One value as SQLite stores it: its storage class (SQLITE_INTEGER, SQLITE_TEXT ...) and its
// text form (empty for null).
struct StoredValue {
  int type;
  std::string text;
};

// Every row of a query. Throws std::runtime_error when the file cannot be opened or the query fails.
std::vector<std::vector<StoredValue>> readStoredRows(const std::string& file, const std::string& sql);

}  // namespace dravelo::testsupport

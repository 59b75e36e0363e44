/*
 * Runs one SQL statement on a read-only SQLite file and returns each value as its storage type and
 * text, throwing std::runtime_error on failure.
 */
#include "StoredRows.h"

#include <sqlite3.h>

#include <stdexcept>

namespace dravelo::testsupport {

std::vector<std::vector<StoredValue>> readStoredRows(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    // A failed open can still leave a handle that needs closing.
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file + ": " + message);
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error("cannot run " + sql + ": " + message);
  }
  std::vector<std::vector<StoredValue>> rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<StoredValue> row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      // Read before the text, since sqlite3_column_text may convert the value and leave its type
      // undefined. The type also tells a NULL from an empty string.
      const int type = sqlite3_column_type(stmt, i);
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      row.push_back({type, text ? std::string(text, sqlite3_column_bytes(stmt, i)) : std::string()});
    }
    rows.push_back(std::move(row));
  }
  // Copied before finalize and close, which can replace or free it.
  const std::string message = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (rc != SQLITE_DONE) throw std::runtime_error("cannot read " + sql + ": " + message);
  return rows;
}

}  // namespace dravelo::testsupport

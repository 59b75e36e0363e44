/*
 * Copies every row from the shared SQLite reader, in order, into the foundation tests' own value
 * type, keeping type number and text.
 */
#include "TempFolder.h"

#include "StoredRows.h"

namespace dravelo::test {

std::vector<std::vector<TStoredValue>> ReadRows(const std::string& file, const std::string& sql) {
  std::vector<std::vector<TStoredValue>> rows;
  for (const auto& stored : testsupport::ReadStoredRows(file, sql)) {
    auto& row = rows.emplace_back();
    for (const auto& value : stored) row.push_back({value.type, value.text});
  }
  return rows;
}

}  // namespace dravelo::test

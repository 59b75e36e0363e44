#pragma once
// Columns of one row that point at one long value. Access never stores a row so, a damaged or
// crafted file can; the fixture writer gives every memo a value of its own, so the written file
// is patched instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "access/AccessFile.h"

namespace dravelo::sourcetest {

// The memo that marks a column to be patched, stored inside its row.
inline const char* const kPointsAtLongValue = "x";

// In the first row of `table` in the Jet 4 file at `path`, every memo column holding
// kPointsAtLongValue is made to point at the long value of the memo column `holder`, whose
// value is `longValue` (ASCII, stored on pages of its own). Returns how many were patched.
inline int PointMemosAtOneLongValue(const std::string& path, const std::string& table, const std::string& holder,
                                    const std::string& longValue) {
  std::string row;
  {
    const auto db = access::Database::open(path);
    const auto definition = db->findTable(table);
    auto cursor = db->scan(definition, {definition->findColumn(holder)});
    if (!cursor.next()) return 0;
    row = std::string(cursor.storedRow());
  }
  std::string file;
  {
    std::ifstream in(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t rowAt = file.find(row);
  EXPECT_NE(rowAt, std::string::npos);
  EXPECT_EQ(file.find(row, rowAt + 1), std::string::npos);
  if (rowAt == std::string::npos) return 0;

  // A memo's 12-byte header: its length in the low 30 bits (no flag: a chain of long-value
  // rows; 0x80000000: kept in the row), the pointer to the first row of the chain, 4 bytes more.
  const auto word = [](std::uint32_t w) {
    return std::string{static_cast<char>(w), static_cast<char>(w >> 8), static_cast<char>(w >> 16),
                       static_cast<char>(w >> 24)};
  };
  const std::string longHeader = word(static_cast<std::uint32_t>(2 * longValue.size()));  // UTF-16
  const std::size_t headerAt = row.find(longHeader);
  EXPECT_NE(headerAt, std::string::npos);
  if (headerAt == std::string::npos) return 0;
  EXPECT_EQ(row.find(longHeader, headerAt + 1), std::string::npos);
  const std::string header = row.substr(headerAt, 12);

  const std::string placeholder =
      word(0x80000002u) + std::string(8, '\0') + std::string{kPointsAtLongValue[0], '\0'};  // "x" in UTF-16
  int patched = 0;
  for (std::size_t at = row.find(placeholder); at != std::string::npos; at = row.find(placeholder, at + 1)) {
    file.replace(rowAt + at, header.size(), header);
    ++patched;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
  return patched;
}

}  // namespace dravelo::sourcetest

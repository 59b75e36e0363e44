/*
 * Builds the contents of an Access file in memory for tests: a test starts from the standard
 * schema, adjusts tables and columns, adds rows, then writes everything out through the fixture
 * writer. A row is a list of cells matched to columns by position alone, so column changes are
 * refused once the table has rows. At program start the file also registers a comma as decimal
 * separator for the whole test run.
 */
#include "SourceFixture.h"

#include "SourceSchema.h"
#include "common/NumberFormat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace dravelo::sourcetest {

SourceTables SourceTables::Standard() { return {testsupport::fixtureSchema()}; }

// The reference points into `tables`; don't keep it across RemoveTable, which erases from the same
// container.
TableData& SourceTables::Table(const std::string& name) {
  for (auto& t : tables)
    if (t.name == name) return t;
  throw std::runtime_error("fixture has no table " + name);
}

bool SourceTables::HasTable(const std::string& name) const {
  for (const auto& t : tables)
    if (t.name == name) return true;
  return false;
}

void SourceTables::RemoveTable(const std::string& name) {
  std::erase_if(tables, [&](const TableData& t) { return t.name == name; });
}

void SourceTables::SetColumn(const std::string& table, const std::string& column, ColType type,
                             const std::string& newName) {
  TableData& t = Table(table);
  if (!t.rows.empty()) throw std::runtime_error("change columns before adding rows");
  for (auto& c : t.columns) {
    if (c.name == column) {
      c.type = type;
      if (!newName.empty()) c.name = newName;
      return;
    }
  }
  // An unknown column is added at the end instead of failing, so a misspelled name yields an extra
  // column.
  t.columns.push_back({newName.empty() ? column : newName, type, 100});
}

void SourceTables::RemoveColumn(const std::string& table, const std::string& column) {
  TableData& t = Table(table);
  if (!t.rows.empty()) throw std::runtime_error("change columns before adding rows");
  std::erase_if(t.columns, [&](const ColumnDef& c) { return c.name == column; });
}

void SourceTables::addRow(const std::string& table, const NamedRow& named) {
  TableData& t = Table(table);
  std::vector<Cell> row;
  std::size_t used = 0;
  for (const auto& c : t.columns) {
    const auto found = named.find(c.name);
    if (found != named.end()) {
      row.push_back(found->second);
      ++used;
    } else {
      // A stored Yes/No is never null, so an omitted one becomes false.
      row.push_back(c.type == ColType::Boolean ? Cell::boolean(false) : Cell::null());
    }
  }
  // With three names given and two matched, `used` is 2 and the row is refused before the table
  // changes.
  if (used != named.size()) throw std::runtime_error("row names a column that " + table + " lacks");
  t.rows.push_back(std::move(row));
}

void SourceTables::write(const std::string& path, testsupport::WriterOptions options) const {
  testsupport::writeAccessFile(path, tables, options);
}

void BumpModificationTime(const std::string& path, int seconds) {
  const std::filesystem::path file = testsupport::pathOf(path);
  // Counts from the file's own time, not the clock, so repeated calls add up.
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(seconds));
}

}  // namespace dravelo::sourcetest

namespace {

// Every test here reads numbers with a comma, as on the Czech systems the tool serves.
class CommaSeparator : public ::testing::Environment {
 public:
  void SetUp() override { dravelo::setDecimalSeparator(","); }
};

// Static initialization registers this before main runs the tests; googletest then owns and
// deletes the object.
[[maybe_unused]] ::testing::Environment* const kCommaSeparator =
    ::testing::AddGlobalTestEnvironment(new CommaSeparator);

}  // namespace

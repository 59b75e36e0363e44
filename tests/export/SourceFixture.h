#pragma once
// Source databases for the export tests, written with the project's Access writer: the five
// tables the export reads, every column with a default value, and ways to change a column's
// type, rename it or leave it out, so that a test states only what it is about.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "AccessWriter.h"

namespace dravelo::exporttest {

using testsupport::Cell;
using testsupport::ColType;
using testsupport::ColumnDef;

using Values = std::map<std::string, Cell>;

class SourceBuilder {
 public:
  // Zakaznik, Spotrebic (with or without DatumVyrazeni), Mereni, RevTechnik, MerPristroj.
  explicit SourceBuilder(bool withDatumVyrazeni = true);

  // Replaces the column of that name (letter case ignored) or appends a new one.
  void SetColumn(const std::string& table, ColumnDef def, Cell defaultValue);
  void RenameColumn(const std::string& table, const std::string& from, const std::string& to);
  void DropColumn(const std::string& table, const std::string& name);
  void DropTable(const std::string& table);

  // Adds a row; the values not given take the column defaults. Ids are counted from 1
  // per table unless "Id" is given. Returns the row's Id.
  std::int64_t add(const std::string& table, Values values);
  std::int64_t AddCustomer(const std::string& firma, Values values = {});
  std::int64_t AddAppliance(std::int64_t customerId, Values values = {});
  std::int64_t AddMeasurement(std::int64_t applianceId, Values values = {});

  void write(const std::string& path, testsupport::WriterOptions options = {}) const;

 private:
  struct Column {
    ColumnDef def;
    Cell defaultValue;
  };
  struct Table {
    std::string name;
    std::vector<Column> columns;
    std::vector<Values> rows;
    std::int64_t nextId = 1;
  };
  Table& find(const std::string& name);
  std::vector<Table> m_tables;
};

// Access day number of a calendar date (no time).
double Day(int year, int month, int day);

}  // namespace dravelo::exporttest

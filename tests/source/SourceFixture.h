#pragma once
// Source databases for the source-layer tests: the tables of the inspection program with
// default column types, rows given by column name, written by the fixture writer.
#include <map>
#include <string>
#include <vector>

#include "AccessWriter.h"
#include "TestTempFolder.h"

namespace dravelo::sourcetest {

using testsupport::Cell;
using testsupport::ColType;
using testsupport::ColumnDef;
using testsupport::TableData;

using testsupport::TempFolder;

// A row by column name; unnamed columns are null (Yes/No: false).
using NamedRow = std::map<std::string, Cell>;

struct SourceTables {
  std::vector<TableData> tables;

  // The five tables with their usual columns (KalList in MerPristroj), no rows.
  static SourceTables Standard();

  TableData& Table(const std::string& name);
  bool HasTable(const std::string& name) const;
  void RemoveTable(const std::string& name);
  // Changes a column's type (and name, when `newName` is given) or adds it at the end.
  void SetColumn(const std::string& table, const std::string& column, ColType type, const std::string& newName = {});
  void RemoveColumn(const std::string& table, const std::string& column);
  void addRow(const std::string& table, const NamedRow& row);

  void write(const std::string& path, testsupport::WriterOptions options = {}) const;
};

// Sets a file's modification time `seconds` after its current one.
void BumpModificationTime(const std::string& path, int seconds = 10);

}  // namespace dravelo::sourcetest

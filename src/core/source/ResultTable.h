#pragma once
// Internal: a materialised query result: its columns found by name, and its rows packed or
// decoded.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "access/AccessFile.h"
#include "source/PackedRows.h"
#include "source/SourceDatabase.h"
#include "source/StoredPlace.h"

namespace dravelo::source::detail {

// Column names compared as SourceQuery::field compares them: code points folded to one letter case.
struct FoldedHash {
  std::size_t operator()(std::string_view s) const noexcept;
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// The columns of a result, with the lookup by name. Results of one query over one state of
// the file share them, so that opening a data set again does not rebuild them.
struct ResultColumns {
  ResultColumns(std::vector<std::string> columnNames, std::vector<FieldType> columnTypes);
  ResultColumns(const ResultColumns&) = delete;
  ResultColumns& operator=(const ResultColumns&) = delete;

  int find(std::string_view name) const;  // the first of equal names; -1 when missing

  const std::vector<std::string> names;
  const std::vector<FieldType> types;

 private:
  std::unordered_map<std::string_view, int, FoldedHash, FoldedEqual> m_byName;  // views `names`
};

// A materialised query result. Large results (the customer list, a customer's appliances)
// are kept packed; the few rows of one appliance's measurements stay decoded, since each is
// read exactly once right after the query.
struct ResultTable {
  std::shared_ptr<const ResultColumns> columns;
  PackedRows rows;
  std::vector<access::Value> decoded;  // row after row, one value per column each
  bool isDecoded = false;

  // Long values of packed rows are kept as their row's place and read again when asked for, so
  // that a result of many long notes is not held whole. Only for results of one table's columns.
  struct LongValues {
    access::RowDecoder decoder;  // every column of the table, in result order
    bool valid = false;          // decoder holds the row at `at`
    access::RowPlace at;
    const access::Value& read(access::RowPlace place, std::size_t column);
  };
  std::shared_ptr<LongValues> longValues;

  // Rows kept as their places alone and read from the file when asked for (a streamed result):
  // the export's appliances, so that a customer of many rows is never held whole. Read in stored
  // order, they read each of their rows' bytes once.
  struct Streamed {
    access::RowDecoder decoder;  // the result's columns
    std::vector<StoredPlace> places;
    std::vector<bool> decodedBefore;  // long values count against the budget the first time only
    std::string buffer;
    std::size_t at = static_cast<std::size_t>(-1);  // the row the decoder holds
    // Rows that follow one another on a page are read together: rows [runFirst, runEnd), whose
    // bytes `run` holds from offset `runLow` of their page.
    std::string run;
    std::size_t runFirst = 0, runEnd = 0;
    std::uint32_t runLow = 0;
    access::RowDecoder& read(std::size_t row);
  };
  std::shared_ptr<Streamed> streamed;

  std::size_t width() const { return columns->names.size(); }
  std::size_t rowCount() const {
    return streamed ? streamed->places.size() : isDecoded ? decoded.size() / width() : rows.rowCount();
  }
  access::Value get(std::size_t row, std::size_t column) const {
    if (streamed) return streamed->read(row).get(column);
    if (isDecoded) return decoded[row * width() + column];
    if (longValues)
      if (const auto place = rows.deferred(row, column)) return longValues->read(*place, column);
    return rows.get(row, column);
  }
  bool isNull(std::size_t row, std::size_t column) const {
    if (streamed) return streamed->read(row).get(column).kind == access::Value::Kind::Null;
    return isDecoded ? decoded[row * width() + column].kind == access::Value::Kind::Null : rows.isNull(row, column);
  }
  // A packed or streamed row's values, long values read again.
  void readRow(std::size_t row, std::vector<access::Value>& out) const;
};

}  // namespace dravelo::source::detail

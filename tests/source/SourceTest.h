#pragma once
// A connected source for a test: a fixture file, the connection and the window's two data sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SourceFixture.h"
#include "source/SourceDatabase.h"

namespace dravelo::sourcetest {

class SourceTest : public ::testing::Test {
 protected:
  void connect(const SourceTables& tables, testsupport::WriterOptions options = {}) {
    tables.write(path, options);
    connection.open(path);
  }

  // Opens the query; returns the error text, or "" when it opened.
  static std::string OpenError(source::SourceQuery& dataSet, source::QueryKind query,
                               const std::string& parameter = {}) {
    dataSet.close();
    dataSet.setQuery(query, parameter);
    try {
      dataSet.open();
    } catch (const source::SourceError& e) {
      EXPECT_FALSE(dataSet.isOpen());
      return e.what();
    }
    return "";
  }

  // The text form of one column in every row, from the first.
  static std::vector<std::string> ColumnTexts(source::SourceQuery& dataSet, const std::string& column) {
    std::vector<std::string> texts;
    for (dataSet.first(); !dataSet.atEnd(); dataSet.next()) texts.push_back(dataSet.field(column).asText());
    return texts;
  }

  TempFolder folder;
  std::string path = folder.file("zdroj.mdb");
  source::SourceDatabase connection;
  source::SourceQuery grid{"grid", connection};
  source::SourceQuery work{"work", connection};
};

// A source of its own for one case of a table-driven test: its own file, connection and data set.
struct CaseSource {
  explicit CaseSource(const SourceTables& tables) {
    tables.write(folder.file("s.mdb"));
    connection.open(folder.file("s.mdb"));
  }

  TempFolder folder;
  source::SourceDatabase connection;
  source::SourceQuery dataSet{"work", connection};
};

// `file`: CaseSource's file by default.
inline std::string MissingTable(const std::string& table, const std::string& file = "s.mdb") {
  return "Tabulka " + table + " v databázi " + file + " chybí. Otevřete databázi, ve které tato tabulka je.";
}

inline std::string MissingColumn(const std::string& column, const std::string& table) {
  return "Sloupec " + column + " v tabulce " + table + " chybí. Otevřete databázi, ve které tento sloupec je.";
}

}  // namespace dravelo::sourcetest

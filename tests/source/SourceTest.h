#pragma once
// A connected source for a test: a fixture file, the connection and the window's two data sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SourceFixture.h"
#include "source/AdoData.h"

namespace dravelo::sourcetest {

class SourceTest : public ::testing::Test {
 protected:
  void Connect(const SourceTables& tables, testsupport::WriterOptions options = {}) {
    tables.Write(path, options);
    connection.Open(path);
  }

  // Opens the query; returns the error text, or "" when it opened.
  static std::string OpenError(source::TADODataSet& dataSet, source::Query query, const std::string& parameter = {}) {
    dataSet.Close();
    dataSet.SetQuery(query, parameter);
    try {
      dataSet.Open();
    } catch (const source::EDatabaseError& e) {
      EXPECT_FALSE(dataSet.Active());
      return e.what();
    }
    return "";
  }

  // The text form of one column in every row, from the first.
  static std::vector<std::string> ColumnTexts(source::TADODataSet& dataSet, const std::string& column) {
    std::vector<std::string> texts;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) texts.push_back(dataSet.FieldByName(column).AsString());
    return texts;
  }

  TempFolder folder;
  std::string path = folder.File("zdroj.mdb");
  source::TADOConnection connection;
  source::TADODataSet grid{"ADODataSet1", connection};
  source::TADODataSet work{"ADODataSet_Funkce", connection};
};

// A source of its own for one case of a table-driven test: its own file, connection and data set.
struct CaseSource {
  explicit CaseSource(const SourceTables& tables) {
    tables.Write(folder.File("s.mdb"));
    connection.Open(folder.File("s.mdb"));
  }

  TempFolder folder;
  source::TADOConnection connection;
  source::TADODataSet dataSet{"ADODataSet_Funkce", connection};
};

inline std::string MissingTable(const std::string& table) {
  return "The Microsoft Jet database engine cannot find the input table or query '" + table +
         "'.  Make sure it exists and that its name is spelled correctly.";
}

inline std::string MissingColumn(const std::string& column, const std::string& table) {
  return "The Microsoft Jet database engine cannot find the field '" + column + "' in the table '" + table + "'.";
}

}  // namespace dravelo::sourcetest

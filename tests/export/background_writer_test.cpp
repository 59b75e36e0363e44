// The export's background writer: batches arrive whole and in order, a failure stops its batch
// at the failing row and comes back through Wait, and nothing handed over is lost on the way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TargetReader.h"
#include "export/BackgroundWriter.h"
#include "sqlite/SqliteDatabase.h"

namespace dravelo::exporttest {
namespace {

using exporter::BackgroundWriter;

const std::string kInsertA = "INSERT INTO t (k, v) VALUES(?, ?);";
const std::string kInsertB = "INSERT INTO t (k, v) VALUES(?, 'b' || ?);";

class BackgroundWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target = std::make_unique<SqliteDatabase>(file);
    target->execute("CREATE TABLE t (n INTEGER PRIMARY KEY, k INTEGER UNIQUE, v)");
    target->execute("PRAGMA synchronous = OFF");  // a disk sync per row would only slow the tests
  }
  // Adds a row of `k`, and `v` as a quoted text, to the batch being filled.
  static void add(BackgroundWriter& writer, const std::string& text, int k, const std::string& v) {
    std::vector<std::string>& literals = writer.newRow(text);
    literals = {std::to_string(k), "'" + v + "'"};
    writer.keepRow();
  }
  std::vector<Row> Rows() {
    target.reset();
    return ReadRows(file, "SELECT k, v FROM t ORDER BY n");
  }

  TempFolder folder;
  std::string file = folder.File("cil.sqlite");
  std::unique_ptr<SqliteDatabase> target;
};

TEST_F(BackgroundWriterTest, BatchesArriveInOrderWithTheirOwnStatements) {
  std::vector<Row> expected;
  {
    BackgroundWriter writer(*target);
    int k = 0;
    for (int batch = 0; batch < 300; ++batch) {
      // Some batches empty, rows reused from earlier batches with fewer or more literals' text;
      // runs of rows of one statement long enough to be written several at a time.
      for (int row = 0; row < batch % 7 * 11; ++row, ++k) {
        const bool b = k / 40 % 3 == 0;
        add(writer, b ? kInsertB : kInsertA, k, std::string(static_cast<std::size_t>(k % 40), 'x'));
        expected.push_back({"integer:" + std::to_string(k), std::string("text:") + (b ? "b" : "") +
                                                                std::string(static_cast<std::size_t>(k % 40), 'x')});
      }
      // A row left without keepRow is not written.
      writer.newRow(kInsertA) = {"-1", "'never'"};
      writer.submit();
      writer.wait();
    }
  }
  EXPECT_EQ(Rows(), expected);
}

// Each literal is classified as the batch is filled and bound by the writer: what arrives is
// what ExecuteLiterals makes of the same literals, for every kind of literal.
TEST_F(BackgroundWriterTest, LiteralsOfEveryKindArriveAsExecuteLiteralsWritesThem) {
  const std::vector<std::vector<std::string>> rows = {
      {"1", "NULL"},
      {"2", "''"},
      {"3", "'O''Neil'"},
      {"4", "''''"},
      {"5", "'a''b''''c'"},
      {"6", "'1.5'"},
      {"7", "-42"},
      {"8", "-9223372036854775808"},
      {"9", "99999999999999999999"},
      {"10", "'x'||'y'"},
      {"11", "2.5"},
      {"12", "'with\nline'"},
  };
  const std::string reference = folder.File("reference.sqlite");
  {
    SqliteDatabase plain(reference);
    plain.execute("CREATE TABLE t (n INTEGER PRIMARY KEY, k INTEGER UNIQUE, v)");
    for (const auto& row : rows) plain.executeLiterals(kInsertA, row);
  }
  {
    BackgroundWriter writer(*target);
    for (const auto& row : rows) {
      writer.newRow(kInsertA) = row;
      writer.keepRow();
    }
    writer.submit();
    writer.wait();
  }
  const std::string sql = "SELECT k, v, typeof(v) FROM t ORDER BY n";
  const auto expected = ReadRows(reference, sql);
  ASSERT_EQ(expected.size(), rows.size());
  target.reset();
  EXPECT_EQ(ReadRows(file, sql), expected);
}

TEST_F(BackgroundWriterTest, FailureStopsTheBatchAtTheFailingRowAndComesBackThroughWait) {
  // In a transaction and without one; the failing row among a few rows, and among enough rows
  // of one statement to be written several at a time.
  for (const bool inTransaction : {false, true}) {
    for (const int before : {2, 40}) {
      file = folder.File("cil-" + std::to_string(inTransaction) + "-" + std::to_string(before) + ".sqlite");
      SetUp();
      if (inTransaction) target->execute("BEGIN");
      std::vector<Row> expected;
      {
        BackgroundWriter writer(*target);
        for (int k = 1; k <= before; ++k) {
          add(writer, kInsertA, k, "a");
          expected.push_back({"integer:" + std::to_string(k), "text:a"});
        }
        add(writer, kInsertA, 1, "again");  // k is unique
        for (int k = 100; k < 140; ++k) add(writer, kInsertA, k, "after");
        writer.submit();
        try {
          writer.wait();
          ADD_FAILURE() << "Wait did not fail";
        } catch (const SqliteError& e) {
          EXPECT_NE(std::string(e.what()).find("VALUES(1, 'again');"), std::string::npos) << e.what();
        }
        EXPECT_EQ(writer.writtenRows(), static_cast<std::size_t>(before));
        // The failure is reported once; the next batch is written as usual.
        add(writer, kInsertA, 1000, "d");
        expected.push_back({"integer:1000", "text:d"});
        writer.submit();
        writer.wait();
        writer.wait();
      }
      if (inTransaction) target->execute("COMMIT");
      EXPECT_EQ(Rows(), expected) << inTransaction << " " << before;
    }
  }
}

TEST_F(BackgroundWriterTest, TheBatchInHandIsWrittenBeforeTheWriterGoes) {
  {
    BackgroundWriter writer(*target);
    for (int k = 0; k < 500; ++k) add(writer, kInsertA, k, "v");
    writer.submit();
  }
  EXPECT_EQ(Rows().size(), 500u);
}

}  // namespace
}  // namespace dravelo::exporttest

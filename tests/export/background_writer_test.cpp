// The export's background writer: batches arrive whole and in order, a failure stops its batch
// at the failing row and comes back through Wait, and nothing handed over is lost on the way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LiteralStatements.h"
#include "TargetReader.h"
#include "export/BackgroundWriter.h"
#include "sqlite/SqliteDatabase.h"

namespace dravelo::exporttest {
namespace {

using exporter::BackgroundWriter;

const std::string kInsertA = "INSERT INTO t (k, v) VALUES(?, ?);";
const std::string kInsertB = "INSERT INTO t (k, v) VALUES(?, 'b' || ?);";
// x: a column of numeric affinity, as every column is that takes sqlNumber's number texts.
const std::string kCreate = "CREATE TABLE t (n INTEGER PRIMARY KEY, k INTEGER UNIQUE, v, x INTEGER)";

class BackgroundWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target = std::make_unique<SqliteDatabase>(file);
    target->execute(kCreate);
    target->execute("PRAGMA synchronous = OFF");  // a disk sync per row would only slow the tests
  }
  // Adds a row of `k`, and `v` as a text, to the batch being filled.
  static void add(BackgroundWriter& writer, const std::string& text, int k, const std::string& v) {
    exporter::RowBatch& row = writer.newRow(text);
    row.integer(k);
    row.text(v);
    writer.keepRow();
  }
  std::vector<Row> Rows() {
    target.reset();
    return ReadRows(file, "SELECT k, v FROM t ORDER BY n");
  }

  TempFolder folder;
  std::string file = folder.file("cil.sqlite");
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
      exporter::RowBatch& unkept = writer.newRow(kInsertA);
      unkept.integer(-1);
      unkept.text("never");
      writer.submit();
      writer.wait();
    }
  }
  EXPECT_EQ(Rows(), expected);
}

// What arrives for each kind of value is what SQLite stores for the literal that a failure
// message shows for it.
TEST_F(BackgroundWriterTest, ValuesOfEveryKindArriveAsTheirLiteralsStoreThem) {
  const std::string insert = "INSERT INTO t (k, v, x) VALUES(?, ?, ?);";
  enum class Kind { Null, Integer, Text, NumberText };
  struct Case {
    Kind kind;
    std::string value;    // the text, digits or integer
    std::string literal;  // as sqlText, sqlNumber write it
  };
  const std::vector<Case> cases = {
      {Kind::Null, "", "NULL"},
      {Kind::Text, "", "''"},
      {Kind::Text, "O'Neil", "'O''Neil'"},
      {Kind::Text, "'", "''''"},
      {Kind::Text, "a'b''c", "'a''b''''c'"},
      {Kind::Text, "1.5", "'1.5'"},
      {Kind::Text, std::string("a\0b", 3), std::string("'a\0b'", 5)},
      {Kind::Text, "with\nline", "'with\nline'"},
      {Kind::Integer, "-42", "-42"},
      {Kind::Integer, "-9223372036854775808", "-9223372036854775808"},
      {Kind::NumberText, "-9223372036854775808", "-9223372036854775808"},
      {Kind::NumberText, "9223372036854775807", "9223372036854775807"},
      {Kind::NumberText, "9223372036854775808", "9223372036854775808"},
      {Kind::NumberText, "-9223372036854775809", "-9223372036854775809"},
      {Kind::NumberText, "99999999999999999999", "99999999999999999999"},
      {Kind::NumberText, "000000000000000000000042", "000000000000000000000042"},
      {Kind::NumberText, "-0", "-0"},
      {Kind::NumberText, "007", "007"},
  };
  const std::string reference = folder.file("reference.sqlite");
  {
    SqliteDatabase plain(reference);
    plain.execute(kCreate);
    int k = 0;
    for (const Case& c : cases) {
      // Each value once into the column without affinity, once into the numeric one.
      testsupport::executeLiterals(plain, insert, std::vector<std::string>{std::to_string(k++), c.literal, "NULL"});
      testsupport::executeLiterals(plain, insert, std::vector<std::string>{std::to_string(k++), "NULL", c.literal});
    }
  }
  {
    BackgroundWriter writer(*target);
    int k = 0;
    for (const Case& c : cases) {
      for (const bool numeric : {false, true}) {
        exporter::RowBatch& row = writer.newRow(insert);
        row.integer(k++);
        if (numeric) row.null();
        switch (c.kind) {
          case Kind::Null:
            row.null();
            break;
          case Kind::Integer:
            row.integer(std::stoll(c.value));
            break;
          case Kind::Text:
            row.text(c.value);
            break;
          case Kind::NumberText:
            row.numberText(c.value);
            break;
        }
        if (!numeric) row.null();
        writer.keepRow();
      }
    }
    writer.submit();
    writer.wait();
  }
  const std::string sql = "SELECT k, quote(v), typeof(v), quote(x), typeof(x) FROM t ORDER BY n";
  const auto expected = ReadRows(reference, sql);
  ASSERT_EQ(expected.size(), 2 * cases.size());
  target.reset();
  EXPECT_EQ(ReadRows(file, sql), expected);
}

TEST_F(BackgroundWriterTest, FailureStopsTheBatchAtTheFailingRowAndComesBackThroughWait) {
  // In a transaction and without one; the failing row among a few rows, and among enough rows
  // of one statement to be written several at a time.
  for (const bool inTransaction : {false, true}) {
    for (const int before : {2, 40}) {
      file = folder.file("cil-" + std::to_string(inTransaction) + "-" + std::to_string(before) + ".sqlite");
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

// Hand-overs of tiny batches, one after another: each side sleeps on the other, so a wake-up lost
// between a side's look at the state and its sleep would hang the test here.
TEST_F(BackgroundWriterTest, AMillionHandOversLoseNoWakeUp) {
  constexpr int kHandOvers = 1'000'000;
  std::size_t rows = 0;
  {
    BackgroundWriter writer(*target);
    for (int i = 0; i < kHandOvers; ++i) {
      if (i % 4096 == 0) {
        add(writer, kInsertA, i, "v");
        ++rows;
      }
      writer.submit();
      writer.wait();
      ASSERT_EQ(writer.writtenRows(), i % 4096 == 0 ? 1u : 0u);
    }
  }
  EXPECT_EQ(Rows().size(), rows);
}

}  // namespace
}  // namespace dravelo::exporttest

// Statement: prepared once, bound by type, stepped and reset again and again; a failed step leaves
// it usable and the connection describes the failure with the statement the caller shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "StoredRows.h"
#include "TestTempFolder.h"
#include "sqlite/SqliteDatabase.h"
#include "sqlite/Statement.h"

namespace dravelo {
namespace {

using testsupport::TempFolder;

// Keeps only each value's text, so whole results compare as nested string lists; a query that must
// tell NULL from empty text has to select typeof() too.
std::vector<std::vector<std::string>> textsOf(const std::string& file, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : testsupport::readStoredRows(file, sql)) {
    rows.emplace_back();
    for (const testsupport::StoredValue& v : row) rows.back().push_back(v.text);
  }
  return rows;
}

TEST(Statement, ValuesArriveWithTheirTypesRowAfterRow) {
  TempFolder folder;
  const std::string file = folder.file("typy.sqlite");
  {
    // The inner block ends the statement first and then the connection, before the file is read
    // back by its path.
    SqliteDatabase db(file);
    db.execute("CREATE TABLE t (n INTEGER PRIMARY KEY, v)");
    Statement insert(db, "INSERT INTO t (v) VALUES (?)");
    ASSERT_TRUE(insert.valid());
    EXPECT_EQ(insert.parameterCount(), 1);
    // The length is given because a std::string made from the bare literal would stop at the NUL
    // and hold only "a".
    const std::string withNul("a\0b", 3);
    // Each row binds again; nothing is left of the row before.
    EXPECT_TRUE(insert.bindInteger(1, std::numeric_limits<std::int64_t>::min()) && insert.step());
    // The sign of the zero does not show in the readback: quote() gives "0.0".
    EXPECT_TRUE(insert.bindDouble(1, -0.0) && insert.step());
    EXPECT_TRUE(insert.bindDouble(1, 0.1) && insert.step());
    EXPECT_TRUE(insert.bindText(1, withNul) && insert.step());
    EXPECT_TRUE(insert.bindText(1, "") && insert.step());
    EXPECT_TRUE(insert.bindNull(1) && insert.step());
  }
  // The three columns cover for each other: quote() stops at the NUL and shows 'a', while hex()
  // shows all three bytes, 610062. Empty text and NULL both give an empty hex(), so typeof()
  // separates them. For a number hex() shows its text, 0.1 as 30 2E 31. The ascending key n keeps
  // the rows in insertion order.
  EXPECT_EQ(textsOf(file, "SELECT typeof(v), quote(v), hex(v) FROM t ORDER BY n"),
            (std::vector<std::vector<std::string>>{
                {"integer", "-9223372036854775808", "2D39323233333732303336383534373735383038"},
                {"real", "0.0", "302E30"},
                {"real", "0.1", "302E31"},
                {"text", "'a'", "610062"},
                {"text", "''", ""},
                {"null", "NULL", ""}}));
}

TEST(Statement, FailedStepIsDescribedWithTheShownTextAndLeavesItUsable) {
  TempFolder folder;
  SqliteDatabase db(folder.file("selhani.sqlite"));
  db.execute("CREATE TABLE t (k TEXT UNIQUE)");
  Statement insert(db, "INSERT INTO t VALUES (?)");
  ASSERT_TRUE(insert.bindText(1, "a") && insert.step());
  ASSERT_TRUE(insert.bindText(1, "a"));
  EXPECT_FALSE(insert.step());
  // Taken before the next step, because SQLite keeps only the latest call's error on a connection.
  // The text passed in, with 'a' in place of the parameter, is what the message quotes.
  const SqliteError failure = db.stepFailure("INSERT INTO t VALUES ('a')");
  EXPECT_STREQ(failure.what(),
               "Error executing SQL statement.\r\nError [19]: Abort due to contraint violation.\r\n\"INSERT INTO t "
               "VALUES ('a')\": UNIQUE constraint failed: t.k");
  // The primary code SQLITE_CONSTRAINT, not the extended one for UNIQUE, which is 2067 (19 + 8 *
  // 256).
  EXPECT_EQ(failure.code(), 19);
  // Binding again straight after the failure is enough; the caller makes no reset call of its own.
  EXPECT_TRUE(insert.bindText(1, "b") && insert.step());
}

TEST(Statement, TextThatCannotBePreparedIsNotValid) {
  TempFolder folder;
  SqliteDatabase db(folder.file("neplatny.sqlite"));
  // A missing table and a syntax error fail to prepare; SQLite reports no error for empty text but
  // yields no statement, so that case needs its own check.
  for (const char* sql : {"INSERT INTO chybi VALUES (?)", "NESMYSL", ""}) {
    const Statement statement(db, sql);
    EXPECT_FALSE(statement.valid()) << sql;
    EXPECT_EQ(statement.parameterCount(), 0) << sql;
  }
}

TEST(Statement, RepeatedRowsTakeOnlyTheOneRowInsertForm) {
  struct Case {
    const char* rowTemplate;
    std::size_t rows;
    const char* expected;
  };
  const Case cases[] = {
      {"INSERT INTO t VALUES(?, 'x');", 3, "INSERT INTO t VALUES(?, 'x'),(?, 'x'),(?, 'x');"},
      {"INSERT INTO t (a) VALUES(?) ; ", 2, "INSERT INTO t (a) VALUES(?),(?);"},
      {"INSERT INTO t VALUES(?); SELECT 1", 2, ""},
      {"SELECT ?", 2, ""},
  };
  // An empty result means the template cannot be repeated, as with a second statement after the
  // insert or no insert at all.
  for (const Case& c : cases) EXPECT_EQ(repeatedRows(c.rowTemplate, c.rows), c.expected) << c.rowTemplate;
}

// Beyond the 64-bit range a plain integer literal is a REAL, by SQLite's own conversion.
TEST(Statement, RealOfANumberIsWhatSqliteMakesOfItsLiteral) {
  TempFolder folder;
  SqliteDatabase db(folder.file("cisla.sqlite"));
  db.execute("CREATE TABLE r (n INTEGER PRIMARY KEY, v)");
  // The first and third lie just outside the 64-bit range, at 2^63 and -2^63 - 1; the last is 2^64
  // + 1.
  for (const char* number : {"9223372036854775808", "99999999999999999999", "-9223372036854775809",
                             "123456789012345678901234567890", "18446744073709551617"}) {
    // Leaves only this number's two rows for the count below.
    db.execute("DELETE FROM r");
    Statement insert(db, "INSERT INTO r (v) VALUES (?)");
    ASSERT_TRUE(insert.bindDouble(1, db.realOf(number)) && insert.step());
    db.execute(std::string("INSERT INTO r (v) VALUES (") + number + ")");
    // Equal values collapse to one distinct text, giving "1real"; if realOf differed from the
    // literal's value in quote(), the count would be 2.
    EXPECT_EQ(db.queryText("SELECT count(DISTINCT quote(v)) || typeof(v) FROM r"), "1real") << number;
  }
}

}  // namespace
}  // namespace dravelo

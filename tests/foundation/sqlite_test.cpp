/*
 * Exercises SqliteDatabase on real files: opening, running a statement, transactions, waiting for
 * a lock, closing, and the text and code carried by SqliteError. What reached the file is read
 * back through readStoredRows, apart from the connection under test. failureOf and codeOf turn an
 * expected exception into a value that can be compared exactly. Two tests also compare the memory
 * held by the SQLite library before and after, which works because the fixture has made the
 * library set itself up first.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "LiteralStatements.h"
#include "StoredRows.h"
#include "TestTempFolder.h"
#include "sqlite/SqliteDatabase.h"

namespace dravelo {
namespace {

using testsupport::readStoredRows;
using testsupport::StoredValue;
using testsupport::TempFolder;

// The message of the SqliteError that `action` raises; fails the test when none is raised.
template <typename Action>
std::string failureOf(Action action) {
  // Other exception types are not caught here; they leave the helper and Google Test reports them
  // as a failure of the test.
  try {
    action();
  } catch (const SqliteError& e) {
    return e.what();
  }
  // Reached when the action returns normally. ADD_FAILURE does not stop the test, so the caller
  // still receives an empty string and goes on.
  ADD_FAILURE() << "no ESQLiteException";
  return {};
}

// The result code of the SqliteError that `action` raises; -1 when none is raised.
template <typename Action>
int codeOf(Action action) {
  try {
    action();
  } catch (const SqliteError& e) {
    return e.code();
  }
  ADD_FAILURE() << "no ESQLiteException";
  // SQLite's result codes are not negative, so this value cannot match an expected code by chance.
  return -1;
}

// The count is in units, not bytes: ten times "ř" is 20 bytes. Reserving first avoids repeated
// copying for the megabyte texts below.
std::string repeat(const std::string& unit, std::size_t count) {
  std::string out;
  out.reserve(unit.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// Memory held by the library: an unclosed connection or unfinalised statement keeps some.
std::int64_t libraryMemory() { return sqlite3_memory_used(); }

class SQLiteWrapTest : public testing::Test {
 protected:
  void SetUp() override {
    // Let the library set up its process-wide state before memory is compared.
    SqliteDatabase warmUp(m_folder.file("warmup.sqlite"));
    // SQLite puts off much of its work until the first statement, so opening alone would not warm
    // it up. The connection closes at the end of SetUp and does not count in later measurements.
    warmUp.execute("CREATE TABLE w (x)");
  }
  TempFolder m_folder;
};

TEST_F(SQLiteWrapTest, MissingFolderNamesThePathAndLeavesNoConnection) {
  const std::string path = m_folder.file("no-such-folder/target.sqlite");
  const std::int64_t before = libraryMemory();
  // When a constructor throws, the destructor does not run, and sqlite3_open normally hands out a
  // handle even when it fails. The constructor therefore has to close that handle itself;
  // otherwise the memory check below would find it.
  const std::string message = failureOf([&] { SqliteDatabase db(path); });
  EXPECT_EQ(message, "Failed to open database \"" + path + "\" : unable to open database file");
  EXPECT_EQ(libraryMemory(), before);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SQLiteWrapTest, CzechFileNameReachesTheLibraryAsGiven) {
  const std::string name = "Spotřebiče Žluťoučký kůň.sqlite";
  {
    SqliteDatabase db(m_folder.file(name));
    db.execute("CREATE TABLE t (x)");
  }
  // u8path reads the name as UTF-8, so the file is looked up under its real name even where the
  // narrow encoding of the platform differs.
  EXPECT_TRUE(std::filesystem::exists(m_folder.path() / std::filesystem::u8path(name)));

  // Fails on purpose through a missing folder, to show that the accented path also comes through
  // the message unchanged.
  const std::string missing = m_folder.file("Složka/" + name);
  EXPECT_EQ(failureOf([&] { SqliteDatabase db(missing); }),
            "Failed to open database \"" + missing + "\" : unable to open database file");
}

TEST_F(SQLiteWrapTest, FailureMessagesAreComposedExactly) {
  struct Case {
    const char* sql;
    std::string expected;
  };
  // The first line of the message tells the stage. Text without any statement prepares
  // successfully to nothing, hence code 0 and an unknown description; a syntax error or a missing
  // table is reported as "Error executing SQL." with the library's own description after the
  // quoted text.
  const Case cases[] = {
      {"", "Could not prepare SQL statement.\r\nError [0]: Successful result.\r\n\"\": Unknown error description"},
      {"  -- only a comment",
       "Could not prepare SQL statement.\r\nError [0]: Successful result.\r\n"
       "\"  -- only a comment\": Unknown error description"},
      {"SELEC 1",
       "Error executing SQL.\r\nError [1]: SQL error or missing database.\r\n"
       "\"SELEC 1\": near \"SELEC\": syntax error"},
      // Percent signs and double quotes in the SQL text come through untouched.
      {"SELECT %s%d \"x\" FROM nowhere",
       "Error executing SQL.\r\nError [1]: SQL error or missing database.\r\n"
       "\"SELECT %s%d \"x\" FROM nowhere\": near \"%\": syntax error"},
      {"INSERT INTO missing VALUES (1)",
       "Error executing SQL.\r\nError [1]: SQL error or missing database.\r\n"
       "\"INSERT INTO missing VALUES (1)\": no such table: missing"},
  };
  for (const Case& c : cases) {
    // A fresh connection each time, so the library's code starts at 0.
    SqliteDatabase db(m_folder.file("messages.sqlite"));
    EXPECT_EQ(failureOf([&] { db.execute(c.sql); }), c.expected) << c.sql;
  }
}

TEST_F(SQLiteWrapTest, ConstraintViolationLeavesTheConnectionUsable) {
  const std::string file = m_folder.file("unique.sqlite");
  SqliteDatabase db(file);
  db.execute("CREATE TABLE t (k TEXT UNIQUE)");
  db.execute("INSERT INTO t VALUES ('a')");
  const std::string insert = "INSERT INTO t VALUES ('a')";
  // This statement prepares well and fails while running, so the message starts with "Error
  // executing SQL statement.", unlike the failures in the test above.
  EXPECT_EQ(failureOf([&] { db.execute(insert); }),
            "Error executing SQL statement.\r\nError [19]: Abort due to contraint violation.\r\n\"" + insert +
                "\": UNIQUE constraint failed: t.k");
  db.execute("INSERT INTO t VALUES ('b')");
  // Read through another connection while db is still open; outside a transaction each successful
  // insert is committed at once.
  const auto rows = readStoredRows(file, "SELECT k FROM t ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].text, "a");
  EXPECT_EQ(rows[1][0].text, "b");
}

// What follows the first statement is neither run nor checked, so text that is no SQL at all
// causes no error there.
TEST_F(SQLiteWrapTest, OnlyTheFirstStatementRuns) {
  const std::string file = m_folder.file("first.sqlite");
  SqliteDatabase db(file);
  db.execute("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
  db.execute("INSERT INTO t VALUES (2); this is not SQL at all (");
  db.execute("INSERT INTO t VALUES (3);DROP TABLE t");
  const auto rows = readStoredRows(file, "SELECT x FROM t ORDER BY rowid");
  // Row 1 is missing because its insert came second in the text, and the table still exists
  // because the DROP did too.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].text, "2");
  EXPECT_EQ(rows[1][0].text, "3");
}

TEST_F(SQLiteWrapTest, SelectRunsWithoutReadingRows) {
  SqliteDatabase db(m_folder.file("select.sqlite"));
  db.execute("CREATE TABLE t (x)");
  db.execute("INSERT INTO t VALUES (1)");
  db.execute("INSERT INTO t VALUES (2)");
  // Stepping a SELECT ends with a row here and with none in the next line; both count as success.
  EXPECT_NO_THROW(db.execute("SELECT * FROM t"));
  EXPECT_NO_THROW(db.execute("SELECT * FROM t WHERE 0"));
  // Only the first row is made: the second, which fails to evaluate, is never asked for.
  const std::string failsOnTheSecondRow = "SELECT json(CASE x WHEN 1 THEN '1' ELSE '{' END) FROM t";
  EXPECT_NO_THROW(db.execute(failsOnTheSecondRow));
  EXPECT_THROW(db.execute(failsOnTheSecondRow + " ORDER BY rowid DESC"), SqliteError);  // that row first
}

TEST_F(SQLiteWrapTest, TransactionSpansSeveralStatements) {
  const std::string file = m_folder.file("transaction.sqlite");
  SqliteDatabase db(file);
  db.execute("CREATE TABLE t (x)");
  db.execute("BEGIN");
  db.execute("INSERT INTO t VALUES (1)");
  // The missing table is noticed while the statement is prepared, so the open transaction is
  // untouched. Rows 1 and 3 are then committed together.
  EXPECT_THROW(db.execute("INSERT INTO nowhere VALUES (2)"), SqliteError);
  db.execute("INSERT INTO t VALUES (3)");
  db.execute("COMMIT");
  EXPECT_EQ(readStoredRows(file, "SELECT x FROM t").size(), 2u);
}

TEST_F(SQLiteWrapTest, DestroyingAfterAFailedStepClosesTheFile) {
  const std::string file = m_folder.file("close.sqlite");
  // Taken before the connection exists, so the connection and all its statements have to be gone
  // for the later comparison to hold.
  const std::int64_t before = libraryMemory();
  {
    auto db = std::make_unique<SqliteDatabase>(file);
    db->execute("CREATE TABLE t (k UNIQUE)");
    db->execute("INSERT INTO t VALUES (1)");
    // Fails while stepping, when a prepared statement already exists and has to be finalised on
    // the error path too; SELEC below fails earlier, in preparing.
    EXPECT_THROW(db->execute("INSERT INTO t VALUES (1)"), SqliteError);
    EXPECT_THROW(db->execute("SELEC"), SqliteError);
  }
  // A connection kept open by a leftover statement would still hold its memory.
  EXPECT_EQ(libraryMemory(), before);
  EXPECT_EQ(readStoredRows(file, "SELECT k FROM t").size(), 1u);
  // SQLite deletes its rollback journal when a transaction ends; one left here would mean an
  // unfinished write.
  EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
}

// Another program reading the target for a moment (a preview, the sqlite3 shell) holds a shared
// lock; writing waits for it instead of failing with "database is locked".
TEST_F(SQLiteWrapTest, BriefReaderDelaysTheWriteInsteadOfFailingIt) {
  struct Case {
    const char* name;
    std::vector<std::string> statements;
  };
  // A writer can prepare its changes beside a reader but needs the file to itself to commit. In
  // the first case the wait is thus met at COMMIT, in the second inside the INSERT, which commits
  // by itself.
  const Case cases[] = {
      {"transaction", {"BEGIN", "INSERT INTO t VALUES (2)", "INSERT INTO t VALUES (3)", "COMMIT"}},
      {"single statement", {"INSERT INTO t VALUES (2)"}},
  };
  for (const Case& c : cases) {
    // The offset of c in the array numbers the files, so each case has its own database.
    const std::string file = m_folder.file(std::string("busy-") + std::to_string(&c - cases) + ".sqlite");
    SqliteDatabase db(file);
    db.execute("CREATE TABLE t (x)");
    db.execute("INSERT INTO t VALUES (1)");

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
    // The read transaction keeps its shared lock until it ends.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM t;", nullptr, nullptr, nullptr), SQLITE_OK);
    // Written by the thread and read after the inner block. The jthread joins in its destructor at
    // the end of that block, so the read cannot overlap the write; -1 would show that the release
    // did not happen.
    int released = -1;
    {
      // The release has to come from another thread, because this one is blocked inside execute
      // while it waits for the lock.
      std::jthread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        released = sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
      });
      for (const std::string& sql : c.statements) EXPECT_NO_THROW(db.execute(sql)) << c.name << ": " << sql;
    }
    EXPECT_EQ(released, SQLITE_OK) << c.name;
    sqlite3_close(reader);
    // One row was there before; the single statement adds one, the transaction two.
    EXPECT_EQ(readStoredRows(file, "SELECT x FROM t").size(), c.statements.size() == 1 ? 2u : 3u) << c.name;
  }
}

// A message quotes the statement's first 2000 characters and marks a cut with "…"; a row with a
// large memo would otherwise put megabytes into the error box.
TEST_F(SQLiteWrapTest, LongStatementIsQuotedInPart) {
  struct Case {
    const char* name;
    std::string unit;  // repeated between "SELECT '" (8 characters) and "' FROM nowhere" (14)
    std::size_t count;
    std::string quoted;  // what the message quotes
  };
  const std::string head = "SELECT '", tail = "' FROM nowhere";
  const std::string ellipsis = "\u2026";
  // The limit counts characters, not bytes. 8 + 1978 + 14 is exactly 2000 and is quoted whole;
  // with 1979 the last letter of "nowhere" gives way to the ellipsis. In the long cases 8
  // characters of head leave room for 1992 units, and each stray byte of malformed text counts as
  // one character.
  const Case cases[] = {
      {"short", "ř", 10, head + repeat("ř", 10) + tail},
      {"exactly 2000 characters", "ř", 1978, head + repeat("ř", 1978) + tail},
      {"2001 characters", "ř", 1979, head + repeat("ř", 1979) + "' FROM nowher" + ellipsis},
      {"ASCII, 1 MB", "x", 1 << 20, head + repeat("x", 1992) + ellipsis},
      {"two-byte letters, 1 MB", "ř", 1 << 19, head + repeat("ř", 1992) + ellipsis},
      {"three-byte characters", "€", 3000, head + repeat("€", 1992) + ellipsis},
      {"four-byte characters, 1 MB", "😀", 1 << 18, head + repeat("😀", 1992) + ellipsis},
      {"malformed bytes", "\xC5", 3000, head + repeat("\xC5", 1992) + ellipsis},
  };
  SqliteDatabase db(m_folder.file("long.sqlite"));
  for (const Case& c : cases) {
    // The statement is valid apart from the missing table, so the error text after the quotation
    // is the same in every case.
    const std::string message = failureOf([&] { db.execute(head + repeat(c.unit, c.count) + tail); });
    EXPECT_EQ(message, "Error executing SQL.\r\nError [1]: SQL error or missing database.\r\n\"" + c.quoted +
                           "\": no such table: nowhere")
        << c.name;
    // The largest quotation is 1992 characters of four bytes, 7968 bytes; head, ellipsis and error
    // text add little to that.
    EXPECT_LT(message.size(), 10000u) << c.name;
  }
}

TEST_F(SQLiteWrapTest, FailedRowWithAMegabyteMemoIsQuotedInPart) {
  const std::string file = m_folder.file("memo.sqlite");
  SqliteDatabase db(file);
  db.execute("CREATE TABLE t (k TEXT UNIQUE, memo TEXT)");
  // One unit is 11 bytes, as "á" takes two, so 131072 of them make about 1.4 MB.
  const std::string memo = "'" + repeat("Poznámka\r\n", 1 << 17) + "'";
  const std::string insert = "INSERT INTO t VALUES (?, ?)";
  // The first insert succeeds; the second repeats the key 'a' and breaks the UNIQUE rule.
  testsupport::executeLiterals(db, insert, {"'a'", memo});
  const std::string message = failureOf([&] { testsupport::executeLiterals(db, insert, {"'a'", memo}); });
  // The message shows the values in place of the question marks, so the user sees which row
  // failed.
  const std::string start =
      "Error executing SQL statement.\r\nError [19]: Abort due to contraint violation.\r\n"
      "\"INSERT INTO t VALUES ('a', 'Poznámka\r\n";
  const std::string end = "\u2026\": UNIQUE constraint failed: t.k";
  // rfind with position 0 looks at the very beginning alone, which makes this a test for a prefix.
  EXPECT_EQ(message.rfind(start, 0), 0u) << message.substr(0, 200);
  // Has to stop the test here: with a shorter message the unsigned subtraction below would wrap
  // round and substr would throw.
  ASSERT_GE(message.size(), end.size());
  EXPECT_EQ(message.substr(message.size() - end.size()), end);
  EXPECT_LT(message.size(), 10000u);
  EXPECT_EQ(readStoredRows(file, "SELECT k FROM t").size(), 1u);
}

// The primary result code travels with the exception, whichever way the statement went.
TEST_F(SQLiteWrapTest, FailureCarriesThePrimaryResultCode) {
  struct Case {
    const char* name;
    std::function<void(SqliteDatabase&)> action;
    int code;
  };
  // The cases reach the same codes by different ways: plain SQL, values passed through
  // executeLiterals, and an expression in place of a literal. zeroblob(2000000000) exceeds
  // SQLite's default limit of 1,000,000,000 bytes for one value.
  const Case cases[] = {
      {"syntax error", [](SqliteDatabase& db) { db.execute("SELEC 1"); }, SQLITE_ERROR},
      {"missing table", [](SqliteDatabase& db) { db.execute("INSERT INTO missing VALUES (1)"); }, SQLITE_ERROR},
      {"no statement", [](SqliteDatabase& db) { db.execute("-- nothing"); }, 0},
      {"unique", [](SqliteDatabase& db) { db.execute("INSERT INTO t (k) VALUES ('a')"); }, SQLITE_CONSTRAINT},
      {"bound unique",
       [](SqliteDatabase& db) { testsupport::executeLiterals(db, "INSERT INTO t (k) VALUES (?)", {"'a'"}); },
       SQLITE_CONSTRAINT},
      {"bound not null",
       [](SqliteDatabase& db) {
         testsupport::executeLiterals(db, "INSERT INTO t VALUES (?, ?)", {"'b'", "NULL"});
       },
       SQLITE_CONSTRAINT},
      {"plain route of a template",
       [](SqliteDatabase& db) { testsupport::executeLiterals(db, "INSERT INTO t (k) VALUES (?)", {"'a' || ''"}); },
       SQLITE_CONSTRAINT},
      {"mismatch", [](SqliteDatabase& db) { db.execute("INSERT INTO t (rowid, k) VALUES ('x', 'c')"); },
       SQLITE_MISMATCH},
      {"too big", [](SqliteDatabase& db) { db.execute("SELECT zeroblob(2000000000)"); }, SQLITE_TOOBIG},
  };
  for (const Case& c : cases) {
    // A file for each case, because every one creates table t afresh.
    SqliteDatabase db(m_folder.file(std::string("code-") + std::to_string(&c - cases) + ".sqlite"));
    // The default lets an insert name k alone, while an explicit NULL for n still breaks the NOT
    // NULL rule.
    db.execute("CREATE TABLE t (k TEXT UNIQUE, n NOT NULL DEFAULT 0)");
    db.execute("INSERT INTO t (k) VALUES ('a')");
    // SQLite has finer, extended codes, such as 2067 for a UNIQUE violation; the exception has to
    // carry the primary 19.
    EXPECT_EQ(codeOf([&] { c.action(db); }), c.code) << c.name;
  }

  const std::string notADatabase = m_folder.file("not-a-database.sqlite");
  // The temporary stream is destroyed at the end of this statement, so the bytes are in the file
  // before it is opened below.
  std::ofstream(notADatabase, std::ios::binary) << std::string(4096, 'x');
  // Opening succeeds, since SQLite reads the file header no earlier than the first statement; the
  // error therefore comes from execute.
  SqliteDatabase db(notADatabase);
  EXPECT_EQ(codeOf([&] { db.execute("CREATE TABLE t (x)"); }), SQLITE_NOTADB);
  // The constructor's failure carries a code as well.
  EXPECT_EQ(codeOf([&] { SqliteDatabase missing(m_folder.file("no-such-folder/x.sqlite")); }), SQLITE_CANTOPEN);
}

// These are the texts that follow "Error [n]:" in the messages above. The expected strings are
// compared character by character, so rewording one changes what users see and the message tests
// too.
TEST(ResultCodeText, GivesTheTextOfEveryCode) {
  struct Case {
    std::int32_t code;
    const char* text;
  };
  // Codes without a text of their own fall back to one that names the number, on both sides of the
  // gap between 26 and 100 and below zero. INT32_MIN shows that the sign is handled without
  // negating the value, which would overflow.
  const Case cases[] = {
      {0, "Successful result"},
      {1, "SQL error or missing database"},
      {2, "An internal logic error in SQLite"},
      {3, "Access permission denied"},
      {4, "Callback routine requested an abort"},
      {5, "The database file is locked"},
      {6, "A table in the database is locked"},
      {7, "A malloc() failed"},
      {8, "Attempt to write a readonly database"},
      {9, "Operation terminated by sqlite3_interrupt()"},
      {10, "Some kind of disk I/O error occurred"},
      {11, "The database disk image is malformed"},
      {12, "(Internal Only) Table or record not found"},
      {13, "Insertion failed because database is full"},
      {14, "Unable to open the database file"},
      {15, "Database lock protocol error"},
      {16, "Database is empty"},
      {17, "The database schema changed"},
      {18, "Too much data for one row of a table"},
      {19, "Abort due to contraint violation"},
      {20, "Data type mismatch"},
      {21, "Library used incorrectly"},
      {22, "Uses OS features not supported on host"},
      {23, "Authorization denied"},
      {24, "Auxiliary database format error"},
      {25, "2nd parameter to sqlite3_bind out of range"},
      {26, "File opened that is not a database file"},
      {100, "sqlite3_step() has another row ready"},
      {101, "sqlite3_step() has finished executing"},
      {27, "Unknown SQLite Error Code \"27\""},
      {99, "Unknown SQLite Error Code \"99\""},
      {102, "Unknown SQLite Error Code \"102\""},
      {-1, "Unknown SQLite Error Code \"-1\""},
      {INT32_MIN, "Unknown SQLite Error Code \"-2147483648\""},
  };
  for (const Case& c : cases) EXPECT_EQ(resultCodeText(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace dravelo

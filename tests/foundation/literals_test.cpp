/*
 * Checks how source values become SQL literals: text, whole numbers, decimals, booleans and dates,
 * each with its NULL case. Most tests compare the literal with the exact expected text; two also
 * run the literals through SqliteDatabase on a real file and read the stored values back with
 * readStoredRows. The decimal separator is a setting shared by the whole process, so the fixture
 * sets a comma before each of its tests and clears it afterwards. The last test works on that
 * setting itself and therefore stands outside the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "StoredRows.h"
#include "TestTempFolder.h"
#include "common/AccessDate.h"
#include "common/ConvertError.h"
#include "common/NumberFormat.h"
#include "export/SqlLiterals.h"
#include "export/TargetSchema.h"
#include "sqlite/SqliteDatabase.h"

namespace dravelo {
namespace {

// Without the fixed comma, the reading of "1,5" would depend on the locale of the machine running
// the tests. Passing "" in TearDown returns to the locale's separator, so a test may change the
// setting without affecting the next one.
class SqlLiteralsTest : public testing::Test {
 protected:
  void SetUp() override { setDecimalSeparator(","); }
  void TearDown() override { setDecimalSeparator(""); }
};

// Row type shared by the text, number and decimal tables. With isNull set the expected literal is
// NULL whatever the text holds.
struct TextCase {
  const char* text;
  bool isNull;
  const char* expected;
};

// A single quote is doubled and everything else stays as it is; semicolons, double quotes and
// comment marks are harmless inside the literal. An empty text gives '' and is kept apart from
// NULL.
TEST_F(SqlLiteralsTest, SqlText) {
  const TextCase cases[] = {
      {"", false, "''"},
      {"whatever", true, "NULL"},
      {"", true, "NULL"},
      {"O'Neil", false, "'O''Neil'"},
      {"''", false, "''''''"},
      {"Spotřebič", false, "'Spotřebič'"},
      {"a\"b; --", false, "'a\"b; --'"},
      {"𝄞 mimo BMP", false, "'𝄞 mimo BMP'"},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlText(c.text, c.isNull), c.expected) << c.text;
  // ř and č take two bytes each in UTF-8.
  EXPECT_EQ(sqlText("Spotřebič", false).size(), 2u + 11u);
}

// An optional minus followed by ASCII digits goes out bare. For other text the spaces are dropped,
// the separator becomes a point, quotes are doubled and the result is quoted, so " 12" gives '12'
// and a lone "-" gives '-'.
TEST_F(SqlLiteralsTest, SqlNumberWritesOnlyPlainIntegersBare) {
  const TextCase cases[] = {
      {"230", false, "230"},
      {"-5", false, "-5"},
      {"0", false, "0"},
      {"230", true, "NULL"},
      {"not a number", true, "NULL"},
      // Anything else is quoted as a decimal text, so it can never leave its literal.
      {"", false, "''"},
      {"-", false, "'-'"},
      {"+5", false, "'+5'"},
      {"1,5", false, "'1.5'"},
      {" 12", false, "'12'"},
      {"12a", false, "'12a'"},
      {"1); DROP TABLE spotrebice; --", false, "'1);DROPTABLEspotrebice;--'"},
      {"1'2", false, "'1''2'"},
      {"\xD9\xA3", false, "'\xD9\xA3'"},  // an Arabic-Indic digit is not a plain digit
  };
  for (const auto& c : cases) EXPECT_EQ(sqlNumber(c.text, c.isNull), c.expected) << c.text;
}

// The literal is quoted even when it is a proper number, and the text is not checked: "1,2,3"
// simply becomes '1.2.3'. Checking is left to sqlNonZero, tested below.
TEST_F(SqlLiteralsTest, SqlDecimal) {
  const TextCase cases[] = {
      {"0,5", false, "'0.5'"},
      {"1 234,5", false, "'1234.5'"},
      {"1,5E-5", false, "'1.5E-5'"},
      {"0,5", true, "NULL"},
      {"", false, "''"},
      {"1\u00A0234,5", false, "'1\u00A0234.5'"},  // only the ordinary space goes
      {"1,2,3", false, "'1.2.3'"},
      {"0,5'); DROP TABLE spotrebice; --", false, "'0.5'');DROPTABLEspotrebice;--'"},
      {"'", false, "''''"},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlDecimal(c.text, c.isNull), c.expected) << c.text;
}

// Zero in any spelling becomes NULL. The digits have to decide this, not a conversion to double:
// 1E-400 would underflow to 0 there and the value would be lost. Spaces around the number are
// trimmed, while its digits, sign and exponent are kept as written.
TEST_F(SqlLiteralsTest, SqlNonZero) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"", "NULL"},           {"0", "NULL"},        {"0,000", "NULL"},
      {"-0", "NULL"},         {"+0,0", "NULL"},     {"0E5", "NULL"},
      {"0,0e-400", "NULL"},   {"  0,00  ", "NULL"}, {",0", "NULL"},
      {"0,25", "'0.25'"},     {"-1,5", "'-1.5'"},   {" 2,5 ", "'2.5'"},
      {"1,5E-5", "'1.5E-5'"}, {"1e+3", "'1e+3'"},   {"0,0000000000000000000000001", "'0.0000000000000000000000001'"},
      {"1E-400", "'1E-400'"},  // tiny, not zero
      {"5,", "'5.'"},         {",5", "'.5'"},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlNonZero(c.text), c.expected) << c.text;
}

// Unlike sqlDecimal, this conversion insists on a number: one optional sign, digits with at most
// one separator, and an exponent that has digits of its own. Ordinary spaces are accepted at the
// ends but not inside, and a tab or a no-break space is refused everywhere it appears here.
TEST_F(SqlLiteralsTest, SqlNonZeroRejectsWhatIsNotANumber) {
  const char* cases[] = {
      "abc",
      "1 234,5",
      "1,2,3",
      "1.5",
      "--1",
      "+-1",
      "- 1",
      "1E",
      "1e+",
      "E5",
      ",",
      "-",
      " ",
      "0x10",
      "inf",
      "nan",
      "1,5 x",
      "1\u00A0",
      "0'); DROP TABLE t; --",
      "\t1",
  };
  for (const char* text : cases) {
    try {
      sqlNonZero(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ConvertError& e) {
      // The message repeats the text untrimmed, so the user can find the very value in the source.
      EXPECT_EQ(e.what(), "'" + std::string(text) + "' není platné číslo. Opravte hodnotu v Accessu.");
    }
  }
}

TEST_F(SqlLiteralsTest, OtherDecimalSeparators) {
  setDecimalSeparator(".");
  EXPECT_EQ(sqlNonZero("1.5"), "'1.5'");
  EXPECT_EQ(sqlNonZero("0.00"), "NULL");
  EXPECT_THROW(sqlNonZero("1,5"), ConvertError);
  // sqlDecimal turns a comma into a point even when the separator is a point, whereas sqlNonZero
  // refuses the same text.
  EXPECT_EQ(sqlDecimal("1,5", false), "'1.5'");

  // A separator longer than one byte has to be matched and replaced as a whole; replacing a single
  // byte would leave half a character in the literal.
  setDecimalSeparator("\u066B");  // Arabic decimal separator, two bytes
  EXPECT_EQ(sqlNonZero("1\u066B5"), "'1.5'");
  EXPECT_EQ(sqlNonZero("0\u066B0"), "NULL");
  EXPECT_THROW(sqlNonZero("1\u066B5\u066B"), ConvertError);
  EXPECT_EQ(sqlDecimal("2\u066B5", false), "'2.5'");
  EXPECT_EQ(sqlNumber("2\u066B5", false), "'2.5'");
}

TEST_F(SqlLiteralsTest, SqlBoolean) {
  EXPECT_EQ(sqlBoolean(true, false), "1");
  EXPECT_EQ(sqlBoolean(false, false), "0");
  EXPECT_EQ(sqlBoolean(true, true), "NULL");
  EXPECT_EQ(sqlBoolean(false, true), "NULL");
}

TEST_F(SqlLiteralsTest, SqlDate) {
  // The time of day is dropped, not rounded: one second before midnight on 1 June 987 still gives
  // that day.
  EXPECT_EQ(sqlDate(encodeAccessDate(2024, 3, 5, 14, 30), false), "'2024-03-05'");
  EXPECT_EQ(sqlDate(encodeAccessDate(987, 6, 1, 23, 59, 59), false), "'0987-06-01'");
  EXPECT_EQ(sqlDate(-1.1, false), "'1899-12-29'");
  EXPECT_EQ(sqlDate(45356.6041666, true), "NULL");
  // The null flag is looked at before the number is decoded, so a NaN marked as null gives NULL,
  // while the same NaN without the flag raises an error.
  EXPECT_EQ(sqlDate(std::nan(""), true), "NULL");
  EXPECT_THROW(sqlDate(std::nan(""), false), ConvertError);
  EXPECT_THROW(sqlDate(1e10, false), ConvertError);
}

// The ends of the calendar: the year keeps four digits down to year 1; the days just outside fail.
TEST_F(SqlLiteralsTest, SqlDateAtTheEndsOfTheCalendar) {
  struct Case {
    double dayNumber;
    const char* literal;  // nullptr: the value is not a date
  };
  const Case cases[] = {
      {-693593, "'0001-01-01'"},
      {-693593.75, "'0001-01-01'"},  // 1 January 1, 18:00
      {-675637.25, "'0050-03-01'"},
      {-657435, "'0099-12-31'"},
      {-657434, "'0100-01-01'"},
      {2958465, "'9999-12-31'"},
      {2958465.999, "'9999-12-31'"},
      {-693594, nullptr},
      {-693594.25, nullptr},
      {2958466, nullptr},
      {std::numeric_limits<double>::infinity(), nullptr},
  };
  // SQLite's own date functions must read every literal written back as the same day.
  testsupport::TempFolder folder;
  const std::string file = folder.file("dates.sqlite");
  // Declared after the folder, so the connection is destroyed first.
  SqliteDatabase db(file);
  db.execute("CREATE TABLE d (x TEXT)");
  std::vector<std::string> written;
  for (const Case& c : cases) {
    if (c.literal) {
      EXPECT_EQ(sqlDate(c.dayNumber, false), c.literal) << c.dayNumber;
      EXPECT_EQ(sqlDate(c.dayNumber, true), "NULL") << c.dayNumber;
      db.execute("INSERT INTO d (x) VALUES (" + sqlDate(c.dayNumber, false) + ")");
      // Strips the quotes: '0001-01-01' has 12 characters with them, and the ten after the first
      // are the date.
      written.push_back(std::string(c.literal).substr(1, 10));
    } else {
      EXPECT_THROW(sqlDate(c.dayNumber, false), ConvertError) << c.dayNumber;
    }
  }
  // date(x) gives NULL for text SQLite cannot read as a date, which would not match the expected
  // day. Ordering by rowid keeps insertion order, so row i belongs to written[i].
  const auto rows = testsupport::readStoredRows(file, "SELECT x, date(x) FROM d ORDER BY rowid");
  ASSERT_EQ(rows.size(), written.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0].text, written[i]);
    EXPECT_EQ(rows[i][1].text, written[i]);
  }
}

// The export keeps one string per column from row to row: whatever a string held before, the
// literal written over it is the one the plain form gives.
TEST_F(SqlLiteralsTest, LiteralsWrittenOverAnEarlierRowsLiteral) {
  const double day = encodeAccessDate(2024, 3, 5);
  // writes and expected run in parallel: entry i of one belongs to entry i of the other, so a new
  // case has to be added to both at the same place.
  const std::function<void(std::string&)> writes[] = {
      [](std::string& out) { sqlTextInto(out, "O'Neil", false); },
      [](std::string& out) { sqlTextInto(out, "", true); },
      [](std::string& out) { sqlNumberInto(out, "230", false); },
      [](std::string& out) { sqlNumberInto(out, "1 234,5", false); },
      [](std::string& out) { sqlDecimalInto(out, "0,5'x", false); },
      [](std::string& out) { sqlNonZeroInto(out, "0,00"); },
      [](std::string& out) { sqlNonZeroInto(out, "-1,5E-5"); },
      [&day](std::string& out) { sqlDateInto(out, day, false); },
  };
  const std::string expected[] = {"'O''Neil'", "NULL", "230",       "'1234.5'",
                                  "'0.5''x'",  "NULL", "'-1.5E-5'", "'2024-03-05'"};
  // An empty, a short and a long earlier content. A writer that appended would show the old text
  // in front; one that overwrote without cutting would leave the tail of the long one.
  const std::string before[] = {"", "1", "'a literal longer than any of the ones written over it'"};
  for (std::size_t i = 0; i < std::size(writes); ++i) {
    for (const std::string& held : before) {
      // A fresh copy each time, because the write changes it and held has to stay as it was for
      // the other writers.
      std::string out = held;
      writes[i](out);
      EXPECT_EQ(out, expected[i]) << "case " << i << " over \"" << held << '"';
    }
  }
}

// Values a crafted source file could hold, built into one INSERT as the export builds it.
TEST_F(SqlLiteralsTest, HostileValuesStayInsideTheirLiterals) {
  testsupport::TempFolder folder;
  const std::string file = folder.file("hostile.sqlite");
  SqliteDatabase db(file);
  for (const char* statement : kCreateTableStatements) db.execute(statement);

  // Each value tries to close its own literal or the row and add a second row; power instead tries
  // to run as a subquery.
  const std::string name = "x'), (NULL, 'injected";
  const std::string year = "1), (NULL, 'injected', 2";
  const std::string current = "0,5'), (NULL, 'injected', 3, '4";
  const std::string power = "(SELECT count(*) FROM sqlite_master)";
  const std::string sql = "INSERT INTO spotrebice (Id, Nazev, RokVyroby, JmenProud, JmenPrikon) VALUES (NULL, " +
                          sqlText(name, false) + ", " + sqlNumber(year, false) + ", " + sqlDecimal(current, false) +
                          ", " + sqlNumber(power, false) + ")";
  db.execute(sql);

  const auto rows = testsupport::readStoredRows(file,
                                                "SELECT Nazev, RokVyroby, typeof(RokVyroby), JmenProud, "
                                                "typeof(JmenProud), JmenPrikon, typeof(JmenPrikon) FROM spotrebice");
  // The main check: had any value broken out of its literal, the statement would have failed or
  // added another row.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].text, name);
  // What sqlNumber makes of the year: commas turned into points and spaces removed. It is no
  // number, so the INTEGER column keeps it as text.
  EXPECT_EQ(rows[0][1].text, "1).(NULL.'injected'.2");
  EXPECT_EQ(rows[0][2].text, "text");
  EXPECT_EQ(rows[0][3].text, "0.5').(NULL.'injected'.3.'4");
  EXPECT_EQ(rows[0][4].text, "text");
  // Stored as plain text; had the subquery run, the column would hold a count.
  EXPECT_EQ(rows[0][5].text, "(SELECTcount(*)FROMsqlite_master)");
  EXPECT_EQ(rows[0][6].text, "text");
}

TEST(DecimalSeparator, DefaultsToTheLocaleAndCanBeSet) {
  setDecimalSeparator("");
  // Read right after clearing, so it is the locale's own separator, whichever that is on this
  // machine. The last check expects exactly this value back.
  const std::string fromLocale = decimalSeparator();
  EXPECT_FALSE(fromLocale.empty());
  setDecimalSeparator(",");
  EXPECT_EQ(decimalSeparator(), ",");
  setDecimalSeparator("");
  EXPECT_EQ(decimalSeparator(), fromLocale);
}

}  // namespace
}  // namespace dravelo

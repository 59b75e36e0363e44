// Files written by the project's fixture writer read back value for value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "AccessWriter.h"
#include "TestTempFolder.h"
#include "ValueText.h"
#include "access/AccessFile.h"
#include "common/Utf8.h"

namespace ts = dravelo::testsupport;
using dravelo::access::ColumnType;
using dravelo::access::Database;
using dravelo::access::Value;
using ts::Cell;
using ts::ColType;

namespace {

// Writes small Access files with the fixture writer in several formats and checks that the reader
// returns the same values, bit for bit for floating-point numbers. Cases() builds the tables and
// writer options, and the parameterised test writes each case to a temporary file, opens it,
// checks the header and column metadata, then scans each table. Every scanned cell goes through
// Compare next to the cell that was written, so rows must come back in the order they were
// written. TypeOf translates the writer's column types into the reader's. A separate test covers
// files with a password.
ColumnType TypeOf(ColType t) {
  switch (t) {
    case ColType::Boolean:
      return ColumnType::Boolean;
    case ColType::Byte:
      return ColumnType::Byte;
    case ColType::Integer:
      return ColumnType::Integer;
    case ColType::Long:
      return ColumnType::Long;
    case ColType::Currency:
      return ColumnType::Currency;
    case ColType::Single:
      return ColumnType::Single;
    case ColType::Double:
      return ColumnType::Double;
    case ColType::DateTime:
      return ColumnType::DateTime;
    case ColType::Text:
      return ColumnType::Text;
    case ColType::Memo:
      return ColumnType::Memo;
    case ColType::Attachment:
      return ColumnType::Complex;
    case ColType::Decimal:
      return ColumnType::Numeric;
  }
  // The switch has no default, so a compiler that warns about unhandled enumerators can point at a
  // newly added ColType. This line serves only a value outside the cases.
  return ColumnType::Text;
}

// Empty when the value read is the one written.
std::string Compare(ColType type, const Cell& cell, const Value& v) {
  using dravelo::accesstest::DescribeValue;
  const std::string got = DescribeValue(v);
  auto same = [&](bool ok) { return ok ? std::string() : "got " + got; };
  // Tested before the null check: a Boolean column must read back as a Boolean with the cell's b,
  // even for a null cell.
  if (type == ColType::Boolean) return same(v.kind == Value::Kind::Boolean && v.boolean == cell.b);
  if (cell.kind == Cell::Kind::Null) return same(v.kind == Value::Kind::Null);
  switch (type) {
    case ColType::Byte:
    case ColType::Integer:
    case ColType::Long:
      return same(v.kind == Value::Kind::Integer && v.integer == cell.i);
    case ColType::Currency: {
      // Currency is held as an integer count of ten-thousandths. An integer cell is in whole
      // units, so 3 is expected back as 30000, while a currency cell is already scaled and is
      // compared as it is.
      const std::int64_t scaled = cell.kind == Cell::Kind::Currency ? cell.i : cell.i * 10000;
      return same(v.kind == Value::Kind::Currency && v.integer == scaled);
    }
    case ColType::Single: {
      const float f = cell.kind == Cell::Kind::Int ? static_cast<float>(cell.i) : cell.f;
      // Comparing bytes rather than using == tells -0.0 from 0.0 and demands the exact bits, with
      // no rounding allowed.
      return same(v.kind == Value::Kind::Single && std::memcmp(&f, &v.single, 4) == 0);
    }
    case ColType::Double: {
      // A single is widened, not reparsed: 0.1f is expected as the double nearest to that float,
      // which differs from 0.1.
      const double d = cell.kind == Cell::Kind::Int      ? static_cast<double>(cell.i)
                       : cell.kind == Cell::Kind::Single ? static_cast<double>(cell.f)
                                                         : cell.d;
      return same(v.kind == Value::Kind::Double && std::memcmp(&d, &v.real, 8) == 0);
    }
    case ColType::DateTime:
      return same(v.kind == Value::Kind::DateTime && std::memcmp(&cell.d, &v.real, 8) == 0);
    case ColType::Text:
    case ColType::Memo:
      // An empty string must come back as Text with no bytes; a Null value fails here.
      return same(v.kind == Value::Kind::Text && v.bytes == cell.s);
    // Attachment and Decimal end here, so a non-null cell of either type fails the comparison.
    // Cases() uses neither.
    default:
      return "unexpected type";
  }
}

// The name becomes the suffix of the gtest name, so it must be unique among the cases and hold
// only letters, digits and underscores.
struct RoundTripCase {
  const char* name;
  ts::WriterOptions options;
  std::vector<ts::TableData> tables;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Cells in EveryTypeRows are matched to these columns by position, so both lists must change
// together.
std::vector<ts::ColumnDef> EveryType() {
  return {{"Ano", ColType::Boolean},    {"Bajt", ColType::Byte},      {"Cele", ColType::Integer},
          {"Dlouhe", ColType::Long},    {"Mena", ColType::Currency},  {"Jednoduche", ColType::Single},
          {"Dvojite", ColType::Double}, {"Datum", ColType::DateTime}, {"Kratky", ColType::Text, 10},
          {"Text", ColType::Text, 255}, {"Poznamka", ColType::Memo}};
}

// Values every format can hold; `text` gives the non-ASCII characters to use.
std::vector<std::vector<Cell>> EveryTypeRows(const std::string& text) {
  const auto i64 = std::numeric_limits<std::int64_t>::max();
  // The rows hold, in turn, one set of extremes, nulls in all but the Boolean column, the opposite
  // extremes with an empty string, and integer cells that Compare must convert. The long memo
  // repeats at least 27 characters 600 times, 16200 or more, so it cannot fit in one page.
  return {
      {Cell::boolean(true), Cell::integer(255), Cell::integer(-32768), Cell::integer(2147483647), Cell::currency(i64),
       Cell::single(0.1f), Cell::real(0.1 + 0.2), Cell::date(-657434.25), Cell::text("abc"), Cell::text(text),
       Cell::text("krátká poznámka")},
      {Cell::boolean(false), Cell::null(), Cell::null(), Cell::null(), Cell::null(), Cell::null(), Cell::null(),
       Cell::null(), Cell::null(), Cell::null(), Cell::null()},
      {Cell::boolean(true), Cell::integer(0), Cell::integer(32767), Cell::integer(-2147483647 - 1),
       Cell::currency(-std::numeric_limits<std::int64_t>::max() - 1), Cell::single(-3.4e38f), Cell::real(-1e-300),
       Cell::date(2958465.99999), Cell::text(""), Cell::text(text + text),
       Cell::text(Repeat(text + " 0123456789 ", 600))},
      {Cell::boolean(false), Cell::integer(7), Cell::integer(12), Cell::integer(-5), Cell::integer(3),
       Cell::integer(16777216), Cell::single(2.5f), Cell::date(0), Cell::text(dravelo::utf8::left(text, 2)),
       Cell::text(" mezery "), Cell::text(Repeat("x", 5000))},
  };
}

std::vector<RoundTripCase> Cases() {
  std::vector<RoundTripCase> cases;
  const std::string czech = "Příliš žluťoučký kůň úpěl ďábelské ódy";
  // Greek, Cyrillic, CJK and emoji have no place together in one Windows code page, so the Jet 3
  // cases use other texts. The emoji also take two UTF-16 units each.
  const std::string world = "Ωμέγα Щука 東京 😀 a😀a";
  auto add = [&](const char* name, ts::WriterOptions options, const std::string& text) {
    cases.push_back({name, options, {{"Vsechno", EveryType(), EveryTypeRows(text)}}});
  };
  ts::WriterOptions jet4;
  add("Jet4", jet4, czech + " " + world);
  ts::WriterOptions compressed;
  compressed.compressUnicode = true;
  add("Jet4Compressed", compressed, czech + " " + world);
  ts::WriterOptions jet3;
  jet3.format = ts::JetFormat::Jet3;
  add("Jet3Cp1250", jet3, czech + " „Ťť“ €");
  // The earlier case keeps its own copy of the options, so this change affects only the next one.
  jet3.codePage = 1252;
  add("Jet3Cp1252", jet3, "£ Ÿ œ é ñ ß € ƒ");
  // .accdb files of Access 2007, 2010 and 2019: the newer header over Jet 4 pages.
  for (const auto& [name, format] : {std::pair{"Ace12", ts::JetFormat::Ace12}, std::pair{"Ace14", ts::JetFormat::Ace14},
                                     std::pair{"Ace17", ts::JetFormat::Ace17}}) {
    ts::WriterOptions ace;
    ace.format = format;
    ace.compressUnicode = format != ts::JetFormat::Ace12;
    add(name, ace, czech + " " + world);
  }

  // Interleaved tables over many pages; the big one needs a map of map pages.
  for (ts::JetFormat format : {ts::JetFormat::Jet4, ts::JetFormat::Jet3}) {
    RoundTripCase c{format == ts::JetFormat::Jet4 ? "ManyPagesJet4" : "ManyPagesJet3", {}, {}};
    c.options.format = format;
    c.options.codePage = 1250;
    ts::TableData big{"Velka", {{"ID", ColType::Long}, {"Text", ColType::Text, 200}}, {}};
    ts::TableData small{"mala", {{"ID", ColType::Long}, {"Memo", ColType::Memo}}, {}};
    const int bigRows = format == ts::JetFormat::Jet4 ? 9000 : 16000;
    for (int i = 0; i < bigRows; ++i) {
      // Twelve repeats give 96 characters for row 0 and 144 for row 10000, which stays within the
      // column's 200.
      big.rows.push_back(
          {Cell::integer(i), Cell::text(dravelo::utf8::left(Repeat("řádek " + std::to_string(i) + " ", 12), 150))});
      // Memo length grows with the row: empty at 0, 50 repeats or 350 characters at 500, and so
      // on.
      if (i % 500 == 0) small.rows.push_back({Cell::integer(i), Cell::text(Repeat("dlouhý ", i / 10))});
    }
    c.tables = {big, small};
    cases.push_back(c);
  }
  return cases;
}

// gtest finds this by argument-dependent lookup and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class FixtureRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(FixtureRoundTrip, ReadsBackWhatWasWritten) {
  const RoundTripCase& c = GetParam();
  dravelo::testsupport::TempFolder dir;
  const std::string path = dir.file("fixture.mdb");
  ts::writeAccessFile(path, c.tables, c.options);

  auto db = Database::open(path);
  using dravelo::access::JetVersion;
  // Indexed by the numeric value of JetFormat, so the order here must follow that enum's
  // declaration.
  const JetVersion expected[] = {JetVersion::Jet3, JetVersion::Jet4, JetVersion::Ace12, JetVersion::Ace14,
                                 JetVersion::Ace17};
  EXPECT_EQ(db->version(), expected[static_cast<int>(c.options.format)]);
  EXPECT_FALSE(db->hasPassword());
  EXPECT_FALSE(db->encoded());
  if (c.options.format == ts::JetFormat::Jet3) {
    EXPECT_EQ(db->codePage(), c.options.codePage);
  }
  const auto tables = db->userTables();
  // An ASSERT, because the loop below indexes tables by the position of the written table.
  ASSERT_EQ(tables.size(), c.tables.size());
  for (std::size_t t = 0; t < c.tables.size(); ++t) {
    const ts::TableData& written = c.tables[t];
    SCOPED_TRACE(written.name);
    EXPECT_EQ(tables[t].name, written.name);
    auto table = db->findTable(written.name);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->storedRowCount(), written.rows.size());
    const auto& columns = table->columns();
    ASSERT_EQ(columns.size(), written.columns.size());
    // Column indices in table order, so that rows.get(i) below is column i.
    std::vector<int> all;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(columns[i].name, written.columns[i].name);
      EXPECT_EQ(columns[i].typeCode, static_cast<std::uint8_t>(TypeOf(written.columns[i].type)));
      EXPECT_TRUE(columns[i].supported);
      all.push_back(static_cast<int>(i));
    }
    auto rows = db->scan(table, all);
    std::size_t r = 0;
    while (rows.next()) {
      // Stops at a surplus row before written.rows is indexed past its end; the count after the
      // loop catches missing rows.
      ASSERT_LT(r, written.rows.size());
      for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(Compare(written.columns[i].type, written.rows[r][i], rows.get(i)), "")
            << "row " << r << " column " << columns[i].name;
      }
      ++r;
    }
    EXPECT_EQ(r, written.rows.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Writer, FixtureRoundTrip, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FixturePassword, IsReportedAndNeverNeeded) {
  dravelo::testsupport::TempFolder dir;
  for (ts::JetFormat format : {ts::JetFormat::Jet4, ts::JetFormat::Jet3}) {
    ts::WriterOptions options;
    options.format = format;
    options.password = "tajne";
    const std::string path = dir.file(format == ts::JetFormat::Jet4 ? "p4.mdb" : "p3.mdb");
    ts::writeAccessFile(path, {{"T", {{"A", ColType::Long}}, {{Cell::integer(42)}}}}, options);
    auto db = Database::open(path);
    EXPECT_TRUE(db->hasPassword());
    // The table was written as "T", so this also checks that lookup ignores letter case. The scan
    // succeeds although the password was never supplied.
    auto rows = db->scan(db->findTable("t"), {0});
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.get(0).integer, 42);
  }
}

}  // namespace

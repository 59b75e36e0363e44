// The export binds typed values; what SQLite stores for each of them must be what it stored for the
// literal that sqlText, sqlNumber, sqlDecimal, sqlNonZero, sqlBoolean and sqlDate write. Each case
// gives one source column a type and a list of values; the run's target is compared, column for
// column and row for row, with the same rows inserted as literals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "ExportRunFixture.h"
#include "LiteralStatements.h"
#include "export/SqlLiterals.h"
#include "export/TargetRows.h"
#include "export/TargetSchema.h"

namespace dravelo::exporttest {
namespace {

using source::QueryKind;
using source::SourceField;
using source::SourceQuery;

// The literal route, as the export wrote its rows before it bound values.
enum class Form { Text, Number, Decimal, PlusOne };
// Pairs a field of the appliance query with the literal function that writes it. applianceLiterals
// walks the table below and gets one literal from each entry.
struct LiteralColumn {
  const char* name;
  Form form;
};
// The order counts: executeLiterals receives the finished literals as a plain list with no names,
// so these twenty entries must follow the order of the values in applianceInsert(). An entry moved
// or left out would put later values under the wrong columns.
const LiteralColumn kApplianceForms[] = {
    {"Nazev", Form::Text},         {"Typ", Form::Text},          {"Vyrobce", Form::Text},
    {"KodRFID", Form::Text},       {"CarovyKod", Form::Text},    {"InventarniCislo", Form::Text},
    {"VyrobniCislo", Form::Text},  {"Budova", Form::Text},       {"Mistnost", Form::Text},
    {"HmotnaOdpoved", Form::Text}, {"RokVyroby", Form::Number},  {"JmenNapeti", Form::Number},
    {"JmenProud", Form::Decimal},  {"JmenPrikon", Form::Number}, {"DelkaSitPrivodu", Form::Decimal},
    {"SkupPouz", Form::Text},      {"TridaOchrany", Form::Text}, {"TypNepripevSpotreb", Form::PlusOne},
    {"Sestava", Form::PlusOne},    {"Poznamka", Form::Text},
};

// Works on the row where q stands, so the caller must have opened the query and checked atEnd()
// first. The null flag travels beside the text, which lets the sql functions tell a null from an
// empty string.
std::vector<std::string> applianceLiterals(const SourceQuery& q) {
  std::vector<std::string> out;
  for (const LiteralColumn& c : kApplianceForms) {
    const SourceField& f = q.field(c.name);
    switch (c.form) {
      case Form::Text:
        out.push_back(sqlText(f.asText(), f.isNull()));
        break;
      case Form::Number:
        out.push_back(sqlNumber(f.asText(), f.isNull()));
        break;
      case Form::Decimal:
        out.push_back(sqlDecimal(f.asText(), f.isNull()));
        break;
      case Form::PlusOne:
        // Widening comes before the addition: kWholeNumbers holds 2147483647, and the sum
        // 2147483648 no longer fits a 32-bit int. The null flag is passed on separately, so the
        // number computed for a null field does not by itself decide the literal.
        out.push_back(sqlNumber(std::to_string(static_cast<std::int64_t>(f.asInt()) + 1), f.isNull()));
        break;
    }
  }
  return out;
}

// Like applianceLiterals, it reads the current row and returns the literals in the order
// measurementInsert() takes them. The names are those of the query's fields, which need not be the
// source's column names: kCases fills DatumRevize and TerminPristiRev, while Datum and DatumPristi
// are read here. applianceId is the appliance's number in the target, not its source id.
std::vector<std::string> measurementLiterals(const SourceQuery& q, int applianceId) {
  const auto text = [&q](const char* name) { return sqlText(q.field(name).asText(), q.field(name).isNull()); };
  const auto boolean = [&q](const char* name) { return sqlBoolean(q.field(name).asBool(), q.field(name).isNull()); };
  const auto date = [&q](const char* name) { return sqlDate(q.field(name).asDayNumber(), q.field(name).isNull()); };
  // Unlike the other helpers this one hands over no null flag; sqlNonZero has to decide from the
  // text alone.
  const auto nonZero = [&q](const char* name) { return sqlNonZero(q.field(name).asText()); };
  return {std::to_string(applianceId),
          boolean("Prohlidka"),
          text("PznKProhlidce"),
          sqlNumber(q.field("IzOdpor").asText(), q.field("IzOdpor").isNull()),
          nonZero("OdporOchrVodice"),
          nonZero("DotykProud"),
          nonZero("RozdilProud"),
          nonZero("NahradUnikProud"),
          date("Datum"),
          date("DatumPristi"),
          boolean("ZkouskaChodu"),
          text("PznZkouskaChodu"),
          text("RevTechnik"),
          text("MerPristroj"),
          boolean("CelkoveHodnoceni")};
}

// The customer's rows written through the literal route into a new file at `path`.
void writeThroughLiterals(source::SourceDatabase& connection, const std::string& customer, const std::string& path) {
  SqliteDatabase target(path);
  // One transaction spans the tables and all rows up to the COMMIT at the end; an exception on the
  // way leaves nothing committed in the reference file.
  target.execute("BEGIN");
  for (const char* create : kCreateTableStatements) target.execute(create);
  SourceQuery q("work", connection);
  q.setQuery(QueryKind::ActiveAppliances, customer);
  // Set after setQuery and before open, so the query reads the columns the export names for
  // appliances instead of all of them.
  q.setColumns(exporter::applianceColumnNames());
  q.open();
  // The source ids are gathered in insertion order, because q is used again for the measurements
  // and cannot stay on the appliance rows meanwhile.
  std::vector<source::IdValue> ids;
  for (q.first(); !q.atEnd(); q.next()) {
    testsupport::executeLiterals(target, exporter::applianceInsert(), applianceLiterals(q));
    ids.push_back(q.field("Id").asId());
  }
  // The query is closed before the loop below gives the same object another kind and another
  // parameter.
  q.close();
  // The position in ids stands for the target's number: the file is new and the literals carry no
  // Id, so the appliances are numbered 1, 2 and so on as inserted. With source ids 7 and 9, the
  // measurements of 9 are found at i = 1 and written with appliance 2.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    q.setQuery(QueryKind::Measurements, ids[i]);
    q.open();
    for (q.first(); !q.atEnd(); q.next())
      testsupport::executeLiterals(target, exporter::measurementInsert(),
                                   measurementLiterals(q, static_cast<int>(i + 1)));
    q.close();
  }
  target.execute("COMMIT");
}

// Every column of every row as SQLite stores it: its quoted form, its type and its bytes (quote()
// ends a text at a U+0000).
std::vector<Row> stored(const std::string& file, const std::string& table) {
  // The column list comes from the file itself, so a column added to the schema is compared
  // without a change here.
  const std::vector<Row> names = ReadRows(file, "SELECT name FROM pragma_table_info('" + table + "')");
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // ReadRows puts the storage type before each value, so "text:Nazev" has to lose its first five
    // characters to become the column name.
    const std::string name = names[i][0].substr(std::string("text:").size());
    // Each column contributes three expressions; for Nazev they are quote(Nazev), typeof(Nazev)
    // and hex(Nazev). The names go in unquoted, so they must be plain identifiers.
    sql += (i ? ", " : "") + ("quote(" + name + "), typeof(" + name + "), hex(" + name + ")");
  }
  // Ordering by Id lines the two files up row by row, which also makes a difference in insertion
  // order show as a failure.
  return ReadRows(file, sql + " FROM " + table + " ORDER BY Id");
}

// One parameter of the test: a source column, the type it is given and the values put through it.
// The position of a value in the list decides its row in the target.
struct Case {
  const char* name;
  const char* table;   // Spotrebic or Mereni
  const char* column;  // the source column
  ColType type;
  std::vector<Cell> values;  // one appliance (or measurement) each
  bool calculated = false;   // an .accdb calculated column (exact decimals are only that)
};

// GoogleTest finds this overload through the namespace of Case; without it a failing parameter
// would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The length is given because a constructor taking only the pointer would stop at the zero byte
// and yield "a". The five characters are a, U+0000, b, an apostrophe and c.
std::string withNul() { return std::string("a\0b'c", 5); }

const double kMax = std::numeric_limits<double>::max();
const double kTiny = std::numeric_limits<double>::denorm_min();
const float kMaxSingle = std::numeric_limits<float>::max();

// The value lists must stay above kCases, which copies them during initialisation in order of
// definition. Among these texts are the lowest 64-bit integer, the first number above the highest
// one, and both decimal separators.
const std::vector<Cell> kTexts = {
    Cell::null(),
    Cell::text(""),
    Cell::text("O'Neil"),
    Cell::text("'"),
    Cell::text("''"),
    Cell::text(withNul()),
    Cell::text("007"),
    Cell::text("-0"),
    Cell::text("-"),
    Cell::text("12a"),
    Cell::text("1 234,5"),
    Cell::text("1,5"),
    Cell::text("1.5"),
    Cell::text("1,2,3"),
    Cell::text(" 7 "),
    Cell::text("1e3"),
    Cell::text("0x10"),
    Cell::text("+5"),
    Cell::text("99999999999999999999"),
    Cell::text("-9223372036854775808"),
    Cell::text("9223372036854775808"),
    Cell::text("000000000000000000000000001"),
    Cell::text("Příliš žluťoučký kůň 😀"),
};
// The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int, so
// negating it would give a wider type.
const std::vector<Cell> kWholeNumbers = {Cell::null(), Cell::integer(0), Cell::integer(-5), Cell::integer(2147483647),
                                         Cell::integer(-2147483647 - 1)};
// 0.1 + 0.2 needs 17 significant digits to survive as text (0.30000000000000004), and
// 9.2233720368547758e18 is 2 to the 63rd, one more than a 64-bit signed integer holds.
const std::vector<Cell> kDoubles = {
    Cell::null(),      Cell::real(0),      Cell::real(-0.0),       Cell::real(0.1 + 0.2),
    Cell::real(1.5),   Cell::real(-2.5),   Cell::real(1e15),       Cell::real(123456789012345.6),
    Cell::real(1e20),  Cell::real(1e-5),   Cell::real(kMax),       Cell::real(-kMax),
    Cell::real(kTiny), Cell::real(1e-300), Cell::real(2147483647), Cell::real(9.2233720368547758e18),
};
// 16777217 is the first whole number a single cannot hold, so that cell really carries 16777216;
// 0.1f is likewise not the double 0.1.
const std::vector<Cell> kSingles = {Cell::null(),          Cell::single(0.1f),       Cell::single(-0.0f),
                                    Cell::single(1e-7f),   Cell::single(kMaxSingle), Cell::single(16777217.0f),
                                    Cell::single(3.4e-38f)};
// Currency is a 64-bit count of ten-thousandths: 125000 means 12.5 and -1 means -0.0001.
const std::vector<Cell> kCurrencies = {Cell::null(),
                                       Cell::currency(0),
                                       Cell::currency(125000),
                                       Cell::currency(-1),
                                       Cell::currency(std::numeric_limits<std::int64_t>::max()),
                                       Cell::currency(std::numeric_limits<std::int64_t>::min())};
// An unscaled integer and its number of decimal places: (-15, 1) is -1.5 and (1000, 2) is 10.00.
// The last one, eighteen nines after the point, would round to 1 as a double.
const std::vector<Cell> kDecimals = {Cell::null(),
                                     Cell::decimal(0, 3),
                                     Cell::decimal(-15, 1),
                                     Cell::decimal(12345, 4),
                                     Cell::decimal(1000, 2),
                                     Cell::decimal(7, 0),
                                     Cell::decimal(-7, 0),
                                     Cell::decimal(999999999999999999, 0),
                                     Cell::decimal(999999999999999999, 18)};
const std::vector<Cell> kBooleans = {Cell::boolean(true), Cell::boolean(false)};  // Yes/No is never null
// Day zero is 1899-12-30, so the list has values just below it: Day(1899, 12, 29) + 0.75 is -0.25,
// which truncates to day 0 but rounds down to day -1. The time 0.99998 is 23:59:58 on the last day
// of year 9999, where rounding up would leave the four-digit years.
const std::vector<Cell> kDates = {Cell::null(),
                                  Cell::date(Day(1, 1, 1)),
                                  Cell::date(Day(9999, 12, 31) + 0.99998),
                                  Cell::date(0),
                                  Cell::date(-0.5),
                                  Cell::date(Day(1899, 12, 29) + 0.75),
                                  Cell::date(Day(2024, 2, 29))};

// Text-form, number-form and decimal-form columns take any type; the others only their own.
const std::vector<Case> kCases = {
    {"TextFromText", "Spotrebic", "Nazev", ColType::Text, kTexts},
    {"TextFromMemo", "Spotrebic", "Poznamka", ColType::Memo, kTexts},
    {"TextFromLong", "Spotrebic", "Typ", ColType::Long, kWholeNumbers},
    {"TextFromDouble", "Spotrebic", "Vyrobce", ColType::Double, kDoubles},
    {"TextFromCurrency", "Spotrebic", "KodRFID", ColType::Currency, kCurrencies},
    {"TextFromBoolean", "Spotrebic", "Budova", ColType::Boolean, kBooleans},
    {"TextFromDate", "Spotrebic", "Mistnost", ColType::DateTime, kDates},
    {"NumberFromText", "Spotrebic", "RokVyroby", ColType::Text, kTexts},
    {"NumberFromLong", "Spotrebic", "JmenNapeti", ColType::Long, kWholeNumbers},
    {"NumberFromDouble", "Spotrebic", "JmenPrikon", ColType::Double, kDoubles},
    {"NumberFromSingle", "Spotrebic", "RokVyroby", ColType::Single, kSingles},
    {"NumberFromCurrency", "Spotrebic", "JmenNapeti", ColType::Currency, kCurrencies},
    {"NumberFromDecimal", "Spotrebic", "JmenPrikon", ColType::Decimal, kDecimals, true},
    {"NumberFromBoolean", "Spotrebic", "RokVyroby", ColType::Boolean, kBooleans},
    {"NumberFromDate", "Spotrebic", "JmenNapeti", ColType::DateTime, kDates},
    {"DecimalFromText", "Spotrebic", "JmenProud", ColType::Text, kTexts},
    {"DecimalFromDouble", "Spotrebic", "JmenProud", ColType::Double, kDoubles},
    {"DecimalFromSingle", "Spotrebic", "DelkaSitPrivodu", ColType::Single, kSingles},
    {"DecimalFromCurrency", "Spotrebic", "DelkaSitPrivodu", ColType::Currency, kCurrencies},
    {"DecimalFromDecimal", "Spotrebic", "JmenProud", ColType::Decimal, kDecimals, true},
    {"DecimalFromLong", "Spotrebic", "DelkaSitPrivodu", ColType::Long, kWholeNumbers},
    {"DecimalFromBoolean", "Spotrebic", "JmenProud", ColType::Boolean, kBooleans},
    {"PlusOneFromLong", "Spotrebic", "TypNepripevSpotreb", ColType::Long, kWholeNumbers},
    {"PlusOneFromDouble",
     "Spotrebic",
     "Sestava",
     ColType::Double,
     {Cell::null(), Cell::real(2.5), Cell::real(-0.0), Cell::real(3.5), Cell::real(2147483646.6)}},
    {"MeasuredTextFromText", "Mereni", "PznKProhlidce", ColType::Text, kTexts},
    {"MeasuredTextFromDouble", "Mereni", "PznZkouskaChodu", ColType::Double, kDoubles},
    {"MeasuredNumberFromLong", "Mereni", "IzOdporTrI", ColType::Long, kWholeNumbers},
    {"MeasuredNumberFromDouble", "Mereni", "IzOdporTrI", ColType::Double, kDoubles},
    {"MeasuredNumberFromCurrency", "Mereni", "IzOdporTrI", ColType::Currency, kCurrencies},
    {"NonZeroFromDouble", "Mereni", "OdporOchrVodice", ColType::Double, kDoubles},
    {"NonZeroFromCurrency", "Mereni", "OdporOchrVodice", ColType::Currency, kCurrencies},
    {"NonZeroFromDecimal", "Mereni", "OdporOchrVodice", ColType::Decimal, kDecimals, true},
    {"NonZeroFromSingle", "Mereni", "OdporOchrVodice", ColType::Single, kSingles},
    {"NonZeroFromLong", "Mereni", "OdporOchrVodice", ColType::Long, kWholeNumbers},
    {"NonZeroFromText",
     "Mereni",
     "OdporOchrVodice",
     ColType::Text,
     {Cell::null(), Cell::text(""), Cell::text("0"), Cell::text("-0"), Cell::text("0,000"), Cell::text(" 0 "),
      Cell::text("+0E5"), Cell::text("0,5"), Cell::text("1E-3"), Cell::text("-12,25"), Cell::text("0E+0"),
      Cell::text("000"), Cell::text("99999999999999999999")}},
    {"BooleanFromBoolean", "Mereni", "Prohlidka", ColType::Boolean, kBooleans},
    {"DateFromDate", "Mereni", "DatumRevize", ColType::DateTime, kDates},
    {"NextDateFromDate", "Mereni", "TerminPristiRev", ColType::DateTime, kDates},
};

class TypedValuesTest : public ExportRunTest, public ::testing::WithParamInterface<Case> {};

// Writes a source with the values, exports it, sends the same open source through
// writeThroughLiterals and compares both tables of the two files.
TEST_P(TypedValuesTest, StoreWhatTheirLiteralsStore) {
  const Case& c = GetParam();
  SourceBuilder s;
  // The last argument fills the column in rows that name no value for it; a Boolean column gets
  // false there since it has no null.
  s.SetColumn(c.table, c.calculated ? ColumnDef::makeCalculated(c.column, c.type) : ColumnDef{c.column, c.type},
              c.type == ColType::Boolean ? Cell::boolean(false) : Cell::null());
  const auto customer = s.AddCustomer("Firma");
  // The conversion to std::string makes this a comparison of characters; two const char pointers
  // would be compared by address.
  const bool measured = std::string(c.table) == "Mereni";
  const auto appliance = measured ? s.AddAppliance(customer) : 0;
  for (const Cell& value : c.values) {
    if (measured) {
      s.AddMeasurement(appliance, {{c.column, value}});
    } else {
      // Each appliance gets one measurement, so both branches produce as many measurements as
      // there are values: the five of kWholeNumbers give five, whether under one appliance or
      // under five. The check on the summary relies on that.
      s.AddMeasurement(s.AddAppliance(customer, {{c.column, value}}));
    }
  }
  const std::string path = folder.file(c.calculated ? "zdroj.accdb" : "zdroj.mdb");
  testsupport::WriterOptions options;
  // Calculated columns exist only in the newer file format, so these cases switch the format along
  // with the extension.
  if (c.calculated) options.format = testsupport::JetFormat::Ace12;
  s.write(path, options);
  connection.open(path);

  const exporter::ExportSummary summary = Export(std::to_string(customer));
  EXPECT_EQ(summary.measurements, static_cast<int>(c.values.size()));
  const std::string reference = folder.file("literaly.sqlite");
  writeThroughLiterals(connection, std::to_string(customer), reference);
  // Both tables are compared in every case, so a value that disturbs a neighbouring column or the
  // other table is noticed too.
  for (const char* table : {"spotrebice", "mereni"}) {
    const std::vector<Row> expected = stored(reference, table);
    // Two empty tables would compare equal, and the case would pass without having tested a value.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(stored(target, table), expected) << table;
  }
}

// The case's name becomes part of the test's name, so it must be unique in kCases and consist of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(EveryForm, TypedValuesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dravelo::exporttest

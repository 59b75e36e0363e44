// The customer list, appliance, active-appliance, column probe and customer row queries, the
// value forms of every column type and the data layer's errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "SourceTest.h"
#include "source/Customers.h"

namespace dravelo::source {
namespace {

using namespace dravelo::sourcetest;

// Collects the customer list as one "Id=Firma" line per row. A null Firma adds nothing after the
// sign, so it looks the same here as an empty text. The closer is set up before the query opens
// and leaves the data set closed on return, which the first test below checks.
std::vector<std::string> CustomerLines(SourceQuery& dataSet) {
  std::vector<std::string> lines;
  QueryCloser closer(dataSet);
  dataSet.setQuery(QueryKind::CustomerList);
  dataSet.open();
  while (!dataSet.atEnd()) {
    lines.push_back(dataSet.field("Id").asText() + "=" + dataSet.field("Firma").asText());
    dataSet.next();
  }
  return lines;
}

using QueryTest = SourceTest;

// Ids 12, 3, 7 and 8 are added out of order, so a result sorted by Id would fail. The rows also
// cover a Firma that itself begins with "=", one that is null and one that is an empty text.
TEST_F(QueryTest, CustomerListGivesEveryRowInStoredOrder) {
  auto tables = SourceTables::Standard();
  tables.addRow("Zakaznik", {{"Id", Cell::integer(12)}, {"Firma", Cell::text("Elektro Novák")}});
  tables.addRow("Zakaznik", {{"Id", Cell::integer(3)}, {"Firma", Cell::text("=A=B")}});
  tables.addRow("Zakaznik", {{"Id", Cell::integer(7)}});
  tables.addRow("Zakaznik", {{"Id", Cell::integer(8)}, {"Firma", Cell::text("")}});
  connect(tables);
  // Id 3 with Firma "=A=B" gives "3==A=B": the first "=" is the separator, the second belongs to
  // the name.
  EXPECT_EQ(CustomerLines(work), (std::vector<std::string>{"12=Elektro Novák", "3==A=B", "7=", "8="}));
  EXPECT_FALSE(work.isOpen());

  work.setQuery(QueryKind::CustomerList);
  work.open();
  EXPECT_EQ(work.rowCount(), 4);
  // The positions run from 0 to 10, Id first and Poznamka2 last; callers that read by position
  // rely on this order.
  EXPECT_EQ(work.fieldCount(), 11);
  EXPECT_EQ(work.fieldNameAt(0), "Id");
  EXPECT_EQ(work.fieldNameAt(10), "Poznamka2");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(work.rowIndex(), i);
    EXPECT_FALSE(work.atEnd());
    work.next();
  }
  EXPECT_TRUE(work.atEnd());
  work.next();  // at the end: stays there
  EXPECT_TRUE(work.atEnd());
  // Past the last row the index equals the row count, 4 here, and a further next() must not push
  // it beyond that.
  EXPECT_EQ(work.rowIndex(), 4);
  // first() brings the cursor back from the end without reopening. The lower-case name also shows
  // that letter case does not matter in a lookup.
  work.first();
  EXPECT_EQ(work.field("firma").asText(), "Elektro Novák");
}

// Turns the customers into plain pairs, so that a whole list can be compared in one EXPECT_EQ and
// printed when it differs.
std::vector<std::pair<std::string, std::string>> Listed(SourceDatabase& connection) {
  std::vector<std::pair<std::string, std::string>> list;
  for (const Customer& c : listCustomers(connection)) list.emplace_back(c.id, c.name);
  return list;
}

// The front ends' list: the "Id=Firma" line split at its first "=", also when the Id's own text
// holds one; errors name the front ends' data set.
TEST_F(QueryTest, ListCustomersSplitsEachLineAtItsFirstEquals) {
  using List = std::vector<std::pair<std::string, std::string>>;
  auto tables = SourceTables::Standard();
  tables.addRow("Zakaznik", {{"Id", Cell::integer(12)}, {"Firma", Cell::text("Elektro Novák")}});
  tables.addRow("Zakaznik", {{"Id", Cell::integer(3)}, {"Firma", Cell::text("=A=B")}});
  tables.addRow("Zakaznik", {{"Id", Cell::integer(7)}});
  connect(tables);
  // The line for Id 3 is "3==A=B"; cut at its first "=" it gives Id "3" and name "=A=B", so a name
  // may hold the sign without loss.
  EXPECT_EQ(Listed(connection), (List{{"12", "Elektro Novák"}, {"3", "=A=B"}, {"7", ""}}));

  auto textIds = SourceTables::Standard();
  // With Id turned into a text column, "a=b" and "F" make the line "a=b=F", which splits into "a"
  // and "b=F". A null Id makes "=bez Id", hence an empty id and the whole name.
  textIds.SetColumn("Zakaznik", "Id", ColType::Text);
  textIds.addRow("Zakaznik", {{"Id", Cell::text("a=b")}, {"Firma", Cell::text("F")}});
  textIds.addRow("Zakaznik", {{"Firma", Cell::text("bez Id")}});
  CaseSource text(textIds);
  EXPECT_EQ(Listed(text.connection), (List{{"a", "b=F"}, {"", "bez Id"}}));

  auto noFirma = SourceTables::Standard();
  noFirma.RemoveColumn("Zakaznik", "Firma");
  noFirma.addRow("Zakaznik", {{"Id", Cell::integer(1)}});
  CaseSource missing(noFirma);
  try {
    listCustomers(missing.connection);
    // Reached only when listCustomers returns normally. Without it the test would pass although no
    // error was raised, since the check sits in the catch block.
    ADD_FAILURE() << "no error";
  } catch (const SourceError& e) {
    // The column and its table; the data set's name means nothing to the user.
    EXPECT_EQ(std::string(e.what()), MissingColumn("Firma", "Zakaznik"));
  }
}

// A result without rows is still open and knows its columns. Asking for a field there gives a null
// field with an empty text instead of an error, so a caller may read fields without testing
// atEnd() first.
TEST_F(QueryTest, EmptyCustomerTableGivesNoRowsButItsColumns) {
  connect(SourceTables::Standard());
  work.setQuery(QueryKind::CustomerList);
  work.open();
  EXPECT_EQ(work.rowCount(), 0);
  EXPECT_TRUE(work.atEnd());
  EXPECT_TRUE(work.hasField("FIRMA"));
  EXPECT_TRUE(work.field("Firma").isNull());
  EXPECT_EQ(work.field("Firma").asText(), "");
}

// Six appliances shared by the tests: three of customer 1, one of them removed, and one each for
// customer 2, customer -5 and no customer. The fixture only fills the tables; each test connects
// them itself, so it can still work on tables of its own.
class ApplianceQueryTest : public SourceTest {
 protected:
  void SetUp() override {
    tables.addRow("Spotrebic",
                  {{"Id", Cell::integer(10)}, {"Zakaznik_id", Cell::integer(1)}, {"Nazev", Cell::text("Vrtačka")}});
    tables.addRow("Spotrebic",
                  {{"Id", Cell::integer(11)}, {"Zakaznik_id", Cell::integer(2)}, {"Nazev", Cell::text("Cizí")}});
    // The one row with a removal date. Appliances must list it and ActiveAppliances must leave it
    // out.
    tables.addRow("Spotrebic", {{"Id", Cell::integer(12)},
                                {"Zakaznik_id", Cell::integer(1)},
                                {"Nazev", Cell::text("Vyřazená")},
                                {"DatumVyrazeni", Cell::date(44000)}});
    tables.addRow("Spotrebic",
                  {{"Id", Cell::integer(13)}, {"Zakaznik_id", Cell::integer(1)}, {"Nazev", Cell::text("Pila")}});
    tables.addRow("Spotrebic",
                  {{"Id", Cell::integer(14)}, {"Zakaznik_id", Cell::integer(-5)}, {"Nazev", Cell::text("Záporný")}});
    // Zakaznik_id stays null here, and the row must not turn up under any Id the tests ask for.
    tables.addRow("Spotrebic", {{"Id", Cell::integer(15)}, {"Nazev", Cell::text("Bez zákazníka")}});
  }
  // googletest builds a new fixture object for each test, so each one starts from fresh standard
  // tables before SetUp adds the rows.
  SourceTables tables = SourceTables::Standard();
};

TEST_F(ApplianceQueryTest, AppliancesOfOneCustomerIncludeRemovedOnes) {
  connect(tables);
  grid.setQuery(QueryKind::Appliances, "1");
  grid.open();
  // Ids 10, 12 and 13 belong to customer 1; the removed one, 12, counts too and keeps its stored
  // place between the others.
  EXPECT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(ColumnTexts(grid, "Nazev"), (std::vector<std::string>{"Vrtačka", "Vyřazená", "Pila"}));
  // An ASSERT, because the loop below uses the same index in the column list of the table; with
  // more fields than columns it would read past the end of that list.
  ASSERT_EQ(grid.fieldCount(), 23);
  const auto& columns = tables.Table("Spotrebic").columns;
  for (int i = 0; i < grid.fieldCount(); ++i) EXPECT_EQ(grid.fieldNameAt(i), columns[static_cast<std::size_t>(i)].name);
  grid.first();
  EXPECT_EQ(grid.field("Id").asInt(), 10);

  // OpenError gives an empty string when the query opens and the error's message when it does not.
  // On success the data set stays open, so its rows can be read right after.
  EXPECT_EQ(OpenError(work, QueryKind::Appliances, "-5"), "");
  EXPECT_EQ(ColumnTexts(work, "Nazev"), (std::vector<std::string>{"Záporný"}));
  // An Id that no row has is not an error: the query opens with no rows and stands at the end at
  // once.
  EXPECT_EQ(OpenError(work, QueryKind::Appliances, "99"), "");
  EXPECT_EQ(work.rowCount(), 0);
  EXPECT_TRUE(work.atEnd());
}

TEST_F(ApplianceQueryTest, ActiveAppliancesLeaveOutRemovedOnes) {
  connect(tables);
  work.setQuery(QueryKind::ActiveAppliances, "1");
  work.open();
  EXPECT_EQ(ColumnTexts(work, "Nazev"), (std::vector<std::string>{"Vrtačka", "Pila"}));
}

// The column is stored under three spellings and must be found under each, both by hasField and by
// the filter of ActiveAppliances. Row 2 has day number 1, which is 31.12.1899: however old the
// date, a row that has one counts as removed. Row 1 has none and stays.
TEST_F(ApplianceQueryTest, RemovalDateIsFoundInAnyLetterCase) {
  for (const std::string spelling : {"DatumVyrazeni", "DATUMVYRAZENI", "datumvyrazeni"}) {
    SCOPED_TRACE(spelling);
    auto renamed = SourceTables::Standard();
    renamed.SetColumn("Spotrebic", "DatumVyrazeni", ColType::DateTime, spelling);
    renamed.addRow("Spotrebic", {{"Id", Cell::integer(1)}, {"Zakaznik_id", Cell::integer(1)}});
    renamed.addRow("Spotrebic",
                   {{"Id", Cell::integer(2)}, {"Zakaznik_id", Cell::integer(1)}, {spelling, Cell::date(1)}});
    CaseSource own(renamed);
    SourceQuery& probe = own.dataSet;
    probe.setQuery(QueryKind::ColumnProbe);
    probe.open();
    EXPECT_TRUE(probe.hasField("DatumVyrazeni"));
    // The probe has to be closed before the next query is set, because setQuery throws on an open
    // data set.
    probe.close();
    probe.setQuery(QueryKind::ActiveAppliances, "1");
    probe.open();
    EXPECT_EQ(ColumnTexts(probe, "Id"), (std::vector<std::string>{"1"}));
  }
}

// The probe opens even when the removal date is missing, so hasField can answer the question
// without an error. ActiveAppliances needs the column for its filter and fails to open, naming the
// column and its table.
TEST_F(QueryTest, WithoutRemovalDateTheProbeSaysSoAndTheActiveQueryFails) {
  auto tables = SourceTables::Standard();
  tables.RemoveColumn("Spotrebic", "DatumVyrazeni");
  connect(tables);
  work.setQuery(QueryKind::ColumnProbe);
  work.open();
  EXPECT_FALSE(work.hasField("DatumVyrazeni"));
  EXPECT_TRUE(work.hasField("nazev"));
  // The data set is still open from the probe, and setQuery refuses an open one, so OpenError has
  // to close it first for this message to come back.
  EXPECT_EQ(OpenError(work, QueryKind::ActiveAppliances, "1"), MissingColumn("DatumVyrazeni", "Spotrebic"));
}

// The probe is there for the columns, which an empty table has as well. With two rows stored, the
// result holds just the first.
TEST_F(QueryTest, ColumnProbeReadsAtMostOneRow) {
  auto tables = SourceTables::Standard();
  connect(tables);
  work.setQuery(QueryKind::ColumnProbe);
  work.open();
  EXPECT_EQ(work.rowCount(), 0);
  EXPECT_TRUE(work.hasField("DatumVyrazeni"));
  work.close();

  // The data set and then its connection are closed before the same tables, now with two rows, are
  // connected again.
  connection.close();
  tables.addRow("Spotrebic", {{"Id", Cell::integer(1)}});
  tables.addRow("Spotrebic", {{"Id", Cell::integer(2)}});
  connect(tables);
  work.setQuery(QueryKind::ColumnProbe);
  work.open();
  EXPECT_EQ(work.rowCount(), 1);
  EXPECT_EQ(work.field("Id").asInt(), 1);
}

// When no row has the Id the query still opens. Each column then reads as null, with an empty text
// and the integer 0, so a caller can fill a form without a special case.
TEST_F(QueryTest, CustomerRowOrEmptyTextsWhenNoRowHasTheId) {
  auto tables = SourceTables::Standard();
  tables.addRow("Zakaznik", {{"Id", Cell::integer(1)}, {"Firma", Cell::text("První")}});
  tables.addRow("Zakaznik", {{"Id", Cell::integer(2)}, {"Firma", Cell::text("Druhá")}, {"Tel", Cell::text("123")}});
  connect(tables);
  work.setQuery(QueryKind::CustomerRow, "2");
  work.open();
  EXPECT_EQ(work.rowCount(), 1);
  EXPECT_EQ(work.field("Firma").asText(), "Druhá");
  EXPECT_EQ(work.field("TEL").asText(), "123");
  EXPECT_EQ(work.field("Email").asText(), "");

  EXPECT_EQ(OpenError(work, QueryKind::CustomerRow, "3"), "");
  EXPECT_TRUE(work.atEnd());
  for (const char* column :
       {"Firma", "Ulice", "Mesto", "PSC", "IC", "Osoba", "Tel", "Email", "Poznamka1", "Poznamka2"}) {
    EXPECT_TRUE(work.field(column).isNull()) << column;
    EXPECT_EQ(work.field(column).asText(), "") << column;
  }
  EXPECT_EQ(work.field("Id").asInt(), 0);
}

// The Id is checked as text before the file is touched. The file is therefore made unreadable
// after connecting: a query that read first would report the file, not the Id.
TEST_F(QueryTest, AnIdThatIsNoIntegerFailsBeforeAnythingIsRead) {
  connect(SourceTables::Standard());
  // Nothing may be read: with the file gone, reading would fail differently.
#ifdef _WIN32
  // Windows keeps the name of a file that is open (here by the connection) until it is closed;
  // emptied, the file fails to read just as clearly.
  std::ofstream(testsupport::pathOf(path), std::ios::trunc | std::ios::binary).close();
  const std::string gone =
      "Soubor zdroj.mdb je prázdný, není to databáze Accessu. Otevřete soubor databáze Accessu (.mdb nebo .accdb).";
#else
  std::remove(path.c_str());
  const std::string gone = "Soubor " + path + " neexistuje. Zkontrolujte cestu a název souboru.";
#endif
  // Near misses that a lenient parser would take: spaces on either side, a plus sign, digits
  // followed by a letter, hex, and decimals with either separator. The last one consists of digits
  // only but is too large even for 64 bits.
  for (const std::string bad :
       {"", "abc", "12a", " 12", "12 ", "1.5", "1,5", "-", "+3", "0x10", "99999999999999999999"}) {
    for (QueryKind query :
         {QueryKind::Appliances, QueryKind::ActiveAppliances, QueryKind::CustomerRow, QueryKind::Measurements}) {
      EXPECT_EQ(OpenError(work, query, bad),
                "Id '" + bad + "' není celé číslo, podle kterého by šlo hledat. Opravte ho v Accessu.")
          << bad;
    }
  }
  // The counterpart: a valid Id does get as far as the file and reports it gone. This proves that
  // the file really was unreadable during the loop above.
  EXPECT_EQ(OpenError(work, QueryKind::CustomerRow, "1"), gone);
}

// The tables hold no rows, so the errors must come from the table definitions alone. Each case
// takes away one table or one column and expects the message to name exactly that.
TEST_F(QueryTest, MissingTablesAndColumnsAreNamed) {
  const struct {
    std::string removeTable, removeColumnOf, removeColumn;
    QueryKind query;
    std::string message;
  } cases[] = {
      {"Zakaznik", "", "", QueryKind::CustomerList, MissingTable("Zakaznik")},
      {"Zakaznik", "", "", QueryKind::CustomerRow, MissingTable("Zakaznik")},
      {"Spotrebic", "", "", QueryKind::ColumnProbe, MissingTable("Spotrebic")},
      {"Spotrebic", "", "", QueryKind::Appliances, MissingTable("Spotrebic")},
      {"Spotrebic", "", "", QueryKind::ActiveAppliances, MissingTable("Spotrebic")},
      {"", "Spotrebic", "Zakaznik_id", QueryKind::Appliances, MissingColumn("Zakaznik_id", "Spotrebic")},
      {"", "Spotrebic", "Zakaznik_id", QueryKind::ActiveAppliances, MissingColumn("Zakaznik_id", "Spotrebic")},
      {"", "Zakaznik", "Id", QueryKind::CustomerRow, MissingColumn("Id", "Zakaznik")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto tables = SourceTables::Standard();
    // Each case fills either removeTable or the pair for a column and leaves the other empty; the
    // empty one is skipped.
    if (!c.removeTable.empty()) tables.RemoveTable(c.removeTable);
    if (!c.removeColumn.empty()) tables.RemoveColumn(c.removeColumnOf, c.removeColumn);
    CaseSource own(tables);
    EXPECT_EQ(OpenError(own.dataSet, c.query, "1"), c.message);
  }
}

// Letter case is ignored for accented letters too, "Č" with "č" and "Ó" with "ó", which a
// comparison of ASCII letters alone would miss. Accents, spaces and length still count: "Kod@",
// "Nazev " and "Naze" find nothing.
TEST_F(QueryTest, ColumnsAreFoundWithLetterCaseIgnored) {
  auto tables = SourceTables::Standard();
  tables.SetColumn("Spotrebic", "Nazev", ColType::Text, "NAZEV");
  tables.SetColumn("Spotrebic", "Typ", ColType::Text, "typ");
  tables.SetColumn("Spotrebic", "Poznámka Č", ColType::Text);
  tables.SetColumn("Spotrebic", "Kód@", ColType::Text);
  tables.addRow("Spotrebic", {{"Zakaznik_id", Cell::integer(4)},
                              {"NAZEV", Cell::text("Lampa")},
                              {"typ", Cell::text("X")},
                              {"Poznámka Č", Cell::text("p")},
                              {"Kód@", Cell::text("k")}});
  connect(tables);
  work.setQuery(QueryKind::Appliances, "4");
  work.open();
  EXPECT_EQ(work.field("Nazev").asText(), "Lampa");
  EXPECT_EQ(work.field("TYP").asText(), "X");
  // fieldNameAt gives the name as the table spells it, not as the lookup did, and changing the
  // spelling leaves the column at its position.
  EXPECT_EQ(work.fieldNameAt(2), "NAZEV");
  for (const char* spelling : {"Poznámka Č", "POZNÁMKA Č", "poznámka č"})
    EXPECT_EQ(work.field(spelling).asText(), "p") << spelling;
  EXPECT_EQ(work.field("KÓD@").asText(), "k");
  // Only letters pair up: "@" and "`" differ by the same bit as "A" and "a".
  for (const char* other : {"Kód`", "Kod@", "Nazev ", "Naze", "Poznámka", ""})
    EXPECT_FALSE(work.hasField(other)) << other;
}

TEST_F(QueryTest, ColumnsTheResultLacksNameTheColumnAndItsTable) {
  auto tables = SourceTables::Standard();
  tables.RemoveColumn("Spotrebic", "KodRFID");
  tables.addRow("Spotrebic", {{"Zakaznik_id", Cell::integer(1)}});
  connect(tables);
  // Two data sets with different names must give the same message, as it speaks of the column and
  // the table only.
  for (SourceQuery* dataSet : {&work, &grid}) {
    dataSet->setQuery(QueryKind::Appliances, "1");
    dataSet->open();
    try {
      dataSet->field("KodRFID");
      ADD_FAILURE();
    } catch (const SourceError& e) {
      EXPECT_EQ(std::string(e.what()), MissingColumn("KodRFID", "Spotrebic"));
    }
    EXPECT_FALSE(dataSet->hasField("KodRFID"));
  }
  // A closed data set has no columns at all.
  work.close();
  // On a closed data set field() throws while hasField() just answers false, so hasField() may be
  // called at any time.
  EXPECT_THROW(work.field("Nazev"), SourceError);
  EXPECT_FALSE(work.hasField("Nazev"));
}

// Whether a form is offered depends on the type of the column, not on the value in the row. A
// wrong type therefore shows up on the first read and not first on the row that happens to be
// filled.
TEST_F(QueryTest, AFormTheColumnDoesNotOfferIsRefusedEvenForNull) {
  auto tables = SourceTables::Standard();
  // Prohlidka becomes a Long column here, so that reading it as a Boolean has to be refused
  // although its value 1 could pass for true.
  tables.SetColumn("Spotrebic", "Prohlidka", ColType::Long);
  tables.addRow("Spotrebic",
                {{"Zakaznik_id", Cell::integer(1)}, {"Prohlidka", Cell::integer(1)}, {"Nazev", Cell::text("x")}});
  tables.addRow("Spotrebic", {{"Zakaznik_id", Cell::integer(1)}});
  connect(tables);
  const struct {
    const char* column;
    const char* type;
  } cases[] = {{"Prohlidka", "Boolean"},     {"Nazev", "Integer"},    {"Poznamka", "Integer"},
               {"DatumVyrazeni", "Integer"}, {"Nazev", "DateTime"},   {"JmenProud", "DateTime"},
               {"Nazev", "Boolean"},         {"JmenProud", "Boolean"}};
  // What the column cannot be read as, and the Access type it would need.
  const std::map<std::string, std::pair<std::string, std::string>> wording = {
      {"Boolean", {"ano/ne", "Ano/Ne"}}, {"Integer", {"celé číslo", "číslo"}}, {"DateTime", {"datum", "Datum a čas"}}};
  work.setQuery(QueryKind::Appliances, "1");
  work.open();
  // The first row has values in Prohlidka and Nazev, the second has null in all the columns tried;
  // both must be refused with the same message.
  for (int row = 0; row < 2; ++row) {
    for (const auto& c : cases) {
      // Fetched outside the try block, so a failed lookup of the column ends the test instead of
      // being compared with the message for a wrong type.
      const SourceField& field = work.field(c.column);
      const std::string type = c.type;
      try {
        if (type == "Boolean")
          field.asBool();
        else if (type == "Integer")
          field.asInt();
        else
          field.asDayNumber();
        ADD_FAILURE() << c.column << " as " << c.type;
      } catch (const SourceError& e) {
        const auto& [asWhat, accessType] = wording.at(type);
        // For JmenProud as DateTime the text is "Sloupec JmenProud v tabulce Spotrebic nelze číst
        // jako datum. Změňte v Accessu jeho typ na Datum a čas."
        EXPECT_EQ(std::string(e.what()), "Sloupec " + std::string(c.column) + " v tabulce Spotrebic nelze číst jako " +
                                             asWhat + ". Změňte v Accessu jeho typ na " + accessType + ".");
      }
    }
    work.next();
  }
}

// One row per case: the customer table gets a column of each type; each row fills one.
TEST_F(QueryTest, ValueFormsOfEveryColumnType) {
  auto tables = SourceTables::Standard();
  for (const auto& [name, type] : std::vector<std::pair<std::string, ColType>>{{"Ano", ColType::Boolean},
                                                                               {"Bajt", ColType::Byte},
                                                                               {"Cele", ColType::Integer},
                                                                               {"Dlouhe", ColType::Long},
                                                                               {"Mena", ColType::Currency},
                                                                               {"Jednoducha", ColType::Single},
                                                                               {"Dvojita", ColType::Double},
                                                                               {"Datum", ColType::DateTime},
                                                                               {"Text", ColType::Text},
                                                                               {"Memo", ColType::Memo}})
    tables.SetColumn("Zakaznik", name, type);
  // Longer than a page of a Jet file, which has 2 or 4 KB, so the text cannot lie within a single
  // row.
  const std::string longMemo(20000, 'x');
  // Halves round to the even neighbour in asInt: 12,5 gives 12 and 13,5 gives 14, -2,5 gives -2
  // and 3,5 gives 4. Currency cells are scaled by 10000, so 125000 is 12,5. Dates count days from
  // 30.12.1899 and the fraction runs forward even below zero: -1.25 is day -1, 29.12.1899, plus a
  // quarter of a day, 6:00. At midnight the time is left out.
  const struct {
    const char* column;
    Cell cell;
    std::string text;
    // The loop below does not look at this for the Boolean, date, text and memo columns; their 0
    // is mere filler.
    std::optional<int> integer;  // asInt where the column offers it; none: out of range
  } cases[] = {
      {"Ano", Cell::boolean(true), "True", 0},
      {"Ano", Cell::boolean(false), "False", 0},
      {"Bajt", Cell::integer(255), "255", 255},
      {"Cele", Cell::integer(-32768), "-32768", -32768},
      {"Dlouhe", Cell::integer(-2147483647 - 1), "-2147483648", -2147483647 - 1},
      {"Dlouhe", Cell::null(), "", 0},
      {"Mena", Cell::currency(125000), "12,5", 12},
      {"Mena", Cell::currency(135000), "13,5", 14},
      {"Mena", Cell::currency(-1), "-0,0001", 0},
      {"Mena", Cell::currency(30000), "3", 3},
      {"Jednoducha", Cell::single(0.1f), "0,1", 0},
      {"Jednoducha", Cell::single(-2.5f), "-2,5", -2},
      {"Dvojita", Cell::real(0.1 + 0.2), "0,3", 0},
      {"Dvojita", Cell::real(1.0 / 3), "0,333333333333333", 0},
      {"Dvojita", Cell::real(3.5), "3,5", 4},
      {"Dvojita", Cell::real(1e20), "1E20", std::nullopt},
      {"Datum", Cell::date(45000.5), "15.3.2023 12:00:00", 0},
      {"Datum", Cell::date(45000), "15.3.2023", 0},
      {"Datum", Cell::date(-1.25), "29.12.1899 6:00:00", 0},
      {"Datum", Cell::null(), "", 0},
      {"Text", Cell::text("Žluťoučký kůň 😀 ‘a’"), "Žluťoučký kůň 😀 ‘a’", 0},
      {"Text", Cell::text(""), "", 0},
      {"Memo", Cell::text(longMemo), longMemo, 0},
  };
  int id = 0;
  // Rows are added in the order of the cases and the list keeps stored order, so row n of the
  // result belongs to case n and one next() per case keeps the two in step.
  for (const auto& c : cases) tables.addRow("Zakaznik", {{"Id", Cell::integer(++id)}, {c.column, c.cell}});
  connect(tables);
  work.setQuery(QueryKind::CustomerList);
  work.open();
  ASSERT_EQ(work.rowCount(), static_cast<int>(std::size(cases)));
  for (const auto& c : cases) {
    // The text is cut to 30 bytes, so that the long memo does not flood a failure message.
    SCOPED_TRACE(std::string(c.column) + " " + c.text.substr(0, 30));
    const SourceField& field = work.field(c.column);
    EXPECT_EQ(field.asText(), c.text);
    // The search has no upper bound. It ends because field() above has already found the column
    // and would have thrown otherwise.
    int column = 0;
    while (work.fieldNameAt(column) != c.column) ++column;
    EXPECT_EQ(work.textAt(work.rowIndex(), column), c.text);
    // An empty text is not null, though both read as "". Whoever needs the difference has to ask
    // isNull().
    EXPECT_EQ(field.isNull(), c.cell.kind == Cell::Kind::Null);
    const std::string name = c.column;
    if (name == "Ano") {
      EXPECT_EQ(field.asBool(), c.cell.b);
    } else if (name == "Datum") {
      // Null reads as day 0, which is also the number of a real date, 30.12.1899; isNull() tells
      // them apart.
      EXPECT_EQ(field.asDayNumber(), c.cell.kind == Cell::Kind::Null ? 0 : c.cell.d);
    } else if (name != "Text" && name != "Memo") {
      // 1e20 does not fit into an int and must throw; a cut-off or wrapped number would look like
      // a real value.
      if (c.integer)
        EXPECT_EQ(field.asInt(), *c.integer);
      else
        EXPECT_THROW(field.asInt(), SourceError);
    }
    work.next();
  }
}

// textAt and isNullAt take a row and a column and leave the cursor alone, whereas fieldAt takes a
// column of the current row. Positions just outside the result throw: row 2 of two rows, column 23
// of 23, and column -1.
TEST_F(QueryTest, GridReadsAnyRowByPosition) {
  auto tables = SourceTables::Standard();
  tables.addRow("Spotrebic",
                {{"Id", Cell::integer(1)}, {"Zakaznik_id", Cell::integer(9)}, {"JmenProud", Cell::real(2.5)}});
  tables.addRow("Spotrebic", {{"Id", Cell::integer(2)}, {"Zakaznik_id", Cell::integer(9)}, {"Nazev", Cell::text("B")}});
  connect(tables);
  grid.setQuery(QueryKind::Appliances, "9");
  grid.open();
  const int nazev = 2, proud = 14;
  EXPECT_EQ(grid.fieldNameAt(proud), "JmenProud");
  EXPECT_EQ(grid.fieldTypeAt(proud), FieldType::Double);
  EXPECT_EQ(grid.fieldTypeAt(nazev), FieldType::Text);
  EXPECT_EQ(grid.textAt(0, proud), "2,5");
  EXPECT_TRUE(grid.isNullAt(0, nazev));
  EXPECT_EQ(grid.textAt(1, nazev), "B");
  EXPECT_EQ(grid.rowIndex(), 0);  // reading by position does not move
  EXPECT_THROW(grid.textAt(2, 0), SourceError);
  EXPECT_THROW(grid.textAt(0, 23), SourceError);
  EXPECT_THROW(grid.fieldAt(-1), SourceError);
  // The current row is still the first after all the reads of row 1 and the failed ones, so this
  // is Id 1.
  EXPECT_EQ(grid.fieldAt(0).asInt(), 1);
}

// Long notes of a customer's appliances are read from the file again when asked for, not kept
// in the result: the rows read the same, moving forward, by position and again, and next to
// short notes and empty ones.
TEST_F(QueryTest, LongNotesReadWholeWhenAskedFor) {
  auto tables = SourceTables::Standard();
  std::vector<std::string> notes;
  for (int i = 0; i < 6; ++i) {
    std::string note;
    // Notes 0 and 3 are long, at least 5000 and 20000 bytes, notes 1 and 4 are short, and 2 and 5
    // stay empty and are stored as null.
    if (i % 3 == 0) {
      while (note.size() < 5000u * static_cast<unsigned>(i + 1))
        note += "Přívod poškozen, vyměněn. " + std::to_string(i) + " ";
    } else if (i % 3 == 1) {
      note = "krátká " + std::to_string(i);
    }
    notes.push_back(note);
    tables.addRow("Spotrebic", {{"Id", Cell::integer(i + 1)},
                                {"Zakaznik_id", Cell::integer(i == 4 ? 8 : 9)},
                                {"Nazev", Cell::text("S" + std::to_string(i))},
                                {"Poznamka", note.empty() ? Cell::null() : Cell::text(note)}});
  }
  connect(tables);
  grid.setQuery(QueryKind::Appliances, "9");
  grid.open();
  // Note 4 is missing because that appliance belongs to customer 8. From there on result rows and
  // note numbers differ: row 4 holds note 5.
  const std::vector<std::string> expected = {notes[0], notes[1], notes[2], notes[3], notes[5]};
  EXPECT_EQ(ColumnTexts(grid, "Poznamka"), expected);
  EXPECT_EQ(ColumnTexts(grid, "Nazev"), (std::vector<std::string>{"S0", "S1", "S2", "S3", "S5"}));
  int poznamka = 0;
  while (poznamka < grid.fieldCount() && grid.fieldNameAt(poznamka) != "Poznamka") ++poznamka;
  // The loop above stops at fieldCount() when the column is missing; the test must end here then,
  // as the reads below would use a position that does not exist.
  ASSERT_LT(poznamka, grid.fieldCount());
  // Jumps back, forward and to a row already read, so a long note must be found again by its row
  // and not by what was read last.
  for (int row : {3, 0, 4, 3, 2}) {
    EXPECT_EQ(grid.textAt(row, poznamka), expected[static_cast<std::size_t>(row)]) << row;
    // The empty notes were written as null, so here an empty text and null mean the same.
    EXPECT_EQ(grid.isNullAt(row, poznamka), expected[static_cast<std::size_t>(row)].empty()) << row;
  }
  // A full pass forward once more: the reads by position must not have disturbed it.
  EXPECT_EQ(ColumnTexts(grid, "Poznamka"), expected);
}

// The export's appliances, streamed, are the rows and values the held result gives, row by row and
// by position: over many pages of Jet 4 and Jet 3 files, between other customers' rows, with long
// notes kept elsewhere, short ones and none, and read again from the start.
TEST(StreamedAppliances, AreTheHeldRows) {
  // Both formats run through the same rows. The held result serves as the reference, so the test
  // needs no list of expected values.
  for (const testsupport::JetFormat format : {testsupport::JetFormat::Jet4, testsupport::JetFormat::Jet3}) {
    SCOPED_TRACE(static_cast<int>(format));
    auto tables = SourceTables::Standard();
    // Every fourth row belongs to customer 8, which is 225 of the 900, and leaves 675 for customer
    // 9. Ten rows, i = 0, 97 and so on up to 873, get a long note; two of them, 291 and 679, are
    // the other customer's.
    for (int i = 0; i < 900; ++i) {
      std::string note;
      if (i % 97 == 0) {
        while (note.size() < 6000) note += "Přívod poškozen, vyměněn. " + std::to_string(i) + " ";
      } else if (i % 3 == 1) {
        note = "krátká " + std::to_string(i);
      }
      tables.addRow("Spotrebic", {{"Id", Cell::integer(i + 1)},
                                  {"Zakaznik_id", Cell::integer(i % 4 == 3 ? 8 : 9)},
                                  {"Nazev", Cell::text("Spotřebič číslo " + std::to_string(i))},
                                  {"Poznamka", note.empty() ? Cell::null() : Cell::text(note)}});
    }
    // Declared before the connection and the queries, so it is destroyed after them; C++ destroys
    // locals in reverse order.
    TempFolder folder;
    testsupport::WriterOptions options;
    options.format = format;
    tables.write(folder.file("s.mdb"), options);
    SourceDatabase connection;
    connection.open(folder.file("s.mdb"));
    // Both queries use one connection and are read in turns below, so reading one must not upset
    // the place of the other.
    SourceQuery held("grid", connection), streamed("work", connection);
    for (SourceQuery* query : {&held, &streamed}) {
      query->setQuery(QueryKind::Appliances, "9");
      // Streaming is chosen after the query is set and before it is opened.
      if (query == &streamed) query->setStreamed();
      query->open();
    }
    // The count is known right after opening, before a single row has been stepped through,
    // although the rows are streamed.
    ASSERT_EQ(streamed.rowCount(), 675);
    ASSERT_EQ(streamed.rowCount(), held.rowCount());
    ASSERT_EQ(streamed.fieldCount(), held.fieldCount());
    // The second pass starts from a stream that has run to its end, so first() has to bring it
    // back to the first row.
    for (int pass = 0; pass < 2; ++pass) {
      held.first();
      streamed.first();
      // Both cursors move together, one next() each per row, so that equal row numbers are
      // compared throughout.
      for (int row = 0; row < held.rowCount(); ++row, held.next(), streamed.next()) {
        ASSERT_FALSE(streamed.atEnd());
        ASSERT_EQ(streamed.rowIndex(), row);
        for (int c = 0; c < held.fieldCount(); ++c)
          ASSERT_EQ(streamed.fieldAt(c).asText(), held.fieldAt(c).asText()) << row << " " << held.fieldNameAt(c);
      }
      EXPECT_TRUE(streamed.atEnd());
    }
    // The last row, back to the first, then one row twice, then forward. A stream that could only
    // go on from where it stands would fail on the way back.
    for (int row : {674, 0, 24, 24, 300}) {
      for (int c = 0; c < held.fieldCount(); ++c) {
        EXPECT_EQ(streamed.textAt(row, c), held.textAt(row, c)) << row << " " << c;
        EXPECT_EQ(streamed.isNullAt(row, c), held.isNullAt(row, c)) << row << " " << c;
      }
    }
  }
}

// A data set goes through setQuery, open and close in this order. A refused setQuery leaves the
// old query in place, and after close() rowCount() throws while atEnd() is true, so a reading loop
// simply ends.
TEST_F(QueryTest, QueryIsSetOnlyWhileClosed) {
  connect(SourceTables::Standard());
  work.setQuery(QueryKind::CustomerList);
  work.open();
  work.open();  // already open: nothing happens
  EXPECT_THROW(work.setQuery(QueryKind::ColumnProbe), SourceError);
  EXPECT_EQ(work.currentQuery(), QueryKind::CustomerList);
  work.close();
  EXPECT_THROW(work.rowCount(), SourceError);
  EXPECT_TRUE(work.atEnd());
  SourceQuery fresh("grid", connection);
  EXPECT_THROW(fresh.open(), SourceError);  // no query yet
}

// Jet 3 stores text as single bytes in the code page of the file. In 1250 the letter "ř" is the
// byte F8, which 1252 would show as "ø", so the reader has to follow the code page of the file and
// not a fixed one.
TEST_F(QueryTest, Jet3TextInCodePage1250ReadsAsUnicode) {
  auto tables = SourceTables::Standard();
  tables.addRow("Zakaznik", {{"Id", Cell::integer(1)}, {"Firma", Cell::text("Příliš žluťoučký kůň")}});
  testsupport::WriterOptions options;
  options.format = testsupport::JetFormat::Jet3;
  options.codePage = 1250;
  connect(tables, options);
  EXPECT_EQ(CustomerLines(work), (std::vector<std::string>{"1=Příliš žluťoučký kůň"}));
}

}  // namespace
}  // namespace dravelo::source

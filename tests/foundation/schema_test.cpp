/*
 * Runs the statements of kCreateTableStatements on a real SQLite file and checks what they
 * produce: the tables and their order, the columns with their declared types, the way values are
 * stored, and which rows are refused. The fixture creates the tables in SetUp; the tests then
 * write through SqliteDatabase and read through readStoredRows. Google Test builds a new fixture
 * object for each test, so rows written by one test do not reach another.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "StoredRows.h"
#include "TestTempFolder.h"
#include "export/TargetSchema.h"
#include "sqlite/SqliteDatabase.h"

namespace dravelo {
namespace {

using testsupport::readStoredRows;
using testsupport::TempFolder;

class TargetSchemaTest : public testing::Test {
 protected:
  void SetUp() override {
    // The connection is local to SetUp and closes at its end, so each test begins with the tables
    // created and no connection left open.
    SqliteDatabase db(m_file);
    for (const char* statement : kCreateTableStatements) db.execute(statement);
  }
  TempFolder m_folder;
  // Initialised from m_folder, so it has to stay declared after it: members are initialised in the
  // order of declaration.
  const std::string m_file = m_folder.file("target.sqlite");
};

TEST_F(TargetSchemaTest, CreatesTheThreeTablesInOrderAsWritten) {
  // sqlite_master gives the tables in creation order by rowid, and its sql column holds the text
  // of the CREATE statement. The filter leaves out tables that SQLite makes for itself, such as
  // sqlite_sequence.
  const auto rows = readStoredRows(m_file,
                                   "SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                   "AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
  ASSERT_EQ(rows.size(), 3u);
  const char* names[] = {"spotrebice", "mereni", "nastaveni"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i][0].text, names[i]);
    EXPECT_EQ(rows[i][1].text, kCreateTableStatements[i]);
  }
}

TEST_F(TargetSchemaTest, ColumnsAndDeclaredTypes) {
  struct Table {
    const char* name;
    std::vector<std::string> columns;  // "name type"
  };
  const Table tables[] = {
      {"spotrebice",
       {"Id INTEGER",
        "Nazev VARCHAR(30)",
        "Typ VARCHAR(30)",
        "Vyrobce VARCHAR(30)",
        "KodRFID VARCHAR(30)",
        "CarovyKod VARCHAR(30)",
        "InventarniCislo VARCHAR(30)",
        "VyrobniCislo VARCHAR(30)",
        "Budova VARCHAR(30)",
        "Mistnost VARCHAR(30)",
        "HmotnaOdpoved VARCHAR(30)",
        "RokVyroby INTEGER",
        "JmenNapeti INTEGER",
        "JmenProud REAL",
        "JmenPrikon INTEGER",
        "DelkaSitPrivodu REAL",
        "SkupPouz VARCHAR(2)",
        "TridaOchrany VARCHAR(4)",
        "TypNepripevSpotreb INTEGER",
        "Sestava INTEGER",
        "Poznamka TEXT"}},
      {"mereni",
       {"Id INTEGER", "Spotrebic_id INTEGER", "Revize_Zkouska INTEGER", "Prohlidka INTEGER",
        "PznKProhlidce VARCHAR(255)", "IzOdpor INTEGER", "OdporOchrVodice REAL", "DotykProud REAL", "RozdilProud REAL",
        "NahradUnikProud REAL", "Datum VARCHAR(10)", "DatumPristi VARCHAR(10)", "ZkouskaChodu INTEGER",
        "PznZkouskaChodu VARCHAR(255)", "RevTechnik VARCHAR(255)", "MerPristroj VARCHAR(255)",
        "MerPristroj2 VARCHAR(255)", "CelkoveHodnoceni INTEGER"}},
      {"nastaveni", {"Id INTEGER", "Klic VARCHAR(20)", "Hodnota VARCHAR(50)"}},
  };
  for (const Table& t : tables) {
    std::vector<std::string> got;
    for (const auto& row :
         readStoredRows(m_file, std::string("SELECT name, type FROM pragma_table_info('") + t.name + "')"))
      got.push_back(row[0].text + " " + row[1].text);
    EXPECT_EQ(got, t.columns) << t.name;
  }
}

TEST_F(TargetSchemaTest, StoresValuesByColumnAffinity) {
  {
    // The inner block closes this connection before the rows are read back.
    SqliteDatabase db(m_file);
    // The quoted '0.5' and '230' go into REAL columns and are converted to real numbers. The
    // 40-character name is kept whole, as SQLite does not enforce the length in VARCHAR(30).
    db.execute(
        "INSERT INTO spotrebice (Id, Nazev, JmenNapeti, JmenProud, DelkaSitPrivodu) "
        "VALUES (NULL, '1234567890123456789012345678901234567890', 230, '0.5', '230')");
    // Text that is no number stays text even in a REAL column, without an error.
    db.execute("INSERT INTO spotrebice (Id, JmenProud) VALUES (NULL, 'abc')");
    // NULL is accepted for Prohlidka, while the row with 2 there is refused.
    db.execute("INSERT INTO mereni (Spotrebic_id, Revize_Zkouska, Prohlidka) VALUES (2, 0, NULL)");
    EXPECT_THROW(db.execute("INSERT INTO mereni (Spotrebic_id, Revize_Zkouska, Prohlidka) VALUES (1, 0, 2)"),
                 SqliteError);
    db.execute("INSERT INTO nastaveni (Klic, Hodnota) VALUES ('Verze', '2026-06-22')");
    // A second row with the key 'Verze' is refused, so a setting cannot be stored twice.
    EXPECT_THROW(db.execute("INSERT INTO nastaveni (Klic, Hodnota) VALUES ('Verze', 'x')"), SqliteError);
  }
  const auto appliances = readStoredRows(m_file,
                                         "SELECT Id, Nazev, typeof(JmenNapeti), typeof(JmenProud), JmenProud, "
                                         "typeof(DelkaSitPrivodu) FROM spotrebice ORDER BY Id");
  ASSERT_EQ(appliances.size(), 2u);
  // Id was given as NULL in both inserts; SQLite numbered the rows 1 and 2 itself.
  EXPECT_EQ(appliances[0][0].text, "1");
  EXPECT_EQ(appliances[0][1].text.size(), 40u);
  EXPECT_EQ(appliances[0][2].text, "integer");
  EXPECT_EQ(appliances[0][3].text, "real");
  EXPECT_EQ(appliances[0][4].text, "0.5");
  EXPECT_EQ(appliances[0][5].text, "real");
  EXPECT_EQ(appliances[1][0].text, "2");
  EXPECT_EQ(appliances[1][3].text, "text");
  // One row in each table: the refused inserts left nothing behind.
  EXPECT_EQ(readStoredRows(m_file, "SELECT Id FROM mereni").size(), 1u);
  EXPECT_EQ(readStoredRows(m_file, "SELECT Id FROM nastaveni").size(), 1u);
}

TEST_F(TargetSchemaTest, CreatingAgainOnTheSameFileFails) {
  SqliteDatabase db(m_file);
  // Every statement has to fail by itself on an existing table, so running the export on a file
  // that already has these tables gives an error instead of mixing old and new data.
  for (const char* statement : kCreateTableStatements) EXPECT_THROW(db.execute(statement), SqliteError) << statement;
}

}  // namespace
}  // namespace dravelo

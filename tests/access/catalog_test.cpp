// Crafted catalogs: many catalog entries, each with a name of its own, that point at one table
// definition. Every entry is listed and read as a table that shares the definition's rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AccessWriter.h"
#include "TableDump.h"
#include "TestTempFolder.h"
#include "access/AccessFile.h"

namespace ts = dravelo::testsupport;
using dravelo::access::AccessError;
using dravelo::access::Database;
using dravelo::access::Value;
using ts::Cell;
using ts::ColType;

namespace {

std::string Listing(const Database& db) {
  std::ostringstream out;
  dravelo::cli::listTables(db, out);
  return out.str();
}

TEST(CraftedCatalog, ThousandsOfEntriesForOneDefinitionListItsRows) {
  constexpr int kEntries = 3000;  // the catalog spans many pages
  constexpr int kRows = 700;      // so does the table
  ts::TempFolder folder;
  const std::string path = folder.file("crafted.mdb");
  ts::AccessWriter writer;
  writer.addTable("Spotrebic", {{"Id", ColType::Long}, {"Nazev", ColType::Text, 40}});
  for (int i = 1; i < kEntries; ++i) writer.addCatalogEntry("Kopie" + std::to_string(i), "Spotrebic");
  for (int i = 0; i < kRows; ++i)
    writer.addRow("Spotrebic", {Cell::integer(i), Cell::text("radek " + std::to_string(i))});
  writer.save(path);

  auto db = Database::open(path);
  const auto tables = db->userTables();
  ASSERT_EQ(tables.size(), static_cast<std::size_t>(kEntries));
  std::string expected;
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = i == 0 ? "Spotrebic" : "Kopie" + std::to_string(i);
    EXPECT_EQ(tables[i].name, name);
    EXPECT_EQ(tables[i].definitionPage, tables[0].definitionPage) << name;
    expected += name + "\t" + std::to_string(kRows) + "\n";
  }
  EXPECT_EQ(Listing(*db), expected);

  // Any entry, in any letter case, reads the shared rows; one Table serves them all.
  const auto table = db->findTable("KOPIE2999");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table, db->findTable("kopie1"));
  EXPECT_EQ(table, db->findTable("Spotrebic"));
  EXPECT_EQ(table->name(), "Spotrebic");
  auto rows = db->scan(table, {0, 1});
  int n = 0;
  for (; rows.next(); ++n) {
    ASSERT_EQ(rows.get(0).kind, Value::Kind::Integer);
    EXPECT_EQ(rows.get(0).integer, n);
    EXPECT_EQ(rows.get(1).bytes, "radek " + std::to_string(n));
  }
  EXPECT_EQ(n, kRows);
  EXPECT_EQ(db->findTable("Kopie3000"), nullptr);
}

// Catalog order is kept; a name repeated in another letter case finds the first entry of that
// name, in the listing as well; an entry with ordinary flags is a user table whatever its name.
TEST(CraftedCatalog, RepeatedNamesFindTheFirstEntry) {
  ts::TempFolder folder;
  const std::string path = folder.file("names.mdb");
  ts::AccessWriter writer;
  writer.addTable("Spotrebic", {{"Id", ColType::Long}});
  writer.addTable("Mereni", {{"Id", ColType::Long}, {"Hodnota", ColType::Double}});
  writer.addCatalogEntry("MERENI", "Spotrebic");
  writer.addCatalogEntry("Zaloha", "Mereni");
  writer.addCatalogEntry("MSysKopie", "Spotrebic");
  writer.addCatalogEntry("Kopie", "Spotrebic");
  for (int i = 0; i < 3; ++i) writer.addRow("Spotrebic", {Cell::integer(i)});
  for (int i = 0; i < 5; ++i) writer.addRow("Mereni", {Cell::integer(i), Cell::real(i / 2.0)});
  writer.save(path);

  auto db = Database::open(path);
  EXPECT_EQ(Listing(*db), "Spotrebic\t3\nMereni\t5\nMERENI\t5\nZaloha\t5\nMSysKopie\t3\nKopie\t3\n");
  struct Case {
    const char* asked;
    const char* found;  // Table::Name: the first catalog entry of the definition
    std::size_t columns;
  };
  const Case cases[] = {
      {"mereni", "Mereni", 2},   {"MERENI", "Mereni", 2},       {"zaloha", "Mereni", 2},
      {"Kopie", "Spotrebic", 1}, {"SPOTREBIC", "Spotrebic", 1}, {"msyskopie", "Spotrebic", 1},
  };
  for (const Case& c : cases) {
    const auto table = db->findTable(c.asked);
    ASSERT_NE(table, nullptr) << c.asked;
    EXPECT_EQ(table->name(), c.found) << c.asked;
    EXPECT_EQ(table->columns().size(), c.columns) << c.asked;
  }
}

// Two definitions that continue on one page: a page belongs to one definition, so the one read
// second is damaged (and stays so when asked again), whichever it is; the other reads on.
TEST(CraftedCatalog, DefinitionsSharingAContinuationPage) {
  ts::TempFolder folder;
  const std::string source = folder.file("source.mdb");
  ts::AccessWriter writer;
  writer.addTable("Prvni", {{"Id", ColType::Long}});
  writer.addTable("Druha", {{"Id", ColType::Long}});
  writer.addRow("Prvni", {Cell::integer(1)});
  writer.addRow("Druha", {Cell::integer(2)});
  writer.save(source);

  std::string bytes;
  {
    std::ifstream in(source, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
  }
  constexpr std::uint32_t kPageSize = 4096;
  const auto shared = static_cast<std::uint32_t>(bytes.size() / kPageSize);
  std::string continuation(kPageSize, '\0');
  continuation[0] = 0x02;  // a definition page that continues nowhere
  continuation[1] = 0x01;
  bytes += continuation;
  for (const auto& t : Database::open(source)->userTables())
    std::memcpy(bytes.data() + static_cast<std::size_t>(t.definitionPage) * kPageSize + 4, &shared, 4);
  const std::string path = folder.file("shared.mdb");
  std::ofstream(path, std::ios::binary) << bytes;

  const char* const orders[][2] = {{"Prvni", "Druha"}, {"Druha", "Prvni"}};
  for (const auto& order : orders) {
    auto db = Database::open(path);
    const auto first = db->findTable(order[0]);
    ASSERT_NE(first, nullptr);
    const std::string message =
        "Soubor shared.mdb je poškozený (stránka " + std::to_string(shared) + ", definice tabulky " + order[1] +
        "). Opravte ho v Accessu příkazem Zkomprimovat a opravit databázi, nebo otevřete jeho zálohu.";
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        db->findTable(order[1]);
        ADD_FAILURE() << order[1] << " read after " << order[0];
      } catch (const AccessError& e) {
        EXPECT_EQ(std::string(e.what()), message);
      }
    }
    auto rows = db->scan(first, {0});
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.get(0).integer, order[0] == std::string("Prvni") ? 1 : 2);
    EXPECT_FALSE(rows.next());
  }
}

}  // namespace

// Writes small Access files for the fuzz corpora: into the folder given on the command line,
// every column kind the fixture writer knows, nulls, short and long memos, calculated columns,
// Jet 3, Jet 4 and .accdb, rows older than a column, a link; with --source, source databases of
// the inspection program's tables instead (a few customers, appliances and measurements, and the
// sample database), for the export's fuzzer. Small seeds keep the fuzzer's runs fast.
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "AccessWriter.h"
#include "SourceSchema.h"

using namespace dravelo::testsupport;

namespace {

TableData Mixed() {
  TableData t{"Mixed",
              {{"Yes", ColType::Boolean},
               {"B", ColType::Byte},
               {"I", ColType::Integer},
               {"L", ColType::Long},
               {"C", ColType::Currency},
               {"S", ColType::Single},
               {"D", ColType::Double},
               {"When", ColType::DateTime},
               {"Name", ColType::Text, 40},
               {"Note", ColType::Memo}},
              {}};
  for (int i = 0; i < 12; ++i) {
    const bool nulls = i % 4 == 3;
    t.rows.push_back({Cell::Bool(i % 2 == 0), nulls ? Cell::Null() : Cell::Int(i * 20), Cell::Int(-i * 300),
                      nulls ? Cell::Null() : Cell::Int(i * 100000), Cell::Currency(i * 12345), Cell::Single(i / 3.0f),
                      Cell::Double(i * 1e10), Cell::Date(-700.25 + i * 1000),
                      nulls ? Cell::Null() : Cell::Text("row " + std::to_string(i)),
                      i == 5 ? Cell::Text(std::string(9000, 'm')) : Cell::Text("short note " + std::to_string(i))});
  }
  return t;
}

TableData Small() {
  return {"Small",
          {{"Id", ColType::Long}, {"Text", ColType::Text, 10}},
          {{Cell::Int(1), Cell::Text("a")}, {Cell::Int(2), Cell::Null()}}};
}

// The results of calculated columns (.accdb only): each kind, a missing result, and a Yes/No
// and a Decimal declared as another type than their result's.
TableData Calculated() {
  const std::string longText(3000, 'v');
  TableData t{"Vypocty",
              {{"Id", ColType::Long},
               ColumnDef::Calculated("Ano", ColType::Boolean),
               ColumnDef::Calculated("AnoCislo", ColType::Boolean, ColType::Integer),
               ColumnDef::Calculated("Podil", ColType::Decimal),
               ColumnDef::Calculated("Tydne", ColType::Decimal, ColType::Double),
               ColumnDef::Calculated("Jmeno", ColType::Text),
               ColumnDef::Calculated("Popis", ColType::Memo),
               ColumnDef::Calculated("Delka", ColType::Long),
               ColumnDef::Calculated("Mesicne", ColType::Currency),
               ColumnDef::Calculated("Splatnost", ColType::DateTime)},
              {}};
  for (int i = 0; i < 6; ++i) {
    const bool nulls = i % 3 == 2;
    const auto orNull = [nulls](Cell c) { return nulls ? Cell::Null() : c; };
    t.rows.push_back({Cell::Int(i), orNull(Cell::Bool(i % 2 == 0)), orNull(Cell::Bool(i % 2 != 0)),
                      orNull(Cell::Decimal(-1923076923LL * (i + 1), 5)), orNull(Cell::Decimal(192307692307692LL, 10)),
                      orNull(Cell::Text("Novák, Jan " + std::to_string(i))),
                      orNull(Cell::Text(i == 1 ? longText : "krátký popis")), orNull(Cell::Int(-12 * i)),
                      orNull(Cell::Currency(833333333LL * i)), orNull(Cell::Date(45000.25 + i))});
  }
  return t;
}

// A small source database: two customers, appliances of each (one out of service, one with a
// memo long enough to be read again when asked for), two measurements each, a technician and
// an instrument.
std::vector<TableData> Source() {
  std::vector<TableData> tables = SourceSchema();
  const auto table = [&tables](const char* name) -> TableData& {
    for (TableData& t : tables)
      if (t.name == name) return t;
    throw std::runtime_error(std::string("no table ") + name + " in the source schema");
  };
  table("Zakaznik").rows = {
      {Cell::Int(1), Cell::Text("Elektro Novák s.r.o."), Cell::Text("Husova 12"), Cell::Text("Brno"),
       Cell::Text("602 00"), Cell::Text("25512345"), Cell::Text("Ing. Petr Novák"), Cell::Text("543 210 987"),
       Cell::Text("novak@example.cz"), Cell::Text("Revize v březnu"), Cell::Text("Klíče na vrátnici.")},
      {Cell::Int(2), Cell::Text("Pekárna „U klasu“"), Cell::Null(), Cell::Text("Třebíč"), Cell::Null(), Cell::Null(),
       Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Null()}};
  table("RevTechnik").rows = {{Cell::Int(1), Cell::Text("Jana Malá"), Cell::Text("č. 557/2021")}};
  table("MerPristroj").rows = {
      {Cell::Int(1), Cell::Text("OHMIRA 2051"), Cell::Text("OH-0442"), Cell::Text("KL 2024/118")}};
  const std::string longNote(5000, 'p');
  const auto appliance = [&](int id, int customer, const std::string& note, Cell retired) {
    return std::vector<Cell>{Cell::Int(id),
                             Cell::Int(customer),
                             Cell::Text("Vrtačka příklepová"),
                             Cell::Text("PSB 500 RE"),
                             Cell::Text("Bosch"),
                             Cell::Null(),
                             Cell::Text("859100007919"),
                             Cell::Text("INV-" + std::to_string(1000 + id)),
                             Cell::Text("SN123456"),
                             Cell::Text("Dílna"),
                             Cell::Text("dílna 2"),
                             Cell::Null(),
                             Cell::Int(2015),
                             Cell::Int(230),
                             Cell::Double(2.2),
                             Cell::Int(500),
                             Cell::Double(2.5),
                             Cell::Text("A"),
                             Cell::Text("II"),
                             Cell::Int(2),
                             Cell::Int(0),
                             TextOrNull(note),
                             retired};
  };
  table("Spotrebic").rows = {appliance(1, 1, "", Cell::Null()), appliance(2, 1, longNote, Cell::Null()),
                             appliance(3, 1, "Vyřazeno.", Cell::Date(DayNumber(2024, 3, 1))),
                             appliance(4, 2, "Zapůjčeno; vráceno.\r\nDruhý řádek.", Cell::Null())};
  int id = 1;
  for (int a = 1; a <= 4; ++a) {
    for (int m = 0; m < 2; ++m, ++id) {
      const double date = DayNumber(2023 + m, 1 + a, 10) + 0.375;
      table("Mereni").rows.push_back({Cell::Int(id),
                                      Cell::Int(a),
                                      Cell::Date(date),
                                      Cell::Date(date + 365),
                                      Cell::Bool(true),
                                      m == 0 ? Cell::Null() : Cell::Text("Prasklý kryt"),
                                      Cell::Int(0),
                                      Cell::Int(150 + a),
                                      m == 1 ? Cell::Null() : Cell::Int(0),
                                      Cell::Int(0),
                                      Cell::Int(0),
                                      Cell::Null(),
                                      Cell::Double(0),
                                      Cell::Double(0.12),
                                      Cell::Double(0.05),
                                      Cell::Double(0),
                                      Cell::Double(0),
                                      Cell::Double(0.21),
                                      Cell::Bool(true),
                                      Cell::Null(),
                                      Cell::Bool(m == 0),
                                      Cell::Int(1),
                                      m == 1 ? Cell::Null() : Cell::Int(1)});
    }
  }
  return tables;
}

void WriteSourceSeeds(const std::string& dir) {
  WriteAccessFile(dir + "/source-jet4.mdb", Source());
  WriterOptions jet3;
  jet3.format = JetFormat::Jet3;
  WriteAccessFile(dir + "/source-jet3.mdb", Source(), jet3);
  // Ordinary columns beside calculated ones in the customer's table.
  WriterOptions ace;
  ace.format = JetFormat::Ace14;
  ace.compressUnicode = true;
  std::vector<TableData> withCalculated = Source();
  for (TableData& t : withCalculated) {
    if (t.name != "Zakaznik") continue;
    t.columns.push_back(ColumnDef::Calculated("Aktivni", ColType::Boolean));
    t.rows[0].push_back(Cell::Bool(true));
    t.rows[1].push_back(Cell::Null());
  }
  WriteAccessFile(dir + "/source-ace14.accdb", withCalculated, ace);
  WriteSampleDatabase(dir + "/ukazka.mdb");
}

std::uint32_t u32(const std::string& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The writer uses the inline page map for small tables; big tables get a map
// that lists bitmap pages. This rewrites a small Jet 4 file's first user table
// to the second kind (one bitmap page, appended), so that the fuzzer sees it
// without multi-megabyte inputs.
void UseBitmapPageMap(const std::string& path) {
  constexpr std::size_t kPage = 4096;
  std::ifstream in(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::size_t def = 0;
  for (std::size_t p = 3; (p + 1) * kPage <= b.size() && def == 0; ++p) {
    if (b[p * kPage] == 0x02) def = p;
  }
  if (def == 0) throw std::runtime_error("no table definition in " + path);
  const std::uint32_t map = u32(b, def * kPage + 55);
  const std::size_t mapPage = map >> 8, mapRow = map & 0xFF;
  auto slot = [&](std::size_t row) {
    return static_cast<std::size_t>(static_cast<std::uint8_t>(b[mapPage * kPage + 14 + 2 * row]) |
                                    (static_cast<std::uint8_t>(b[mapPage * kPage + 15 + 2 * row]) << 8)) &
           0x1FFF;
  };
  const std::size_t start = mapPage * kPage + slot(mapRow);
  const std::size_t end = mapPage * kPage + (mapRow == 0 ? kPage : slot(mapRow - 1));
  if (b[start] != 0 || end - start < 9) throw std::runtime_error("unexpected page map in " + path);

  // The bitmap page: type 5, then one bit per page from page 0 on.
  const std::size_t bitmapPage = b.size() / kPage;
  std::string bitmap(kPage, '\0');
  bitmap[0] = 0x05;
  bitmap[1] = 0x01;
  const std::uint32_t first = u32(b, start + 1);
  for (std::size_t i = 0; start + 5 + i < end; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      if ((static_cast<std::uint8_t>(b[start + 5 + i]) >> bit) & 1) {
        const std::size_t page = first + i * 8 + bit;
        bitmap[4 + page / 8] = static_cast<char>(bitmap[4 + page / 8] | (1 << (page % 8)));
      }
    }
  }
  b += bitmap;
  std::memset(&b[start], 0, end - start);
  b[start] = 0x01;
  const auto number = static_cast<std::uint32_t>(bitmapPage);
  std::memcpy(&b[start + 1], &number, 4);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << b;
}

}  // namespace

int main(int argc, char** argv) {
  const bool source = argc == 3 && std::string(argv[1]) == "--source";
  if (argc != 2 && !source) {
    std::cerr << "usage: make_fuzz_seeds [--source] FOLDER\n";
    return 2;
  }
  const std::string dir = argv[argc - 1];
  try {
    if (source) {
      WriteSourceSeeds(dir);
      return 0;
    }
    WriterOptions jet4;
    jet4.compressUnicode = true;
    WriteAccessFile(dir + "/writer-jet4.mdb", {Mixed(), Small()}, jet4);

    WriteAccessFile(dir + "/writer-jet4-bitmap-page-map.mdb", {Mixed()});
    UseBitmapPageMap(dir + "/writer-jet4-bitmap-page-map.mdb");

    WriterOptions jet4Password;
    jet4Password.password = "secret";
    WriteAccessFile(dir + "/writer-jet4-password.mdb", {Small()}, jet4Password);

    WriterOptions jet3;
    jet3.format = JetFormat::Jet3;
    jet3.codePage = 1252;
    WriteAccessFile(dir + "/writer-jet3.mdb", {Mixed(), Small()}, jet3);

    WriterOptions ace;
    ace.format = JetFormat::Ace14;
    ace.compressUnicode = true;
    WriteAccessFile(dir + "/writer-ace14.accdb", {Mixed(), Small()}, ace);
    WriteAccessFile(dir + "/writer-ace14-calculated.accdb", {Calculated(), Small()}, ace);

    // Rows older than a column, a link, and code page 0 in one small Jet 3 file.
    WriterOptions jet3Unspecified;
    jet3Unspecified.format = JetFormat::Jet3;
    jet3Unspecified.codePage = 0;
    jet3Unspecified.sortOrder = 0x41F;
    AccessWriter evolved(jet3Unspecified);
    evolved.AddTable("Evolved", {{"Id", ColType::Long}, {"N", ColType::Double}});
    for (int i = 0; i < 5; ++i) evolved.AddRow("Evolved", {Cell::Int(i), Cell::Double(i / 4.0)});
    evolved.AddColumn("Evolved", {"Note", ColType::Text, 20});
    evolved.AddRow("Evolved", {Cell::Int(9), Cell::Null(), Cell::Text("added")});
    evolved.AddLinkedTable("Linked", "C:\\data\\back.mdb", "Linked");
    evolved.Save(dir + "/writer-jet3-evolved.mdb");
  } catch (const std::exception& e) {
    std::cerr << "make_fuzz_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

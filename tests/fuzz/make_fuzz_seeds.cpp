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

// Builds tables of typed cells in memory and hands them to the fixture writer, which turns them
// into Access files. Without --source, main writes the plain tables in several formats and then
// patches one of the files in place; with it, the tables of the source schema are filled with rows
// that refer to each other by id and written three times. Cells are matched to columns by
// position, so a column and the cells of its rows have to change together. The values are fixed or
// come from loop counters, so the input to the writer is the same on each run.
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
    // True for rows 3, 7 and 11; B, L and Name are then null while the other columns keep their
    // values, so one row mixes both.
    const bool nulls = i % 4 == 3;
    // The factors keep the values within their column types: B reaches 200 at i = 10, and i = 13
    // would give 260, past a byte's 255. The dates start below zero, at -700.25 in row 0, and turn
    // positive with 299.75 in row 1. Row 5 alone has the memo of 9000 characters, longer than a
    // 4096-byte page.
    t.rows.push_back({Cell::boolean(i % 2 == 0), nulls ? Cell::null() : Cell::integer(i * 20), Cell::integer(-i * 300),
                      nulls ? Cell::null() : Cell::integer(i * 100000), Cell::currency(i * 12345),
                      Cell::single(i / 3.0f), Cell::real(i * 1e10), Cell::date(-700.25 + i * 1000),
                      nulls ? Cell::null() : Cell::text("row " + std::to_string(i)),
                      i == 5 ? Cell::text(std::string(9000, 'm')) : Cell::text("short note " + std::to_string(i))});
  }
  return t;
}

TableData Small() {
  return {"Small",
          {{"Id", ColType::Long}, {"Text", ColType::Text, 10}},
          {{Cell::integer(1), Cell::text("a")}, {Cell::integer(2), Cell::null()}}};
}

// The results of calculated columns (.accdb only): each kind, a missing result, and a Yes/No
// and a Decimal declared as another type than their result's.
TableData Calculated() {
  // Used for row 1 only, so the long memo result sits beside rows with a short one.
  const std::string longText(3000, 'v');
  TableData t{"Vypocty",
              {{"Id", ColType::Long},
               ColumnDef::makeCalculated("Ano", ColType::Boolean),
               ColumnDef::makeCalculated("AnoCislo", ColType::Boolean, ColType::Integer),
               ColumnDef::makeCalculated("Podil", ColType::Decimal),
               ColumnDef::makeCalculated("Tydne", ColType::Decimal, ColType::Double),
               ColumnDef::makeCalculated("Jmeno", ColType::Text),
               ColumnDef::makeCalculated("Popis", ColType::Memo),
               ColumnDef::makeCalculated("Delka", ColType::Long),
               ColumnDef::makeCalculated("Mesicne", ColType::Currency),
               ColumnDef::makeCalculated("Splatnost", ColType::DateTime)},
              {}};
  for (int i = 0; i < 6; ++i) {
    const bool nulls = i % 3 == 2;
    // Rows 2 and 5 lose each calculated result but keep their Id. The argument is built even when
    // it is then dropped, so it has to be valid for each i.
    const auto orNull = [nulls](Cell c) { return nulls ? Cell::null() : c; };
    // The two Yes/No results are opposites, so a row with results has one of each. The LL suffixes
    // matter: 1923076923 * 6 and 833333333 * 4 do not fit in 32 bits.
    t.rows.push_back({Cell::integer(i), orNull(Cell::boolean(i % 2 == 0)), orNull(Cell::boolean(i % 2 != 0)),
                      orNull(Cell::decimal(-1923076923LL * (i + 1), 5)), orNull(Cell::decimal(192307692307692LL, 10)),
                      orNull(Cell::text("Novák, Jan " + std::to_string(i))),
                      orNull(Cell::text(i == 1 ? longText : "krátký popis")), orNull(Cell::integer(-12 * i)),
                      orNull(Cell::currency(833333333LL * i)), orNull(Cell::date(45000.25 + i))});
  }
  return t;
}

// A small source database: two customers, appliances of each (one out of service, one with a
// memo long enough to be read again when asked for), two measurements each, a technician and
// an instrument.
std::vector<TableData> Source() {
  std::vector<TableData> tables = sourceSchema();
  // Returns a reference into the vector, so assigning to its rows changes the result directly. The
  // reference holds only while no table is added to or removed from the vector. A name the schema
  // lacks throws instead of quietly leaving a table empty.
  const auto table = [&tables](const char* name) -> TableData& {
    for (TableData& t : tables)
      if (t.name == name) return t;
    throw std::runtime_error(std::string("no table ") + name + " in the source schema");
  };
  table("Zakaznik").rows = {
      {Cell::integer(1), Cell::text("Elektro Novák s.r.o."), Cell::text("Husova 12"), Cell::text("Brno"),
       Cell::text("602 00"), Cell::text("25512345"), Cell::text("Ing. Petr Novák"), Cell::text("543 210 987"),
       Cell::text("novak@example.cz"), Cell::text("Revize v březnu"), Cell::text("Klíče na vrátnici.")},
      {Cell::integer(2), Cell::text("Pekárna „U klasu“"), Cell::null(), Cell::text("Třebíč"), Cell::null(),
       Cell::null(), Cell::null(), Cell::null(), Cell::null(), Cell::null(), Cell::null()}};
  table("RevTechnik").rows = {{Cell::integer(1), Cell::text("Jana Malá"), Cell::text("č. 557/2021")}};
  table("MerPristroj").rows = {
      {Cell::integer(1), Cell::text("OHMIRA 2051"), Cell::text("OH-0442"), Cell::text("KL 2024/118")}};
  const std::string longNote(5000, 'p');
  // Makes one row in the column order of Spotrebic; only the id, the customer, the inventory
  // number, the note and the last cell differ between appliances. Id 3, for example, gets
  // INV-1003. The customer has to be one of the ids given to Zakaznik above, here 1 or 2.
  const auto appliance = [&](int id, int customer, const std::string& note, Cell retired) {
    return std::vector<Cell>{Cell::integer(id),
                             Cell::integer(customer),
                             Cell::text("Vrtačka příklepová"),
                             Cell::text("PSB 500 RE"),
                             Cell::text("Bosch"),
                             Cell::null(),
                             Cell::text("859100007919"),
                             Cell::text("INV-" + std::to_string(1000 + id)),
                             Cell::text("SN123456"),
                             Cell::text("Dílna"),
                             Cell::text("dílna 2"),
                             Cell::null(),
                             Cell::integer(2015),
                             Cell::integer(230),
                             Cell::real(2.2),
                             Cell::integer(500),
                             Cell::real(2.5),
                             Cell::text("A"),
                             Cell::text("II"),
                             Cell::integer(2),
                             Cell::integer(0),
                             textOrNull(note),
                             retired};
  };
  table("Spotrebic").rows = {appliance(1, 1, "", Cell::null()), appliance(2, 1, longNote, Cell::null()),
                             appliance(3, 1, "Vyřazeno.", Cell::date(dayNumber(2024, 3, 1))),
                             appliance(4, 2, "Zapůjčeno; vráceno.\r\nDruhý řádek.", Cell::null())};
  // Runs on across both loops so that each measurement has its own id: appliance a gets 2a - 1 and
  // 2a, so appliance 3 has measurements 5 and 6.
  int id = 1;
  for (int a = 1; a <= 4; ++a) {
    for (int m = 0; m < 2; ++m, ++id) {
      // The fraction is the time of day: 0.375 of 24 hours is 9:00. The year follows m and the
      // month follows a, so the two measurements of an appliance are a year apart.
      const double date = dayNumber(2023 + m, 1 + a, 10) + 0.375;
      // The second cell is the appliance's id and must match a row of Spotrebic. The cells that
      // depend on m are null in one of the two measurements and set in the other, so these columns
      // occur both ways for each appliance.
      table("Mereni").rows.push_back({Cell::integer(id),
                                      Cell::integer(a),
                                      Cell::date(date),
                                      Cell::date(date + 365),
                                      Cell::boolean(true),
                                      m == 0 ? Cell::null() : Cell::text("Prasklý kryt"),
                                      Cell::integer(0),
                                      Cell::integer(150 + a),
                                      m == 1 ? Cell::null() : Cell::integer(0),
                                      Cell::integer(0),
                                      Cell::integer(0),
                                      Cell::null(),
                                      Cell::real(0),
                                      Cell::real(0.12),
                                      Cell::real(0.05),
                                      Cell::real(0),
                                      Cell::real(0),
                                      Cell::real(0.21),
                                      Cell::boolean(true),
                                      Cell::null(),
                                      Cell::boolean(m == 0),
                                      Cell::integer(1),
                                      m == 1 ? Cell::null() : Cell::integer(1)});
    }
  }
  return tables;
}

void WriteSourceSeeds(const std::string& dir) {
  writeAccessFile(dir + "/source-jet4.mdb", Source());
  WriterOptions jet3;
  jet3.format = JetFormat::Jet3;
  writeAccessFile(dir + "/source-jet3.mdb", Source(), jet3);
  // Ordinary columns beside calculated ones in the customer's table.
  WriterOptions ace;
  ace.format = JetFormat::Ace14;
  ace.compressUnicode = true;
  // A fresh set of tables, so the extra column stays out of the other two files.
  std::vector<TableData> withCalculated = Source();
  for (TableData& t : withCalculated) {
    if (t.name != "Zakaznik") continue;
    t.columns.push_back(ColumnDef::makeCalculated("Aktivni", ColType::Boolean));
    // The new column needs a cell in each existing row. The indexes count on exactly two
    // customers, so another customer in Source() needs a line here as well.
    t.rows[0].push_back(Cell::boolean(true));
    t.rows[1].push_back(Cell::null());
  }
  writeAccessFile(dir + "/source-ace14.accdb", withCalculated, ace);
  writeSampleDatabase(dir + "/ukazka.mdb");
}

// Copies the bytes because a field in a page need not be aligned for a 32-bit read. The value is
// taken in the host's byte order, which has to be little-endian like the file's. The caller makes
// sure that four bytes follow at.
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
  // Zero can stand for "not found" because the search starts at page 3. The loop ends at the first
  // whole page whose type byte is 2.
  std::size_t def = 0;
  for (std::size_t p = 3; (p + 1) * kPage <= b.size() && def == 0; ++p) {
    if (b[p * kPage] == 0x02) def = p;
  }
  if (def == 0) throw std::runtime_error("no table definition in " + path);
  const std::uint32_t map = u32(b, def * kPage + 55);
  // The pointer packs a row number into its low byte and a page number into the upper three:
  // 0x00000501 means row 1 of page 5.
  const std::size_t mapPage = map >> 8, mapRow = map & 0xFF;
  // Reads the two-byte offset of a row within the map's page; row 1's is at bytes 16 and 17. The
  // casts stop a negative char from spreading its sign into the upper bits, and the mask keeps the
  // 13 offset bits without the flags above them.
  auto slot = [&](std::size_t row) {
    return static_cast<std::size_t>(static_cast<std::uint8_t>(b[mapPage * kPage + 14 + 2 * row]) |
                                    (static_cast<std::uint8_t>(b[mapPage * kPage + 15 + 2 * row]) << 8)) &
           0x1FFF;
  };
  const std::size_t start = mapPage * kPage + slot(mapRow);
  // Rows fill a page from its end downwards, so a row stops where the one before it starts, and
  // row 0 stops at the page's end.
  const std::size_t end = mapPage * kPage + (mapRow == 0 ? kPage : slot(mapRow - 1));
  // Type 0 is the inline map. Nine bytes are the type, the four-byte first page and at least four
  // bytes of bits.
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
        // The inline bits count from first, those of the new page from 0. With first = 8, i = 2
        // and bit = 3 the page is 27, which becomes bit 3 of byte 4 + 3.
        const std::size_t page = first + i * 8 + bit;
        bitmap[4 + page / 8] = static_cast<char>(bitmap[4 + page / 8] | (1 << (page % 8)));
      }
    }
  }
  // The new page lands at number bitmapPage, taken from the size before this line: a file of 20
  // pages gets page 20. The bytes start and end stay valid, being offsets and not pointers.
  b += bitmap;
  // Clearing has to wait until the bits are copied. The record keeps its length, so the row
  // offsets of its page still hold; only the type and the first page number are filled in again.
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
  // The folder is the last argument in both forms of the call.
  const std::string dir = argv[argc - 1];
  try {
    if (source) {
      WriteSourceSeeds(dir);
      return 0;
    }
    WriterOptions jet4;
    jet4.compressUnicode = true;
    writeAccessFile(dir + "/writer-jet4.mdb", {Mixed(), Small()}, jet4);

    // Default options, since the patch below expects pages of 4096 bytes. It reads and rewrites
    // this file, so the writing comes first.
    writeAccessFile(dir + "/writer-jet4-bitmap-page-map.mdb", {Mixed()});
    UseBitmapPageMap(dir + "/writer-jet4-bitmap-page-map.mdb");

    WriterOptions jet4Password;
    jet4Password.password = "secret";
    writeAccessFile(dir + "/writer-jet4-password.mdb", {Small()}, jet4Password);

    WriterOptions jet3;
    jet3.format = JetFormat::Jet3;
    jet3.codePage = 1252;
    writeAccessFile(dir + "/writer-jet3.mdb", {Mixed(), Small()}, jet3);

    WriterOptions ace;
    ace.format = JetFormat::Ace14;
    ace.compressUnicode = true;
    writeAccessFile(dir + "/writer-ace14.accdb", {Mixed(), Small()}, ace);
    writeAccessFile(dir + "/writer-ace14-calculated.accdb", {Calculated(), Small()}, ace);

    // Rows older than a column, a link, and code page 0 in one small Jet 3 file.
    WriterOptions jet3Unspecified;
    jet3Unspecified.format = JetFormat::Jet3;
    jet3Unspecified.codePage = 0;
    jet3Unspecified.sortOrder = 0x41F;
    AccessWriter evolved(jet3Unspecified);
    // The order makes the case: five rows are added with two cells, then the column, then a row
    // with three. With addColumn ahead of the loop no row would be older than Note.
    evolved.addTable("Evolved", {{"Id", ColType::Long}, {"N", ColType::Double}});
    for (int i = 0; i < 5; ++i) evolved.addRow("Evolved", {Cell::integer(i), Cell::real(i / 4.0)});
    evolved.addColumn("Evolved", {"Note", ColType::Text, 20});
    evolved.addRow("Evolved", {Cell::integer(9), Cell::null(), Cell::text("added")});
    evolved.addLinkedTable("Linked", "C:\\data\\back.mdb", "Linked");
    // The path is given only here, after the tables, rows and link have been added.
    evolved.save(dir + "/writer-jet3-evolved.mdb");
  } catch (const std::exception& e) {
    std::cerr << "make_fuzz_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

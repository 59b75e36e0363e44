// Writes small Access files for the fuzz corpus into the folder given on the
// command line: every column kind the fixture writer knows, nulls, short and
// long memos, Jet 3, Jet 4 and .accdb, rows older than a column, a link. Small seeds keep the fuzzer's runs fast.
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "AccessWriter.h"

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
  if (argc != 2) {
    std::cerr << "usage: make_fuzz_seeds FOLDER\n";
    return 2;
  }
  const std::string dir = argv[1];
  try {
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

// Damaged and foreign files: each gives one AccessError naming the file and the fault.
#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "RealAccessFiles.h"
#include "TestTempFolder.h"
#include "access/AccessFile.h"

namespace fs = std::filesystem;
using dravelo::access::AccessError;
using dravelo::access::Database;

namespace {

// Builds one faulty input per test, opens it through the reader and checks the error text. For the
// table-driven cases a real file is read into memory, a function from the case table returns
// altered bytes, and these go to a temporary folder under the case's name, so the originals stay
// unchanged. The altered file is then opened and its user tables are read to the end, because some
// faults show only once rows are fetched. Two further tests cover paths that are not database
// files, and a file in which only one table is broken.
const fs::path kFiles = DRAVELO_REAL_ACCESS_DIR;

// Binary mode keeps Windows from translating line ends, which would shift every page offset. A
// file that cannot be opened gives an empty string, not an exception, so a caller has to check for
// that.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TempDir {
 public:
  fs::path write(const std::string& name, const std::string& bytes) const {
    const fs::path p = path() / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to the reader.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  const fs::path& path() const { return m_folder.path(); }

 private:
  dravelo::testsupport::TempFolder m_folder;
};

// Opens the file and reads every value of every user table.
void ReadEverything(const fs::path& path) {
  auto db = Database::open(path.string());
  for (const auto& info : db->userTables()) {
    auto table = db->findTable(info.name);
    std::vector<int> all(table->columns().size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    auto rows = db->scan(table, all);
    // No value is fetched from the rows, so damage in a data page or a long value has to surface
    // from the scan itself, while it moves through rows with all columns selected.
    while (rows.next()) {
    }
  }
}

// The byte at 0x14 is the format version: 0 means Jet 3 with 2048-byte pages, anything else is
// taken as 4096. The string must be longer than 0x14 bytes.
std::uint32_t PageSizeOf(const std::string& bytes) { return bytes[0x14] == 0 ? 2048 : 4096; }

// Page number of the first data page (type 1) that belongs to the table whose
// definition is on `definitionPage`.
std::uint32_t FirstDataPage(const std::string& bytes, std::uint32_t definitionPage) {
  const std::uint32_t size = PageSizeOf(bytes);
  // Page 0 is the file header, so the search starts at 1. Only whole pages are visited, which
  // keeps the reads of the type byte and the owner in bounds. With 4096-byte pages, page 5 has its
  // type at 20480 and its owner at 20484.
  for (std::uint32_t p = 1; (p + 1) * size <= bytes.size(); ++p) {
    std::uint32_t owner;
    std::memcpy(&owner, bytes.data() + p * size + 4, 4);
    if (bytes[p * size] == 1 && owner == definitionPage) return p;
  }
  throw std::runtime_error("no data page");
}

// Looks the page up in the undamaged source file, by exact table name. A missing table throws, so
// a case cannot go on to damage some other page.
std::uint32_t definitionPage(const fs::path& path, const std::string& table) {
  for (const auto& t : Database::open(path.string())->userTables())
    if (t.name == table) return t.definitionPage;
  throw std::runtime_error("no table " + table);
}

struct DamageCase {
  const char* name;
  const char* source;  // real file the damage starts from ("" for none)
  // Returns the full content of the file to test. Cases without a source get an empty string and
  // an empty path; those that edit in place take the bytes by value and so work on their own copy.
  std::function<std::string(const std::string& bytes, const fs::path& source)> damage;
  const char* message;  // expected part of the message, which starts "Soubor <file> "
};

void ZeroPage(std::string& bytes, std::uint32_t page) {
  // The size has to be read before the page is cleared: zeroing page 0 also wipes the version
  // byte, after which a 4096-byte file would be taken for one with 2048-byte pages.
  const std::uint32_t size = PageSizeOf(bytes);
  std::memset(bytes.data() + static_cast<std::size_t>(page) * size, 0, size);
}

const DamageCase kCases[] = {
    {"EmptyFile", "", [](const std::string&, const fs::path&) { return std::string(); },
     "Soubor EmptyFile.mdb je prázdný, není to databáze Accessu."},
    {"TextFile", "", [](const std::string&, const fs::path&) { return std::string("ID;Name\n1;Mereni\n"); },
     "není databáze Accessu. Otevřete soubor databáze Accessu (.mdb nebo .accdb)."},
    {"RandomBytes", "",
     [](const std::string&, const fs::path&) {
       // A fixed seed gives the same bytes on every run, so a failure can be repeated.
       std::mt19937 rng(4);
       std::string s(65536, '\0');
       for (char& c : s) c = static_cast<char>(rng());
       return s;
     },
     "není databáze Accessu. Otevřete soubor databáze Accessu (.mdb nebo .accdb)."},
    {"ZeroedHeaderPage", "jet4-test.mdb",
     [](std::string b, const fs::path&) {
       ZeroPage(b, 0);
       return b;
     },
     "není databáze Accessu. Otevřete soubor databáze Accessu (.mdb nebo .accdb)."},
    {"UnknownVersion", "jet4-test.mdb",
     [](std::string b, const fs::path&) {
       // 0x17 is 23 in decimal, the number the expected message quotes.
       b[0x14] = 0x17;
       return b;
     },
     "má neznámou verzi formátu Accessu (bajt verze 23). Uložte databázi v Accessu jako .accdb nebo .mdb"},
    {"TruncatedToHeader", "jet4-test.mdb", [](const std::string& b, const fs::path&) { return b.substr(0, 6000); },
     "je zkrácený (má jen 6000 bajtů). Otevřete úplnou kopii databáze"},
    {"TruncatedHalfway", "jet4-ole-memo.mdb",
     [](const std::string& b, const fs::path&) { return b.substr(0, b.size() / 2); },
     "je zkrácený nebo poškozený (stránka"},
    {"TruncatedEncoded", "jet3-encoded.mdb",
     [](const std::string& b, const fs::path&) { return b.substr(0, 5 * 2048 + 100); },
     "je zkrácený nebo poškozený (stránka"},
    {"ZeroedCatalogDefinition", "jet3-test.mdb",
     [](std::string b, const fs::path&) {
       ZeroPage(b, 2);
       return b;
     },
     "je poškozený (stránka 2, definice tabulky MSysObjects). Opravte ho v Accessu"},
    {"ZeroedTableDefinition", "jet4-deleted-rows.mdb",
     [](std::string b, const fs::path& src) {
       ZeroPage(b, definitionPage(src, "Table"));
       return b;
     },
     "je poškozený (stránka 23, definice tabulky Table). Opravte ho v Accessu"},
    {"TableDefinitionChainLoop", "jet4-deleted-rows.mdb",
     [](std::string b, const fs::path& src) {
       const std::uint32_t page = definitionPage(src, "Table");
       // Bytes 4 to 7 of a definition page hold the number of the page that continues it. For page
       // 23 this writes at 23 * 4096 + 4 = 94212. The fixed 4096 holds because the source is a Jet
       // 4 file.
       std::memcpy(b.data() + page * 4096 + 4, &page, 4);  // next definition page: itself
       return b;
     },
     "je poškozený (stránka 23, definice tabulky Table). Opravte ho v Accessu"},
    {"ZeroedDataPage", "jet4-deleted-rows.mdb",
     [](std::string b, const fs::path& src) {
       // The table's definition stays intact, so the error has to name the table's data and not
       // its definition.
       ZeroPage(b, FirstDataPage(b, definitionPage(src, "Table")));
       return b;
     },
     ", data tabulky Table). Opravte ho v Accessu"},
    {"OverflowPointerLoop", "jet4-overflow.mdb",
     [](std::string b, const fs::path& src) {
       // Point a moved row's slot at itself.
       const std::uint32_t page = FirstDataPage(b, definitionPage(src, "Table1"));
       const std::size_t base = static_cast<std::size_t>(page) * 4096;
       std::uint16_t count;
       std::memcpy(&count, b.data() + base + 12, 2);
       for (std::uint16_t r = 0; r < count; ++r) {
         std::uint16_t slot;
         std::memcpy(&slot, b.data() + base + 14 + 2 * r, 2);
         // The two top bits of a slot are flags: 0x8000 for a deleted row, 0x4000 for a row that
         // has moved and left a pointer. Only a moved row that is not deleted will do. In slot
         // 0x4FA0 the flag is 0x4000 and the low 13 bits give offset 0xFA0, or 4000.
         if ((slot & 0xC000) == 0x4000) {
           // A row pointer holds the page in its upper 24 bits and the row in the low byte: page
           // 30, row 2 gives 30 * 256 + 2 = 7682.
           const std::uint32_t pointer = (page << 8) | r;
           std::memcpy(b.data() + base + (slot & 0x1FFF), &pointer, 4);
           return b;
         }
       }
       throw std::runtime_error("no overflow slot");
     },
     ", data tabulky Table1). Opravte ho v Accessu"},
    {"LongValueChainLoop", "jet4-ole-memo.mdb",
     [](std::string b, const fs::path&) {
       // Every long-value row continues with itself.
       for (std::size_t base = 4096; base + 4096 <= b.size(); base += 4096) {
         // Long-value pages are data pages too (type 1), but carry the text LVAL where others have
         // the number of their owner.
         if (b[base] != 1 || b.compare(base + 4, 4, "LVAL") != 0) continue;
         std::uint16_t count;
         std::memcpy(&count, b.data() + base + 12, 2);
         for (std::uint16_t r = 0; r < count; ++r) {
           std::uint16_t slot;
           std::memcpy(&slot, b.data() + base + 14 + 2 * r, 2);
           const std::uint32_t self = static_cast<std::uint32_t>(base / 4096) << 8 | r;
           // The check keeps the four-byte write inside the page; 4092 is the last offset that
           // passes.
           if ((slot & 0x1FFF) + 4 <= 4096) std::memcpy(b.data() + base + (slot & 0x1FFF), &self, 4);
         }
       }
       return b;
     },
     ", dlouhá hodnota v tabulce MSP_PROJECTS"},
    {"MemoLongerThanFile", "jet4-numeric.mdb",
     [](std::string b, const fs::path&) {
       // The inline memo "some data": 11 bytes, compressed Unicode.
       const std::string header("\x0b\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x00\xff\xfe", 14);
       const std::size_t at = b.find(header);
       if (at == std::string::npos) throw std::runtime_error("memo not found");
       // The four bytes become 0xBFFFFFFF, stored low byte first. The top two bits stay 10, so the
       // memo still counts as inline, while the low 30 bits now give a length of 1073741823
       // instead of 11.
       b[at] = '\xff';
       b[at + 1] = '\xff';
       b[at + 2] = '\xff';
       b[at + 3] = '\xbf';
       return b;
     },
     "bajtech je větší než celý soubor). Opravte ho v Accessu"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedFiles : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFiles, GiveOneClearError) {
  const DamageCase& c = GetParam();
  TempDir dir;
  std::string original;
  fs::path source;
  if (*c.source != '\0') {
    SKIP_WITHOUT_REAL_FILES(kFiles);
    source = kFiles / c.source;
    original = ReadBytes(source);
    ASSERT_FALSE(original.empty()) << source;
  }
  const std::string name = std::string(c.name) + ".mdb";
  // The damage runs outside the try block, so a helper that finds nothing to damage fails the test
  // and is not mistaken for the reader's refusal.
  const fs::path path = dir.write(name, c.damage(original, source));
  try {
    ReadEverything(path);
    FAIL() << "no error for " << c.name;
  } catch (const AccessError& e) {
    const std::string message = e.what();
    // rfind with position 0 tests only the start of the message, so it must open with the bare
    // file name, without the temporary folder.
    EXPECT_EQ(message.rfind("Soubor " + name + " ", 0), 0u) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Access, DamagedFiles, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ForeignPaths, FolderAndMissingFile) {
  TempDir dir;
  const std::string folderName = dir.path().filename().string();
  try {
    Database::open(dir.path().string());
    FAIL();
  } catch (const AccessError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Složka " + folderName + " není databáze Accessu. Otevřete soubor databáze Accessu (.mdb nebo .accdb).");
  }
  try {
    Database::open((dir.path() / "ukazka.mdb").string());
    FAIL();
  } catch (const AccessError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Soubor ukazka.mdb nelze otevřít: Soubor nebo složka neexistuje. Zkontrolujte, že soubor existuje a že "
              "máte právo ho číst.");
  }
  // A named pipe must not block the open.
#ifdef _WIN32
  // Windows keeps its pipes apart from the folders, under \\.\pipe\.
  const std::wstring pipeName = L"\\\\.\\pipe\\dravelo-" + std::to_wstring(GetCurrentProcessId()) + L"-pipe.mdb";
  // The server handle must stay open until the reader has tried the path, because a Windows pipe
  // vanishes with its last handle.
  const HANDLE server =
      CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const fs::path fifo = pipeName;
  const std::string fifoName = fifo.filename().string();
#else
  const fs::path fifo = dir.path() / "pipe.mdb";
  // No writer is ever attached, so a plain blocking open for reading would wait here for good.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string fifoName = "pipe.mdb";
#endif
  try {
    Database::open(fifo.string());
    FAIL();
  } catch (const AccessError& e) {
    EXPECT_EQ(std::string(e.what()),
              fifoName + " není soubor, ale zařízení nebo roura. Otevřete soubor databáze Accessu (.mdb nebo .accdb).");
  }
#ifdef _WIN32
  CloseHandle(server);
#endif
}

// A damaged table does not spoil the rest: the catalog and other tables stay readable.
TEST(DamagedTable, OtherTablesStillRead) {
  SKIP_WITHOUT_REAL_FILES(kFiles);
  TempDir dir;
  const fs::path source = kFiles / "jet4-test.mdb";
  std::string bytes = ReadBytes(source);
  ZeroPage(bytes, definitionPage(source, "Table2"));
  auto db = Database::open(dir.write("part.mdb", bytes).string());
  // A table that exists but is broken throws; a null result is kept for names the catalog does not
  // have.
  EXPECT_THROW(db->findTable("Table2"), AccessError);
  auto table = db->findTable("Table1");
  ASSERT_NE(table, nullptr);
  auto rows = db->scan(table, {0});
  int n = 0;
  while (rows.next()) ++n;
  EXPECT_EQ(n, 2);
}

}  // namespace

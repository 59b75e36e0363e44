// Files written by the fixture writer must read back value for value through
// two independent readers: libmdb and mdb-reader.
#include <gtest/gtest.h>
#include <mdbtools.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "AccessWriter.h"
#include "ReadBack.h"

using namespace dravelo::testsupport;
using namespace writertest;

namespace {

// A folder of this test run, removed at exit.
struct TempFolder {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dravelo-writer-" + std::to_string(::getpid()));
  TempFolder() { std::filesystem::create_directories(dir); }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

std::string TempPath(const std::string& name) {
  static TempFolder folder;
  return (folder.dir / name).string();
}

bool HasNonBmp(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0xF0) return true;
  return false;
}

bool IsAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string Repeat(const std::string& unit, std::size_t n) {
  std::string s;
  for (std::size_t k = 0; k < n; ++k) s += unit;
  return s;
}

// UTF-16LE (possibly in the compressed form) to UTF-8, for raw text bytes.
std::string DecodeJet4Text(const std::vector<std::uint8_t>& b) {
  std::u16string u;
  if (b.size() > 2 && b[0] == 0xFF && b[1] == 0xFE) {
    bool compressed = true;
    for (std::size_t k = 2; k < b.size();) {
      if (b[k] == 0) {
        compressed = !compressed;
        ++k;
      } else if (compressed)
        u.push_back(b[k++]);
      else {
        u.push_back(static_cast<char16_t>(b[k] | (b[k + 1] << 8)));
        k += 2;
      }
    }
  } else {
    for (std::size_t k = 0; k + 1 < b.size(); k += 2) u.push_back(static_cast<char16_t>(b[k] | (b[k + 1] << 8)));
  }
  std::string out;
  for (std::size_t k = 0; k < u.size(); ++k) {
    char32_t cp = u[k];
    if (cp >= 0xD800 && cp < 0xDC00 && k + 1 < u.size()) cp = 0x10000 + ((cp - 0xD800) << 10) + (u[++k] - 0xDC00);
    if (cp < 0x80)
      out += static_cast<char>(cp);
    else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

template <typename T>
T RawAs(const MdbCell& c) {
  T v{};
  if (c.raw.size() >= sizeof(T)) std::memcpy(&v, c.raw.data(), sizeof(T));
  return v;
}

// Currency as mdb-reader spells it: always four decimals.
std::string CurrencyText(std::int64_t scaled) {
  bool neg = scaled < 0;
  std::uint64_t m = neg ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string frac = std::to_string(m % 10000);
  frac.insert(0, 4 - frac.size(), '0');
  return (neg ? "-" : "") + std::to_string(m / 10000) + "." + frac;
}

// mdb-reader turns a day number into JavaScript milliseconds linearly.
std::string JsDateToken(double day) {
  double ms = std::floor((day - 25569) * 86400 * 1000 + 0.5);
  char buf[64];
  std::snprintf(buf, sizeof buf, "d:%.0f", ms);
  return buf;
}

void ExpectNumberToken(const std::string& token, double expected) {
  ASSERT_EQ(token.rfind("n:", 0), 0u) << token;
  EXPECT_EQ(std::strtod(token.c_str() + 2, nullptr), expected) << token;
}

// The value a column stores for a cell of another kind (Int into Currency, Single, Double).
Cell Stored(const ColumnDef& col, const Cell& c) {
  if (c.kind == Cell::Kind::Int && col.type == ColType::Currency) return Cell::currency(c.i * 10000);
  if (c.kind == Cell::Kind::Int && col.type == ColType::Single) return Cell::single(static_cast<float>(c.i));
  if (c.kind == Cell::Kind::Int && col.type == ColType::Double) return Cell::real(static_cast<double>(c.i));
  if (c.kind == Cell::Kind::Single && col.type == ColType::Double) return Cell::real(c.f);
  return c;
}

// Compares one cell read by libmdb with what was written.
void CheckLibmdbCell(const ColumnDef& col, const Cell& written, const MdbCell& got, JetFormat fmt) {
  const Cell want = Stored(col, written);
  if (col.type == ColType::Boolean) {
    // libmdb reports a false Yes/No as a null field: the bit is the value.
    EXPECT_EQ(!got.null, want.b);
    return;
  }
  ASSERT_EQ(got.null, want.kind == Cell::Kind::Null);
  if (want.kind == Cell::Kind::Null) return;
  switch (col.type) {
    case ColType::Byte:
      EXPECT_EQ(RawAs<std::uint8_t>(got), want.i);
      break;
    case ColType::Integer:
      EXPECT_EQ(RawAs<std::int16_t>(got), want.i);
      break;
    case ColType::Long:
      EXPECT_EQ(RawAs<std::int32_t>(got), want.i);
      break;
    case ColType::Currency:
      EXPECT_EQ(RawAs<std::int64_t>(got), want.i);
      break;
    case ColType::Single: {
      float f = RawAs<float>(got);
      EXPECT_EQ(std::memcmp(&f, &want.f, 4), 0) << f << " vs " << want.f;
      break;
    }
    case ColType::Double:
    case ColType::DateTime: {
      double d = RawAs<double>(got);
      EXPECT_EQ(std::memcmp(&d, &want.d, 8), 0) << d << " vs " << want.d;
      break;
    }
    case ColType::Text:
      // libmdb's text API drops characters outside the BMP and reads an
      // empty text as null; take the raw bytes for those.
      if (want.s.empty()) {
        EXPECT_TRUE(got.raw.empty());
      } else if (HasNonBmp(want.s) && fmt == JetFormat::Jet4) {
        EXPECT_EQ(DecodeJet4Text(got.raw), want.s);
      } else {
        EXPECT_EQ(got.text, want.s);
      }
      break;
    case ColType::Memo:
      if (!want.s.empty() && !HasNonBmp(want.s)) {
        EXPECT_EQ(got.text, want.s);
      }
      break;
    default:
      break;
  }
}

void CheckJsCell(const ColumnDef& col, const Cell& written, const std::string& got, JetFormat fmt) {
  const Cell want = Stored(col, written);
  if (col.type == ColType::Boolean) {
    EXPECT_EQ(got, want.b ? "b:true" : "b:false");
    return;
  }
  if (want.kind == Cell::Kind::Null) {
    EXPECT_EQ(got, "null");
    return;
  }
  switch (col.type) {
    case ColType::Byte:
    case ColType::Integer:
    case ColType::Long:
      EXPECT_EQ(got, "n:" + std::to_string(want.i));
      break;
    case ColType::Currency:
      EXPECT_EQ(got, "s:" + Hex(CurrencyText(want.i)));
      break;
    case ColType::Single:
      ExpectNumberToken(got, static_cast<double>(want.f));
      break;
    case ColType::Double:
      ExpectNumberToken(got, want.d);
      break;
    case ColType::DateTime:
      EXPECT_EQ(got, JsDateToken(want.d));
      break;
    case ColType::Text:
    case ColType::Memo:
      // mdb-reader decodes Jet 3 text as Windows-1252 whatever the header says.
      if (fmt == JetFormat::Jet4 || IsAscii(want.s)) {
        EXPECT_EQ(got, "s:" + Hex(want.s));
      }
      break;
    case ColType::Boolean:
    case ColType::Attachment:
    case ColType::Decimal:
      break;
  }
}

void CheckTables(const std::string& path, const std::vector<TableData>& tables, JetFormat fmt,
                 std::map<std::string, MdbTable>* libmdbTables = nullptr) {
  auto mdb = ReadWithLibmdb(path);
  JsDump js = ReadWithMdbReader(path);
  ASSERT_EQ(mdb.size(), tables.size());
  ASSERT_EQ(js.tables.size(), tables.size());
  for (const TableData& t : tables) {
    SCOPED_TRACE("table " + t.name);
    ASSERT_TRUE(mdb.count(t.name));
    ASSERT_TRUE(js.tables.count(t.name));
    const MdbTable& m = mdb.at(t.name);
    const JsTable& j = js.tables.at(t.name);
    ASSERT_EQ(m.rowCount, t.rows.size());
    ASSERT_EQ(j.rowCount, t.rows.size());
    ASSERT_EQ(m.columns.size(), t.columns.size());
    ASSERT_EQ(j.columns.size(), t.columns.size());
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
      EXPECT_EQ(m.columns[c], t.columns[c].name);
      EXPECT_EQ(j.columns[c], t.columns[c].name);
    }
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      for (std::size_t c = 0; c < t.columns.size(); ++c) {
        SCOPED_TRACE("row " + std::to_string(r) + " column " + t.columns[c].name);
        CheckLibmdbCell(t.columns[c], t.rows[r][c], m.rows[r][c], fmt);
        CheckJsCell(t.columns[c], t.rows[r][c], j.rows.at(r)[c], fmt);
      }
    }
  }
  if (libmdbTables) *libmdbTables = std::move(mdb);
}

// ---- the all-types data set ----

struct Variant {
  const char* name;
  WriterOptions options;
};

// Text for Jet 4 and for each Jet 3 code page.
struct Texts {
  std::string word, quoted, longText, memoShort, memoMid, memoLong, special;
};

Texts TextsFor(const WriterOptions& o) {
  Texts t;
  t.quoted = "He said \"yes\" and 'no'\r\nline\ttab";
  if (o.format == JetFormat::Jet4) {
    t.word = "Příliš žluťoučký kůň „úpěl“ / ďábelské: ódy?";
    t.longText = Repeat("ž", 250) + "😀a";  // 255 UTF-16 units
    t.memoShort = "Poznámka 😀 𝄞 s emoji";
    t.memoLong = Repeat("Řádek ", 20000 / 6) + "konec😀";
    t.special =
        "\xEF\xBB\xBF"
        "starts with a byte order mark";
    t.memoMid = Repeat("střední ", 1500 / 8);  // one long-value page
  } else if (o.codePage == 1250) {
    t.word = "Příliš žluťoučký kůň „úpěl“ ďábelské ódy";
    t.longText = Repeat("ž", 255);
    t.memoShort = Repeat("Šťáva ", 30);  // inline, the row passes 512 bytes
    t.memoLong = Repeat("Řádek ", 20000 / 6) + "konec";
    t.special = "Ł ő ű Ţ ť";
    t.memoMid = Repeat("střední ", 1500 / 8);
  } else {
    t.word = "Ça va? Größe — “quotes” €";
    t.longText = Repeat("é", 255);
    t.memoShort = Repeat("Déjà vu ", 23);
    t.memoLong = Repeat("Æsir ", 20000 / 5) + "end";
    t.special = "ñ ß ø ü ÿ";
    t.memoMid = Repeat("moyenné ", 1500 / 8);
  }
  return t;
}

std::vector<ColumnDef> AllTypeColumns() {
  return {{"poznámka", ColType::Memo},   {"Cislo", ColType::Long},      {"bajt", ColType::Byte},
          {"INT16", ColType::Integer},   {"Cena", ColType::Currency},   {"single", ColType::Single},
          {"Dbl", ColType::Double},      {"Datum", ColType::DateTime},  {"Aktivni", ColType::Boolean},
          {"Nazev", ColType::Text, 255}, {"kratky", ColType::Text, 10}, {"Hotovo", ColType::Boolean}};
}

std::vector<std::vector<Cell>> AllTypeRows(const Texts& t) {
  using C = Cell;
  return {
      // all null
      {C::null(), C::null(), C::null(), C::null(), C::null(), C::null(), C::null(), C::null(), C::boolean(false),
       C::null(), C::null(), C::boolean(false)},
      // minimum values, empty texts, a date in the year 987 with a time
      {C::text(""), C::integer(INT32_MIN), C::integer(0), C::integer(-32768), C::currency(INT64_MIN),
       C::single(-FLT_MAX), C::real(-DBL_MAX), C::date(-333299.25), C::boolean(true), C::text(""), C::text(""),
       C::boolean(false)},
      // maximum values, the longest texts, a 20,000-character memo
      {C::text(t.memoLong), C::integer(INT32_MAX), C::integer(255), C::integer(32767), C::currency(INT64_MAX),
       C::single(FLT_MAX), C::real(DBL_MAX), C::date(2958465.0 + 86399.0 / 86400.0), C::boolean(false),
       C::text(t.longText), C::text("0123456789"), C::boolean(true)},
      // everyday values, negative currency with four decimals, dates before 1900
      {C::text(t.memoMid), C::integer(-1), C::integer(128), C::integer(-2), C::currency(-12345678), C::single(0.1f),
       C::real(0.1), C::date(-1.25), C::boolean(true), C::text(t.quoted), C::text("a"), C::boolean(true)},
      {C::text(t.memoShort), C::integer(42), C::integer(1), C::integer(1), C::currency(5), C::single(1e-45f),
       C::real(-0.0003472222222222222), C::date(-18201), C::boolean(false), C::text(t.word), C::text("x"),
       C::boolean(false)},
      {C::text(t.quoted), C::null(), C::null(), C::null(), C::integer(7), C::integer(3), C::single(2.5f),
       C::date(45351.5), C::boolean(true), C::text(t.special), C::null(), C::boolean(true)},
  };
}

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class AllTypes : public ::testing::TestWithParam<Variant> {};

TEST_P(AllTypes, EveryValueReadsBackThroughBothReaders) {
  const Variant& v = GetParam();
  Texts texts = TextsFor(v.options);
  std::vector<TableData> tables = {
      {"Hodnoty", AllTypeColumns(), AllTypeRows(texts)},
      // no variable-length columns at all
      {"jen_pevne", {{"Cislo", ColType::Long}, {"Hodnota", ColType::Double}, {"Ano", ColType::Boolean}}, {}},
      // more than 16 columns: a three-byte null mask
      {"Siroka", {}, {}},
      {"Prazdna", {{"Id", ColType::Long}, {"Text", ColType::Text, 50}}, {}},
      // Long rows: in Jet 3 their one-byte offsets need a jump table, with a
      // filler entry where only the row's trailer passes a 256-byte boundary.
      {"Dlouhe", {{"A", ColType::Text, 255}, {"B", ColType::Text, 255}, {"C", ColType::Text, 255}}, {}},
  };
  struct Lengths {
    int a, b, c;
  };
  for (Lengths l : {Lengths{255, 252, 0}, Lengths{255, 255, 255}, Lengths{100, 0, 0}, Lengths{255, 0, 255},
                    Lengths{0, 0, 0}, Lengths{255, -1, 253}, Lengths{-1, -1, -1}}) {
    auto cell = [](int n, char ch) {
      return n < 0 ? Cell::null() : Cell::text(std::string(static_cast<std::size_t>(n), ch));
    };
    tables[4].rows.push_back({cell(l.a, 'a'), cell(l.b, 'b'), cell(l.c, 'c')});
  }
  for (int k = 0; k < 10; ++k)
    tables[1].rows.push_back({Cell::integer(k), Cell::real(k * 1.5), Cell::boolean(k % 2 == 0)});
  for (int c = 0; c < 20; ++c)
    tables[2].columns.push_back({"S" + std::to_string(c), c % 2 ? ColType::Integer : ColType::Text, 20});
  for (int r = 0; r < 5; ++r) {
    std::vector<Cell> row;
    for (int c = 0; c < 20; ++c)
      row.push_back((r + c) % 3 == 0 ? Cell::null()
                    : c % 2          ? Cell::integer(r * 100 + c)
                                     : Cell::text("r" + std::to_string(r)));
    tables[2].rows.push_back(row);
  }

  // Rows of the tables interleave, as in a file that grew over time.
  AccessWriter w(v.options);
  for (const TableData& t : tables) w.addTable(t.name, t.columns);
  for (std::size_t r = 0; r < 10; ++r)
    for (const TableData& t : tables)
      if (r < t.rows.size()) w.addRow(t.name, t.rows[r]);
  std::string path = TempPath(std::string(v.name) + ".mdb");
  w.save(path);
  std::map<std::string, MdbTable> mdb;
  CheckTables(path, tables, v.options.format, &mdb);
  // The memos took each of the three ways: long-value chain, one long-value
  // record, inline (flag byte of the memo field).
  const MdbTable& h = mdb.at("Hodnoty");
  ASSERT_EQ(h.rows.size(), 6u);
  for (auto [row, flag] : {std::pair{2, 0x00}, std::pair{3, 0x40}, std::pair{4, 0x80}}) {
    ASSERT_GE(h.rows[row][0].raw.size(), 12u);
    EXPECT_EQ(h.rows[row][0].raw[3], flag) << "row " << row;
  }
}

WriterOptions Opt(JetFormat f, int codePage, bool compress) {
  WriterOptions o;
  o.format = f;
  o.codePage = codePage;
  o.compressUnicode = compress;
  return o;
}

INSTANTIATE_TEST_SUITE_P(Formats, AllTypes,
                         ::testing::Values(Variant{"Jet4", Opt(JetFormat::Jet4, 1250, false)},
                                           Variant{"Jet4Compressed", Opt(JetFormat::Jet4, 1252, true)},
                                           Variant{"Jet3Cp1250", Opt(JetFormat::Jet3, 1250, false)},
                                           Variant{"Jet3Cp1252", Opt(JetFormat::Jet3, 1252, false)}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- interleaving ----

TEST(Writer, InterleavedRowsGiveInterleavedDataPages) {
  AccessWriter w;
  w.addTable("A", {{"T", ColType::Text, 255}});
  w.addTable("B", {{"T", ColType::Text, 255}});
  const std::string big = Repeat("x", 250);  // about 500 bytes: 8 rows a page
  for (int k = 0; k < 40; ++k) {
    w.addRow("A", {Cell::text(big)});
    w.addRow(k % 4 == 0 ? "B" : "A", {Cell::text(big)});
  }
  std::string path = TempPath("interleaved.mdb");
  w.save(path);

  // The owners of the data pages in file order, table pages only.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> page(4096);
  std::vector<std::uint32_t> owners;
  for (std::uint32_t n = 0; in.read(page.data(), page.size()); ++n) {
    std::uint32_t owner;
    std::memcpy(&owner, page.data() + 4, 4);
    if (page[0] == 1 && n > 2 && owner > 2 && std::memcmp(page.data() + 4, "LVAL", 4) != 0) owners.push_back(owner);
  }
  int changes = 0;
  for (std::size_t k = 1; k < owners.size(); ++k) changes += owners[k] != owners[k - 1];
  EXPECT_GE(changes, 3) << "pages of A and B should alternate";
  auto mdb = ReadWithLibmdb(path);
  EXPECT_EQ(mdb.at("A").rowCount, 70u);
  EXPECT_EQ(mdb.at("B").rowCount, 10u);
}

// ---- a big table ----

TEST(Writer, ThreeHundredThousandRowsReadBack) {
  constexpr int kRows = 300000;
  constexpr int kOther = 20000;
  constexpr std::size_t kEvery = 997;
  AccessWriter w;
  w.addTable("Mereni", {{"Id", ColType::Long},
                        {"Spotrebic_id", ColType::Long},
                        {"Poznamka", ColType::Text, 50},
                        {"Hodnota", ColType::Double},
                        {"Datum", ColType::DateTime},
                        {"Ok", ColType::Boolean}});
  w.addTable("Spotrebic", {{"Id", ColType::Long}, {"Nazev", ColType::Text, 100}});
  auto row = [](int k) {
    return std::vector<Cell>{
        Cell::integer(k),     Cell::integer(k % kOther),     Cell::text("měření č. " + std::to_string(k)),
        Cell::real(k * 0.25), Cell::date(40000 + k / 100.0), Cell::boolean(k % 3 == 0)};
  };
  for (int k = 0; k < kRows; ++k) {
    if (k % 15 == 0 && k / 15 < kOther)
      w.addRow("Spotrebic", {Cell::integer(k / 15), Cell::text("Vrtačka " + std::to_string(k / 15))});
    w.addRow("Mereni", row(k));
  }
  std::string path = TempPath("big.mdb");
  w.save(path);

  auto mdb = ReadWithLibmdb(path, kEvery);
  ASSERT_EQ(mdb.at("Mereni").rowCount, static_cast<std::size_t>(kRows));
  ASSERT_EQ(mdb.at("Spotrebic").rowCount, static_cast<std::size_t>(kOther));
  JsDump js = ReadWithMdbReader(path, kEvery);
  ASSERT_EQ(js.tables.at("Mereni").rowCount, static_cast<std::size_t>(kRows));
  ASSERT_EQ(js.tables.at("Spotrebic").rowCount, static_cast<std::size_t>(kOther));
  std::vector<ColumnDef> cols = {{"Id", ColType::Long},           {"Spotrebic_id", ColType::Long},
                                 {"Poznamka", ColType::Text, 50}, {"Hodnota", ColType::Double},
                                 {"Datum", ColType::DateTime},    {"Ok", ColType::Boolean}};
  const MdbTable& m = mdb.at("Mereni");
  for (std::size_t s = 0; s < m.rows.size(); ++s) {
    int k = static_cast<int>(s * kEvery);
    std::vector<Cell> want = row(k);
    for (std::size_t c = 0; c < cols.size(); ++c) {
      SCOPED_TRACE("row " + std::to_string(k) + " column " + cols[c].name);
      CheckLibmdbCell(cols[c], want[c], m.rows[s][c], JetFormat::Jet4);
      CheckJsCell(cols[c], want[c], js.tables.at("Mereni").rows.at(k)[c], JetFormat::Jet4);
    }
  }
}

// ---- password ----

// Reads the header's password field the way the format describes it.
std::string DecodeHeaderPassword(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> p(256);
  in.read(reinterpret_cast<char*>(p.data()), p.size());
  bool jet4 = p[0x14] == 1;
  // RC4 with the fixed key over the masked part of the header.
  std::uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B}, s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % 4]) & 255;
    std::swap(s[i], s[j]);
  }
  for (int n = 0, i = 0, j = 0; n < (jet4 ? 128 : 126); ++n) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    std::swap(s[i], s[j]);
    p[0x18 + n] ^= s[(s[i] + s[j]) & 255];
  }
  std::string out;
  if (jet4) {
    double created;
    std::memcpy(&created, &p[0x72], 8);
    auto mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(created)));
    std::vector<std::uint8_t> raw;
    for (int k = 0; k < 40; ++k) raw.push_back(p[0x42 + k] ^ static_cast<std::uint8_t>(mask >> (8 * (k % 4))));
    std::string utf8 = DecodeJet4Text(raw);
    return utf8.substr(0, utf8.find('\0'));
  }
  for (int k = 0; k < 20 && p[0x42 + k]; ++k) out.push_back(static_cast<char>(p[0x42 + k]));
  return out;
}

TEST(Writer, PasswordIsStoredInTheHeader) {
  struct Case {
    JetFormat format;
    std::string password;
  };
  for (const Case& c : {Case{JetFormat::Jet4, "tajne heslo 12345678"}, Case{JetFormat::Jet4, ""},
                        Case{JetFormat::Jet3, "heslo"}, Case{JetFormat::Jet3, ""}}) {
    SCOPED_TRACE(c.password);
    WriterOptions o;
    o.format = c.format;
    o.password = c.password;
    std::string path = TempPath("password.mdb");
    writeAccessFile(path, {{"T", {{"Id", ColType::Long}}, {{Cell::integer(1)}}}}, o);
    EXPECT_EQ(DecodeHeaderPassword(path), c.password);
    EXPECT_EQ(ReadWithLibmdb(path).at("T").rowCount, 1u);
    JsDump js = ReadWithMdbReader(path);
    EXPECT_EQ(js.password, c.password.empty() ? "null" : "s:" + Hex(c.password));
  }
}

// ---- refusals ----

TEST(Writer, BadValuesAreRefusedAndLeaveNoTrace) {
  struct Case {
    const char* what;
    JetFormat format;
    ColumnDef col;
    Cell value;
  };
  const std::vector<Case> cases = {
      {"null Yes/No", JetFormat::Jet4, {"c", ColType::Boolean}, Cell::null()},
      {"byte too large", JetFormat::Jet4, {"c", ColType::Byte}, Cell::integer(256)},
      {"byte negative", JetFormat::Jet4, {"c", ColType::Byte}, Cell::integer(-1)},
      {"integer too large", JetFormat::Jet4, {"c", ColType::Integer}, Cell::integer(32768)},
      {"long too small", JetFormat::Jet4, {"c", ColType::Long}, Cell::integer(INT64_C(-2147483649))},
      {"text in a number", JetFormat::Jet4, {"c", ColType::Long}, Cell::text("1")},
      {"number in a text", JetFormat::Jet4, {"c", ColType::Text, 10}, Cell::integer(1)},
      {"text too long", JetFormat::Jet4, {"c", ColType::Text, 3}, Cell::text("abcd")},
      {"surrogate pair over the length", JetFormat::Jet4, {"c", ColType::Text, 2}, Cell::text("a😀")},
      {"broken UTF-8", JetFormat::Jet4, {"c", ColType::Text, 10}, Cell::text("\xC3")},
      {"infinite date", JetFormat::Jet4, {"c", ColType::DateTime}, Cell::date(INFINITY)},
      {"not in code page 1250", JetFormat::Jet3, {"c", ColType::Text, 10}, Cell::text("mañana")},
      {"outside the BMP in Jet 3", JetFormat::Jet3, {"c", ColType::Memo}, Cell::text("😀")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriterOptions o;
    o.format = c.format;
    AccessWriter w(o);
    w.addTable("T", {{"Id", ColType::Long}, c.col});
    w.addRow("T", {Cell::integer(1), c.col.type == ColType::Boolean ? Cell::boolean(true) : Cell::null()});
    EXPECT_THROW(w.addRow("T", {Cell::integer(2), c.value}), std::runtime_error);
    std::string path = TempPath("refused.mdb");
    w.save(path);
    EXPECT_EQ(ReadWithLibmdb(path).at("T").rowCount, 1u);
  }
}

TEST(Writer, BadDefinitionsAreRefused) {
  AccessWriter w;
  w.addTable("Zakaznik", {{"Id", ColType::Long}});
  EXPECT_THROW(w.addTable("ZAKAZNIK", {{"Id", ColType::Long}}), std::runtime_error);
  EXPECT_THROW(w.addTable("X", {{"Id", ColType::Long}, {"id", ColType::Text}}), std::runtime_error);
  EXPECT_THROW(w.addTable("Y", {{"T", ColType::Text, 256}}), std::runtime_error);
  EXPECT_THROW(w.addTable("Z", {}), std::runtime_error);
  EXPECT_THROW(w.addTable("MSysHidden", {{"Id", ColType::Long}}), std::runtime_error);
  EXPECT_THROW(w.addTable(std::string(65, 'n'), {{"Id", ColType::Long}}), std::runtime_error);
  EXPECT_THROW(w.addTable("W", {{std::string(65, 'c'), ColType::Long}}), std::runtime_error);
  WriterOptions jet3;
  jet3.format = JetFormat::Jet3;
  EXPECT_THROW(AccessWriter{jet3}.addTable("Tabulka €ñ", {{"Id", ColType::Long}}), std::runtime_error);
  EXPECT_THROW(w.addRow("Nic", {Cell::integer(1)}), std::runtime_error);
  EXPECT_THROW(w.addRow("Zakaznik", {Cell::integer(1), Cell::integer(2)}), std::runtime_error);
  WriterOptions o;
  o.password = "heslo delsi nez dvacet znaku";
  EXPECT_THROW(AccessWriter{o}, std::runtime_error);
  EXPECT_THROW(w.save("/nonexistent-dir/x.mdb"), std::runtime_error);
}

}  // namespace

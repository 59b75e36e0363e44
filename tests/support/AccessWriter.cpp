/*
 * Builds a Jet or ACE database file in memory and writes it out page by page. AccessWriter
 * forwards to Impl, where makeTable turns column definitions into a physical layout, encodeRow
 * turns cells into record bytes and insert puts those records on data pages in the shared page
 * store. A table must be added before its rows, since each row is looked up by table name and laid
 * out by that table's columns. Catalog rows, usage maps, table definitions and the header are only
 * built in save, when row counts and page lists are final. Bad input ends in a std::runtime_error
 * thrown by fail.
 */
#include "AccessWriter.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "platform/CodePageTable.h"

namespace dravelo::testsupport {

Cell Cell::null() { return {}; }
Cell Cell::boolean(bool v) {
  Cell c;
  c.kind = Kind::Bool;
  c.b = v;
  return c;
}
Cell Cell::integer(std::int64_t v) {
  Cell c;
  c.kind = Kind::Int;
  c.i = v;
  return c;
}
// The amount is a whole number of ten-thousandths: 12500 stands for 1.25. encodeRow writes it to a
// currency column unchanged.
Cell Cell::currency(std::int64_t scaled10000) {
  Cell c;
  c.kind = Kind::Currency;
  c.i = scaled10000;
  return c;
}
Cell Cell::single(float v) {
  Cell c;
  c.kind = Kind::Single;
  c.f = v;
  return c;
}
Cell Cell::real(double v) {
  Cell c;
  c.kind = Kind::Double;
  c.d = v;
  return c;
}
// Uses the same member as real, so encodeRow can take either kind for a date column.
Cell Cell::date(double dayNumber) {
  Cell c;
  c.kind = Kind::Date;
  c.d = dayNumber;
  return c;
}
// Takes the string as it is; encodeText decodes it later, when a row is encoded. For an OLE column
// the same kind of cell carries raw bytes that are not decoded at all.
Cell Cell::text(std::string utf8) {
  Cell c;
  c.kind = Kind::Text;
  c.s = std::move(utf8);
  return c;
}
// The value is mantissa / 10^scale, so decimal(12345, 2) is 123.45. encodeRow accepts a scale of 0
// to 28.
Cell Cell::decimal(std::int64_t mantissa, int scale) {
  Cell c;
  c.kind = Kind::Decimal;
  c.i = mantissa;
  c.scale = scale;
  return c;
}

namespace {

// Column type codes as stored in table definitions.
enum TypeCode : std::uint8_t {
  kBool = 0x01,
  kByte = 0x02,
  kInt = 0x03,
  kLong = 0x04,
  kMoney = 0x05,
  kFloat = 0x06,
  kDouble = 0x07,
  kDate = 0x08,
  kText = 0x0A,
  kOle = 0x0B,
  kMemo = 0x0C,
  kNumeric = 0x10,
  kComplex = 0x12
};

constexpr std::uint32_t kMaxRowsPerPage = 255;  // row numbers in page pointers are one byte
// A long value's length shares its four-byte field with a flag in the top byte, which leaves 24
// bits for the length.
constexpr std::uint32_t kMaxMemoBytes = 0xFFFFFF;

// Sizes and offsets that differ between Jet 3 and the later formats. Page and row code reads them
// from here, so both formats share the same placement logic.
struct Layout {
  bool jet4;
  std::uint32_t pageSize;
  std::uint32_t dataHeader;     // bytes before the row offset table
  std::uint32_t rowCountPos;    // offset of the row count in a data page
  std::uint32_t mapBytes;       // bitmap bytes of an inline usage map
  std::uint32_t inlineMemoMax;  // longest memo (bytes) kept inside the row
};

Layout layoutFor(JetFormat f) {
  if (f != JetFormat::Jet3) return {true, 4096, 14, 12, 64, 1024};
  // Jet 3 variable offsets are one byte wide; keeping inline memos short keeps
  // every column below one 256-byte jump.
  return {false, 2048, 10, 8, 128, 200};
}

// Little-endian, like the other put functions; bits above the low 16 are dropped without a check,
// so callers must pass values that fit.
void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = (v >> (8 * k)) & 0xFF;
}
void put64(std::uint8_t* p, std::uint64_t v) {
  for (int k = 0; k < 8; ++k) p[k] = (v >> (8 * k)) & 0xFF;
}
std::uint32_t get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
// Copies the bit pattern through an integer, which keeps the stored byte order little-endian
// whatever the host uses.
void putDouble(std::uint8_t* p, double d) {
  std::uint64_t v;
  std::memcpy(&v, &d, 8);
  put64(p, v);
}
void putFloat(std::uint8_t* p, float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, 4);
  put32(p, v);
}

// Being noreturn lets callers use it in a branch that must produce a value, such as the last else
// of decodeUtf8, where cp and n would otherwise be unset.
[[noreturn]] void fail(const std::string& msg) { throw std::runtime_error("AccessWriter: " + msg); }

// Strict UTF-8 decoding; a fixture with broken UTF-8 is a bug in the test.
std::u32string decodeUtf8(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    int n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else
      fail("invalid UTF-8 text");
    // Checks for a sequence cut off by the end of the string before the loop reads its
    // continuation bytes.
    if (i + n > s.size()) fail("invalid UTF-8 text");
    for (int k = 1; k < n; ++k) {
      unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) fail("invalid UTF-8 text");
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point allowed for each sequence length, indexed by n. The bytes C0 80 decode
    // to 0 with n = 2, which is below 0x80, so this overlong form is refused. Surrogate code
    // points are refused as well, so toUtf16 only makes surrogates in pairs.
    static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail("invalid UTF-8 text");
    out.push_back(cp);
    i += n;
  }
  return out;
}

std::u16string toUtf16(const std::u32string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (char32_t cp : s) {
    // Code points past U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
    // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

void appendUtf16(std::vector<std::uint8_t>& out, const std::u16string& u) {
  for (char16_t c : u) {
    out.push_back(c & 0xFF);
    out.push_back(c >> 8);
  }
}

// Jet 4 compressed Unicode: FF FE, then runs of one-byte characters
// (high byte zero) and two-byte characters, switched by a 0x00 byte.
// A character whose low byte is zero cannot be told from the switch, so
// such texts stay uncompressed.
bool tryCompress(const std::u16string& u, std::vector<std::uint8_t>& out) {
  out.assign({0xFF, 0xFE});
  // The text starts in one-byte mode, directly after the FF FE mark, so a switch byte is only
  // written when the mode changes.
  bool compressed = true;
  for (char16_t c : u) {
    // Returns with out partly filled; the caller has to clear it before using the uncompressed
    // form.
    if ((c & 0xFF) == 0) return false;
    bool one = (c >> 8) == 0;
    if (one != compressed) {
      out.push_back(0);
      compressed = one;
    }
    out.push_back(c & 0xFF);
    if (!one) out.push_back(c >> 8);
  }
  // Compression must save space. "AB" would take 4 bytes either way and stays uncompressed, while
  // "ABC" takes 5 instead of 6.
  return out.size() < u.size() * 2;
}

// RC4, used by the format to mask the header page.
void rc4(const std::uint8_t* key, std::size_t keyLen, std::uint8_t* data, std::size_t len) {
  // Works in place, and applying it twice with the same key restores the data. keyLen must not be
  // zero, because it is used as a divisor.
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % keyLen]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  for (std::size_t n = 0, i = 0, j = 0; n < len; ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    data[n] ^= s[(s[i] + s[j]) & 0xFF];
  }
}

// Unicode -> byte table of a Windows code page: the reader's byte -> Unicode table, turned round.
std::unordered_map<char32_t, std::uint8_t> codePageTable(int codePage) {
  char16_t chars[256];
  if (!loadSingleByteCodePage(codePage, chars)) fail("unsupported code page " + std::to_string(codePage));
  std::unordered_map<char32_t, std::uint8_t> table;
  // emplace keeps the first entry, so if two bytes map to the same character the lower byte is
  // used. U+FFFD marks a byte without a character and is left out, which makes encoding that
  // character fail.
  for (int b = 1; b < 256; ++b)
    if (chars[b] != u'\uFFFD') table.emplace(chars[b], static_cast<std::uint8_t>(b));
  // The loop starts at 1, so the NUL character gets its mapping here whatever the loaded table
  // says about byte 0.
  table[0] = 0;
  return table;
}

// The physical form of one column. type decides how a value is encoded, while declared is only the
// type byte shown in the definition; the two can differ for calculated columns. A calculated
// column is stored as variable data, and its fixedLen is then the size of the bare result before
// wrapping.
struct Column {
  std::string name;
  std::uint8_t type;
  std::uint16_t colNum;
  bool fixed;
  std::uint16_t fixedOffset = 0;  // within the fixed area
  std::uint16_t fixedLen = 0;     // bytes of fixed data (0 for Yes/No)
  std::uint16_t varIndex = 0;     // variable columns: position in the offset table
  std::uint16_t tdefLen = 0;      // length recorded in the definition
  int maxChars = 0;               // Text
  bool calculated = false;
  std::uint8_t declared = 0;  // type byte in the definition
};

// State of one table while rows are added. tdefPage is reserved early but its content is built in
// save, from cols, rowCount and dataPages.
struct Table {
  std::string name;
  std::string folded;  // for duplicate checks (ASCII letters folded)
  bool system = false;
  std::vector<Column> cols;
  std::vector<ColumnDef> defs;  // as given, for columns added later
  std::uint16_t numVar = 0;
  std::uint16_t fixedSize = 0;
  std::uint32_t tdefPage = 0;
  std::uint32_t rowCount = 0;
  // Pages with rows only; long-value pages are not listed, so the usage map built from this list
  // does not include them.
  std::vector<std::uint32_t> dataPages;
  // The page now being filled, or -1 before the first one. curLval is the same for long values.
  std::int64_t curData = -1;
  std::int64_t curLval = -1;
};

// A run of pages in memory, numbered from `first`.
struct PageStore {
  std::uint32_t pageSize;
  std::uint32_t first;
  std::vector<std::uint8_t> bytes;
  std::uint32_t count() const { return static_cast<std::uint32_t>(bytes.size() / pageSize); }
  std::uint32_t end() const { return first + count(); }
  // n must lie in first..end()-1. The pointer is into the vector, so any append may invalidate it;
  // fetch it again after adding a page.
  std::uint8_t* page(std::uint32_t n) { return bytes.data() + std::size_t(n - first) * pageSize; }
  const std::uint8_t* page(std::uint32_t n) const { return bytes.data() + std::size_t(n - first) * pageSize; }
  // New pages are zero-filled, which newDataPage and the map pages rely on for a row count of zero
  // and an empty bitmap.
  std::uint32_t append() {
    std::uint32_t n = end();
    bytes.resize(bytes.size() + pageSize, 0);
    return n;
  }
};

std::string fold(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

}  // namespace

struct AccessWriter::Impl {
  // opt, lay and store must stay declared in this order: the constructor derives lay from opt and
  // the page size of store from lay, and members are initialized in declaration order.
  WriterOptions opt;
  Layout lay;
  std::unordered_map<char32_t, std::uint8_t> cp;  // Jet 3 text
  PageStore store;
  std::vector<Table> tables;
  // Folded table name to index in tables. Catalog aliases and linked tables are not entered, so
  // rows cannot be added through those names.
  std::unordered_map<std::string, std::size_t> byName;
  struct CatalogRow {
    std::string name;
    std::uint32_t id;  // the definition page of a table
    int type = 1;      // 1: table, 6: linked Access table
    std::uint32_t flags = 0;
    std::string database;  // links: the linked file
    std::string foreignName;
  };
  std::vector<CatalogRow> catalog;                         // user rows of MSysObjects
  // The scratch buffers are mutable because const methods encode into them. Each encoding call
  // overwrites them, so a result must be used or copied before the next one.
  mutable std::vector<std::uint8_t> row;                   // scratch
  mutable std::vector<std::uint8_t> text;                  // scratch
  mutable std::vector<std::vector<std::uint8_t>> varData;  // scratch, one per variable column

  explicit Impl(WriterOptions o) : opt(std::move(o)), lay(layoutFor(opt.format)), store{lay.pageSize, 0, {}} {
    if (opt.codePage < 0 || opt.codePage > 0xFFFF) fail("bad code page");
    // Must come before the password check below, since a Jet 3 password is encoded through this
    // table.
    if (!lay.jet4) cp = codePageTable(opt.codePage == 0 ? 1252 : opt.codePage);
    if (opt.format != JetFormat::Jet3 && opt.format != JetFormat::Jet4 && !opt.password.empty())
      fail("an .accdb password means Office encryption, which the writer does not write");
    // Checking here lets a bad password fail at construction instead of at save. Twenty UTF-16
    // units take 40 bytes, twenty code page characters 20.
    if (!opt.password.empty()) {
      std::vector<std::uint8_t> pw = encodePassword();
      if (pw.size() > (lay.jet4 ? 40u : 20u)) fail("password too long (at most 20 characters)");
    }
    // Takes page numbers 0 to 2, so the first table's definition gets page 3. The content of these
    // pages is supplied by save.
    for (int k = 0; k < 3; ++k) store.append();  // header, global map, catalog definition
  }

  // ---- text ----
  void encodeText(const std::string& utf8, bool memo, std::size_t maxChars, const std::string& where) const {
    // The result is left in the scratch member text. An empty string gives an empty result, which
    // encodeRow still marks as not null.
    text.clear();
    std::u32string u = decodeUtf8(utf8);
    if (lay.jet4) {
      std::u16string w = toUtf16(u);
      // The limit counts UTF-16 units, so a character beyond U+FFFF uses up two of them.
      if (!memo && w.size() > maxChars)
        fail(where + ": text of " + std::to_string(w.size()) + " characters is longer than the column");
      bool mayCompress = opt.compressUnicode && (!memo || w.size() <= 1024);
      if (!w.empty() && mayCompress && tryCompress(w, text)) return;
      text.clear();
      if (!w.empty() && w[0] == 0xFEFF) {
        // Would read as the compression mark: start compressed, switch at once.
        for (char16_t c : w)
          if ((c & 0xFF) == 0) fail(where + ": text starting with U+FEFF cannot hold characters U+xx00");
        text.assign({0xFF, 0xFE, 0x00});
      }
      appendUtf16(text, w);
    } else {
      for (char32_t c : u) {
        auto it = cp.find(c);
        if (it == cp.end()) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
          fail(where + ": character " + buf + " is not in code page " + std::to_string(opt.codePage));
        }
        text.push_back(it->second);
      }
      // Each character is one byte here, so the byte count is the character count. For memos and
      // names maxChars is ignored.
      if (!memo && text.size() > maxChars)
        fail(where + ": text of " + std::to_string(text.size()) + " characters is longer than the column");
    }
  }

  // Returns the bare bytes without padding; headerPage pads and masks them. Unlike encodeText it
  // never compresses.
  std::vector<std::uint8_t> encodePassword() const {
    std::vector<std::uint8_t> out;
    std::u32string u = decodeUtf8(opt.password);
    if (lay.jet4) {
      appendUtf16(out, toUtf16(u));
    } else {
      for (char32_t c : u) {
        auto it = cp.find(c);
        if (it == cp.end()) fail("password character not in the code page");
        out.push_back(it->second);
      }
    }
    return out;
  }

  // ---- pages ----
  std::uint32_t newDataPage(PageStore& ps, std::uint32_t owner, bool lval) const {
    std::uint32_t n = ps.append();
    std::uint8_t* p = ps.page(n);
    p[0] = 0x01;
    p[1] = 0x01;
    // Free space starts at everything behind the header. For Jet 4 that is 4096 - 14 = 4082 bytes,
    // and placeRecord keeps the figure current.
    put16(p + 2, lay.pageSize - lay.dataHeader);
    // Long-value pages carry the text LVAL where a data page carries the page number of its
    // table's definition.
    if (lval)
      std::memcpy(p + 4, "LVAL", 4);
    else
      put32(p + 4, owner);
    return n;
  }

  static std::uint32_t freeSpace(const std::uint8_t* p) { return get16(p + 2); }

  // A record needs its own length plus 2 bytes for its entry in the row offset table. The row
  // count test keeps row numbers at 254 or below, so they fit the low byte of a page pointer.
  bool fits(const std::uint8_t* p, std::size_t len) const {
    return get16(p + lay.rowCountPos) < kMaxRowsPerPage && freeSpace(p) >= len + 2;
  }

  // Stores a record from the end of the page down; returns its row number.
  std::uint32_t placeRecord(std::uint8_t* p, const std::uint8_t* data, std::size_t len) const {
    // The caller must have checked fits. On an empty Jet 4 page a 100-byte record starts at 4096 -
    // 100 = 3996, its offset goes to byte 14, the row count becomes 1 and free space drops from
    // 4082 to 3980.
    std::uint32_t n = get16(p + lay.rowCountPos);
    std::uint32_t lowest = n == 0 ? lay.pageSize : get16(p + lay.rowCountPos + 2 + (n - 1) * 2);
    std::uint32_t start = lowest - static_cast<std::uint32_t>(len);
    // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
    if (len) std::memcpy(p + start, data, len);
    put16(p + lay.rowCountPos + 2 + n * 2, start);
    put16(p + lay.rowCountPos, n + 1);
    put16(p + 2, freeSpace(p) - static_cast<std::uint32_t>(len) - 2);
    return n;
  }

  // The longest record a fresh page can take, with 2 bytes set aside for its offset entry: 4080
  // bytes for Jet 4 and 2036 for Jet 3.
  std::uint32_t maxRecord() const { return lay.pageSize - lay.dataHeader - 2; }

  // Puts a long value on long-value pages; returns the 12-byte memo header.
  void storeLongValue(Table& t, PageStore& ps, const std::vector<std::uint8_t>& data, std::uint8_t* hdr) const {
    // The length fills all four bytes first; the branches then overwrite the top byte with the
    // storage flag, 0x40 for a single record and 0x00 for a chain.
    put32(hdr, static_cast<std::uint32_t>(data.size()));
    if (data.size() <= maxRecord()) {
      if (t.curLval < 0 || !fits(ps.page(static_cast<std::uint32_t>(t.curLval)), data.size()))
        t.curLval = newDataPage(ps, 0, true);
      std::uint32_t pg = static_cast<std::uint32_t>(t.curLval);
      std::uint32_t r = placeRecord(ps.page(pg), data.data(), data.size());
      hdr[3] = 0x40;
      // A pointer holds the page number in the upper three bytes and the row in the lowest: page
      // 5, row 2 gives 0x0502.
      put32(hdr + 4, (pg << 8) | r);
    } else {
      // A chain: each piece on a page of its own, led by the next piece's pointer.
      std::size_t chunk = maxRecord() - 4;
      // Rounds up. For Jet 4 a chunk is 4076 bytes, so 10000 bytes need 3 pieces, the last one
      // holding 1848.
      std::size_t pieces = (data.size() + chunk - 1) / chunk;
      std::uint32_t firstPg = ps.end();
      // All pages are added up front, which makes their numbers consecutive. Piece k can then
      // point to page firstPg + k + 1 before that page has been filled.
      for (std::size_t k = 0; k < pieces; ++k) newDataPage(ps, 0, true);
      std::vector<std::uint8_t> rec;
      for (std::size_t k = 0; k < pieces; ++k) {
        std::size_t off = k * chunk, len = std::min(chunk, data.size() - off);
        rec.assign(4, 0);
        // The record is row 0 of a fresh page, so the pointer's row byte is zero. The last piece
        // keeps a zero pointer, which ends the chain.
        if (k + 1 < pieces) put32(rec.data(), (firstPg + static_cast<std::uint32_t>(k) + 1) << 8);
        rec.insert(rec.end(), data.begin() + off, data.begin() + off + len);
        placeRecord(ps.page(firstPg + static_cast<std::uint32_t>(k)), rec.data(), rec.size());
      }
      hdr[3] = 0x00;
      put32(hdr + 4, firstPg << 8);
      // The last page of the chain may have room left, and later short values can go there.
      t.curLval = firstPg + pieces - 1;
    }
  }

  // ---- definitions ----
  Table makeTable(const std::string& name, const std::vector<ColumnDef>& defs, bool system,
                  const std::vector<std::uint8_t>& extraTypes = {}) const {
    // Checks the definitions and assigns every column its place without touching the writer's
    // state, so a failure here leaves nothing behind. A nonzero entry in extraTypes replaces the
    // type of the column at the same index; the catalog gets its OLE column that way.
    if (name.empty()) fail("empty table name");
    // Called for its checks only: it throws if the name is too long or cannot be encoded.
    encodeName(name);
    if (defs.empty() && extraTypes.empty()) fail("table " + name + " has no columns");
    Table t;
    t.name = name;
    t.defs = defs;
    t.folded = fold(name);
    t.system = system;
    std::unordered_map<std::string, int> seen;
    for (std::size_t k = 0; k < defs.size(); ++k) {
      const ColumnDef& d = defs[k];
      if (d.name.empty()) fail("table " + name + ": empty column name");
      // Names that differ only in the case of ASCII letters count as duplicates.
      if (!seen.emplace(fold(d.name), 1).second) fail("table " + name + ": duplicate column " + d.name);
      Column c;
      c.name = d.name;
      c.colNum = static_cast<std::uint16_t>(k);
      std::uint8_t type = k < extraTypes.size() && extraTypes[k] ? extraTypes[k] : 0;
      if (!type) {
        switch (d.type) {
          case ColType::Boolean:
            type = kBool;
            break;
          case ColType::Byte:
            type = kByte;
            break;
          case ColType::Integer:
            type = kInt;
            break;
          case ColType::Long:
            type = kLong;
            break;
          case ColType::Currency:
            type = kMoney;
            break;
          case ColType::Single:
            type = kFloat;
            break;
          case ColType::Double:
            type = kDouble;
            break;
          case ColType::DateTime:
            type = kDate;
            break;
          case ColType::Text:
            type = kText;
            break;
          case ColType::Memo:
            type = kMemo;
            break;
          case ColType::Attachment:
            type = kComplex;
            break;
          case ColType::Decimal:
            type = kNumeric;
            break;
        }
      }
      c.type = type;
      c.declared = type;
      if (d.calculated) {
        if (opt.format == JetFormat::Jet3 || opt.format == JetFormat::Jet4)
          fail("table " + name + ": calculated column " + d.name + " needs an .accdb format");
        if (type == kComplex) fail("table " + name + ": " + d.name + " cannot be calculated");
        // A calculated column goes to the variable area whatever its type, because its value is
        // wrapped with a header. fixedLen tells encodeRow how many result bytes to wrap; Yes/No,
        // text, memo and decimal results are built separately.
        c.calculated = true;
        c.fixed = false;
        switch (type) {
          case kByte:
            c.fixedLen = 1;
            break;
          case kInt:
            c.fixedLen = 2;
            break;
          case kLong:
          case kFloat:
            c.fixedLen = 4;
            break;
          case kMoney:
          case kDouble:
          case kDate:
            c.fixedLen = 8;
            break;
          default:
            break;
        }
        c.maxChars = d.textLength;
        if (d.textLength < 1 || d.textLength > 255)
          fail("table " + name + ": text length of " + d.name + " must be 1..255");
        // Access declares every result of a fixed size as 39 bytes long, a Long Text one as a
        // text of no length.
        c.tdefLen = type == kText ? static_cast<std::uint16_t>(2 * d.textLength) : type == kMemo ? 0 : 39;
        if (type == kMemo) c.declared = kText;
        // Only the type byte in the definition follows declaredAs; the value is still encoded by
        // type. The type code comes from laying out a one-column table with calculated switched
        // off, so the recursion ends after one level. Decimal is handled apart because it is
        // refused for a column that is not calculated.
        if (d.declaredAs) {
          ColumnDef other = d;
          other.calculated = false;
          other.declaredAs.reset();
          other.type = *d.declaredAs;
          if (other.type == ColType::Decimal)
            c.declared = kNumeric;
          else
            c.declared = makeTable("x", {other}, false).cols[0].type;
        }
        c.varIndex = t.numVar++;
        t.cols.push_back(std::move(c));
        continue;
      }
      if (type == kNumeric) fail("table " + name + ": Decimal only as a calculated result");
      switch (type) {
        case kBool:
          // A Yes/No column takes no bytes in the row: its value is the column's bit in the null
          // mask.
          c.fixed = true;
          c.fixedLen = 0;
          c.tdefLen = 1;
          break;
        case kByte:
          c.fixed = true;
          c.fixedLen = 1;
          break;
        case kInt:
          c.fixed = true;
          c.fixedLen = 2;
          break;
        case kLong:
        case kFloat:
        case kComplex:
          c.fixed = true;
          c.fixedLen = 4;
          break;
        case kMoney:
        case kDouble:
        case kDate:
          c.fixed = true;
          c.fixedLen = 8;
          break;
        case kText:
          if (d.textLength < 1 || d.textLength > 255)
            fail("table " + name + ": text length of " + d.name + " must be 1..255");
          c.fixed = false;
          c.maxChars = d.textLength;
          c.tdefLen = static_cast<std::uint16_t>(lay.jet4 ? 2 * d.textLength : d.textLength);
          break;
        default:
          c.fixed = false;
          c.tdefLen = 0;
          break;  // memo, OLE
      }
      if (c.fixed) {
        // Offsets follow the order of the definitions. Long, Boolean, Double gives offsets 0, 0
        // and 4 and a fixed area of 12 bytes.
        c.fixedOffset = c.fixedLen ? t.fixedSize : 0;
        t.fixedSize = static_cast<std::uint16_t>(t.fixedSize + c.fixedLen);
        if (c.fixedLen) c.tdefLen = c.fixedLen;
      } else {
        c.varIndex = t.numVar++;
      }
      t.cols.push_back(std::move(c));
    }
    // A trial build with zero map pointers has the same size as the final one, since pointers and
    // the row count have fixed widths. save depends on this check when it pads each definition to
    // exactly one page.
    if (buildTdef(t, 0, 0).size() > lay.pageSize) fail("table " + name + ": definition does not fit one page");
    return t;
  }

  // Names are stored uncompressed (Jet 4) or in the code page (Jet 3).
  std::vector<std::uint8_t> encodeName(const std::string& s) const {
    // The limit of 64 counts code points, before any encoding.
    std::u32string u = decodeUtf8(s);
    if (u.size() > 64) fail("name longer than 64 characters: " + s);
    if (!lay.jet4) {
      // Passing memo as true turns off the column length check. The return below copies the
      // scratch buffer, so the name survives later encoding.
      encodeText(s, true, 0, "name " + s);
      return text;
    }
    std::vector<std::uint8_t> out;
    appendUtf16(out, toUtf16(u));
    return out;
  }

  // Lays out a fixed header, one entry per column, then the column names in the same order and an
  // end mark. usedMap and freeMap are page and row pointers to the table's usage map records.
  std::vector<std::uint8_t> buildTdef(const Table& t, std::uint32_t usedMap, std::uint32_t freeMap) const {
    std::vector<std::uint8_t> b;
    const bool j4 = lay.jet4;
    std::size_t colStart = j4 ? 0x3F : 0x2B;
    std::size_t colSize = j4 ? 25 : 18;
    // For Jet 4, two columns take 63 + 2 * 25 = 113 bytes before the first name. All entries are
    // filled in before names are appended, because growing the vector would invalidate the pointer
    // e.
    b.assign(colStart + t.cols.size() * colSize, 0);
    b[0] = 0x02;
    b[1] = 0x01;
    if (!j4) {
      b[2] = 'V';
      b[3] = 'C';
    }
    std::uint16_t ncols = static_cast<std::uint16_t>(t.cols.size());
    if (j4) {
      put32(&b[0x10], t.rowCount);
      b[0x18] = 0x01;
      b[0x28] = t.system ? 0x53 : 0x4E;
      put16(&b[0x29], ncols);
      put16(&b[0x2B], t.numVar);
      put16(&b[0x2D], ncols);
      put32(&b[0x37], usedMap);
      put32(&b[0x3B], freeMap);
    } else {
      put32(&b[0x0C], t.rowCount);
      b[0x14] = t.system ? 0x53 : 0x4E;
      put16(&b[0x15], ncols);
      put16(&b[0x17], t.numVar);
      put16(&b[0x19], ncols);
      put32(&b[0x23], usedMap);
      put32(&b[0x27], freeMap);
    }
    for (std::size_t k = 0; k < t.cols.size(); ++k) {
      const Column& c = t.cols[k];
      std::uint8_t* e = &b[colStart + k * colSize];
      // Fixed columns have no place in the variable offset table and get index 0.
      std::uint16_t varIdx = c.fixed ? 0 : c.varIndex;
      std::uint8_t flags = c.fixed ? 0x03 : 0x02;
      e[0] = c.declared;
      if (j4) {
        put16(e + 5, c.colNum);
        put16(e + 7, varIdx);
        put16(e + 9, c.colNum);
        if (c.type == kText || c.type == kMemo) put16(e + 11, 0x409);  // General sort order
        e[15] = flags;
        if ((c.type == kText || c.type == kMemo) && opt.compressUnicode) e[16] = 0x01;
        // Combined with OR so that the compression bit set just above is kept.
        if (c.calculated) e[16] |= 0xC0;
        put16(e + 21, c.fixedOffset);
        put16(e + 23, c.tdefLen);
      } else {
        put16(e + 1, c.colNum);
        put16(e + 3, varIdx);
        put16(e + 5, c.colNum);
        put16(e + 7, 0x0001);
        put16(e + 9, 0x409);
        put16(e + 11, static_cast<std::uint32_t>(opt.codePage));
        e[13] = flags;
        put16(e + 14, c.fixedOffset);
        put16(e + 16, c.tdefLen);
      }
    }
    for (const Column& c : t.cols) {
      std::vector<std::uint8_t> n = encodeName(c.name);
      if (j4) {
        b.push_back(n.size() & 0xFF);
        b.push_back(n.size() >> 8);
      } else {
        // Jet 3 stores the length of a name in a single byte, Jet 4 in two.
        if (n.size() > 255) fail("column name too long: " + c.name);
        b.push_back(static_cast<std::uint8_t>(n.size()));
      }
      b.insert(b.end(), n.begin(), n.end());
    }
    // End of the (empty) list of column usage maps.
    b.push_back(0xFF);
    b.push_back(0xFF);
    // Filled in last because it covers the whole definition, end mark included.
    put32(&b[8], static_cast<std::uint32_t>(b.size()));
    // Free space after the definition. The condition keeps the unsigned subtraction from wrapping
    // when makeTable tries out a definition that is too big.
    if (j4 && b.size() + 8 <= lay.pageSize) put16(&b[2], static_cast<std::uint32_t>(lay.pageSize - 8 - b.size()));
    return b;
  }

  // ---- rows ----
  // A calculated result as Access stores it: 16 bytes of header, the result's length, the
  // result, 3 bytes of padding; a Memo result so wrapped is a long value.
  void wrapCalculated(Table& t, const Column& c, const std::vector<std::uint8_t>& bytes, bool memosOut,
                      PageStore* lval) const {
    // A Long result of 4 bytes becomes 20 + 4 + 3 = 27 bytes, with the 4 stored at offset 16.
    std::vector<std::uint8_t> wrapped(20, 0);
    put32(&wrapped[16], static_cast<std::uint32_t>(bytes.size()));
    wrapped.insert(wrapped.end(), bytes.begin(), bytes.end());
    wrapped.insert(wrapped.end(), 3, 0);
    std::vector<std::uint8_t>& out = varData[c.varIndex];
    // Other types stay in the row. For a memo the 23 extra bytes count towards the inline limit,
    // so in Jet 4 a result above 1001 bytes moves to a long-value page.
    if (c.type != kMemo) {
      out = std::move(wrapped);
      return;
    }
    longValue(t, wrapped, memosOut, lval, out);
  }

  // A memo's or OLE value's 12-byte header, with the data inline or on long-value pages.
  void longValue(Table& t, const std::vector<std::uint8_t>& data, bool memosOut, PageStore* lval,
                 std::vector<std::uint8_t>& out) const {
    out.assign(12, 0);
    // Empty data stays inline even with memosOut, since there is nothing to move. Byte 3 is set to
    // 0x80 to mark inline data.
    if (data.empty() || (!memosOut && data.size() <= lay.inlineMemoMax)) {
      put32(out.data(), static_cast<std::uint32_t>(data.size()));
      out[3] = 0x80;
      out.insert(out.end(), data.begin(), data.end());
    } else if (lval) {
      storeLongValue(t, *lval, data, out.data());
    }
  }

  // Encodes a row into `row`. Memos longer than the inline limit (or all
  // memos, with memosOut) go to long-value pages of `lval`; without `lval`
  // they get a blank 12-byte header, which is enough to size the row.
  void encodeRow(Table& t, const std::vector<Cell>& cells, bool memosOut, PageStore* lval) const {
    // cells must have one entry per column, which insert checks. Each value goes to the fixed
    // buffer or to varData, and the row is put together after the loop. Type mismatches and
    // out-of-range values throw before any page is changed, as long as lval is null.
    const bool j4 = lay.jet4;
    const std::size_t ncols = t.cols.size();
    const std::size_t maskBytes = (ncols + 7) / 8;
    std::vector<std::uint8_t> mask(maskBytes, 0);
    std::vector<std::uint8_t> fixed(t.fixedSize, 0);
    varData.resize(t.numVar);
    // The buffers still hold the previous row. A null column skips its assignment, so without
    // clearing it would store the old value's bytes.
    for (auto& v : varData) v.clear();
    for (std::size_t k = 0; k < ncols; ++k) {
      const Column& c = t.cols[k];
      const Cell& v = cells[k];
      // A set bit means the column has a value; for a plain Yes/No column it means true. Column 9
      // is bit 1 of byte 1.
      auto setBit = [&] { mask[c.colNum / 8] |= static_cast<std::uint8_t>(1u << (c.colNum % 8)); };
      auto bad = [&](const char* why) { fail(t.name + "." + c.name + ": " + why); };
      // Meaningful for fixed columns only. For a calculated column of a fixed size it is
      // redirected to result, so the switch below encodes both kinds with the same code.
      std::uint8_t* f = fixed.data() + c.fixedOffset;
      using K = Cell::Kind;
      std::uint8_t result[16] = {};  // a calculated result of a fixed size
      if (c.calculated) {
        if (v.kind == K::Null) continue;
        setBit();
        std::vector<std::uint8_t> bytes;
        if (c.type == kBool) {
          if (v.kind != K::Bool) bad("needs a Bool value");
          bytes.push_back(v.b ? 0xFF : 0x00);  // True is -1
        } else if (c.type == kNumeric) {
          if (v.kind != K::Decimal && v.kind != K::Int) bad("needs a Decimal value");
          if (v.scale < 0 || v.scale > 28) bad("scale out of range");
          // Reserved, scale, sign, the high 32 and the low 64 bits of the mantissa.
          bytes.assign(16, 0);
          bytes[2] = static_cast<std::uint8_t>(v.kind == K::Decimal ? v.scale : 0);
          bytes[3] = v.i < 0 ? 0x80 : 0x00;
          // Stores the magnitude, with the sign kept in byte 3. Negating as an unsigned number
          // also works for the smallest 64-bit value, whose positive form does not fit a signed
          // one. For -12345 with scale 2 the bytes are scale 2, sign 0x80 and mantissa 12345.
          put64(&bytes[8], v.i < 0 ? 0 - static_cast<std::uint64_t>(v.i) : static_cast<std::uint64_t>(v.i));
        } else if (c.type == kText || c.type == kMemo) {
          if (v.kind != K::Text) bad("needs a Text value");
          encodeText(v.s, c.type == kMemo, static_cast<std::size_t>(c.maxChars), t.name + "." + c.name);
          bytes = text;
        } else {
          f = result;
        }
        // True for results already complete in bytes. Fixed-size results go on through the switch
        // and are wrapped at the end of the loop body.
        if (f != result) {
          wrapCalculated(t, c, bytes, memosOut, lval);
          continue;
        }
      }
      if (c.type == kBool) {
        if (v.kind != K::Bool) bad("Yes/No needs a Bool value (it is never null)");
        if (v.b) setBit();
        continue;
      }
      // The mask bit stays clear, fixed bytes stay zero and a variable column takes no data, so
      // its offset equals the next one.
      if (v.kind == K::Null) continue;
      setBit();
      // Checks kind and range before the value is narrowed, so the casts in the cases below cannot
      // lose digits. Negative numbers become two's complement: -1 in a Long column is FF FF FF FF.
      auto asInt = [&](std::int64_t lo, std::int64_t hi) {
        if (v.kind != K::Int) bad("needs an Int value");
        if (v.i < lo || v.i > hi) bad("value out of range");
        return v.i;
      };
      switch (c.type) {
        case kByte:
          f[0] = static_cast<std::uint8_t>(asInt(0, 255));
          break;
        case kInt:
          put16(f, static_cast<std::uint16_t>(asInt(-32768, 32767)));
          break;
        case kLong:
        case kComplex:
          put32(f, static_cast<std::uint32_t>(asInt(INT32_MIN, INT32_MAX)));
          break;
        case kMoney: {
          std::int64_t x = 0;
          if (v.kind == K::Currency)
            x = v.i;
          else if (v.kind == K::Int) {
            // Tested before multiplying, because signed overflow would be undefined. An Int cell
            // of 3 becomes 30000.
            if (v.i > INT64_MAX / 10000 || v.i < INT64_MIN / 10000) bad("value out of range");
            x = v.i * 10000;
          } else
            bad("needs a Currency value");
          put64(f, static_cast<std::uint64_t>(x));
          break;
        }
        case kFloat:
          if (v.kind == K::Single)
            putFloat(f, v.f);
          else if (v.kind == K::Int)
            putFloat(f, static_cast<float>(v.i));
          else
            bad("needs a Single value");
          break;
        case kDouble:
          if (v.kind == K::Double)
            putDouble(f, v.d);
          else if (v.kind == K::Single)
            putDouble(f, v.f);
          else if (v.kind == K::Int)
            putDouble(f, static_cast<double>(v.i));
          else
            bad("needs a Double value");
          break;
        case kDate:
          // Both kinds keep their value in d. The finite test keeps NaN and infinity out of date
          // columns.
          if (v.kind != K::Date && v.kind != K::Double) bad("needs a Date value");
          if (!std::isfinite(v.d)) bad("date is not finite");
          putDouble(f, v.d);
          break;
        case kText:
          if (v.kind != K::Text) bad("needs a Text value");
          encodeText(v.s, false, static_cast<std::size_t>(c.maxChars), t.name + "." + c.name);
          varData[c.varIndex] = text;
          break;
        case kMemo: {
          if (v.kind != K::Text) bad("needs a Text value");
          encodeText(v.s, true, 0, t.name + "." + c.name);
          if (text.size() > kMaxMemoBytes) bad("memo too long");
          const std::vector<std::uint8_t> data = text;
          longValue(t, data, memosOut, lval, varData[c.varIndex]);
          break;
        }
        case kOle: {
          // The bytes as given (the catalog's column properties).
          if (v.kind != K::Text) bad("needs its bytes as a Text value");
          // No text decoding or compression takes place, so any byte values pass through.
          const std::vector<std::uint8_t> data(v.s.begin(), v.s.end());
          longValue(t, data, memosOut, lval, varData[c.varIndex]);
          break;
        }
        default:
          bad("unsupported column type");
      }
      if (c.calculated) wrapCalculated(t, c, std::vector<std::uint8_t>(result, result + c.fixedLen), memosOut, lval);
    }

    // Order of the record: column count, fixed area, variable data, offset trailer, null mask. A
    // Jet 4 row with a Long and the text "ab" has 2 + 4 + 4 bytes, then offsets 10 and 6, the
    // count 1 and a mask byte, 17 bytes in all.
    row.clear();
    if (j4) {
      row.push_back(ncols & 0xFF);
      row.push_back(ncols >> 8);
    } else
      row.push_back(static_cast<std::uint8_t>(ncols));
    row.insert(row.end(), fixed.begin(), fixed.end());
    // A table without variable columns has no trailer at all; the mask follows the fixed area
    // directly.
    if (t.numVar == 0) {
      row.insert(row.end(), mask.begin(), mask.end());
      return;
    }
    // Offsets count from the start of the record, column count included, so the first is never
    // zero.
    std::vector<std::uint32_t> offsets(t.numVar + 1);  // the last one: end of the data
    for (std::uint16_t k = 0; k < t.numVar; ++k) {
      offsets[k] = static_cast<std::uint32_t>(row.size());
      row.insert(row.end(), varData[k].begin(), varData[k].end());
    }
    offsets[t.numVar] = static_cast<std::uint32_t>(row.size());
    if (j4) {
      // end of data, offsets last to first, their count, null mask
      for (std::size_t k = t.numVar + 1; k-- > 0;) {
        row.push_back(offsets[k] & 0xFF);
        row.push_back(offsets[k] >> 8);
      }
      row.push_back(t.numVar & 0xFF);
      row.push_back(t.numVar >> 8);
    } else {
      // One-byte offsets; a jump table names the first entry past each
      // 256-byte boundary. Its size follows from the row length, so iterate.
      std::size_t dataEnd = row.size();
      // Each jump entry lengthens the record and may push it over another boundary. With data
      // ending at 252, two variable columns and one mask byte the length is 257, so one jump is
      // needed; the length is then 258 and still needs one, which ends the loop.
      std::size_t jumps = 0;
      for (;;) {
        std::size_t len = dataEnd + (t.numVar + 1) + jumps + 1 + maskBytes;
        std::size_t need = (len - 1) / 256;
        if (need == jumps) break;
        jumps = need;
      }
      // Only the low byte is kept: offset 300 is written as 44, and the jump table carries the
      // lost part.
      for (std::size_t k = t.numVar + 1; k-- > 0;) row.push_back(offsets[k] & 0xFF);
      std::vector<std::uint8_t> jt;
      for (std::size_t j = 1; j <= jumps; ++j) {
        std::uint8_t entry = 0xFF;  // a boundary inside the trailer only: filler
        for (std::size_t k = 0; k <= t.numVar; ++k)
          if (offsets[k] >= 256 * j) {
            entry = static_cast<std::uint8_t>(k);
            break;
          }
        jt.push_back(entry);
      }
      // Written in reverse, like the offsets, so the entry for the first boundary lies next to the
      // count.
      for (std::size_t j = jumps; j-- > 0;) row.push_back(jt[j]);
      row.push_back(static_cast<std::uint8_t>(t.numVar));
    }
    row.insert(row.end(), mask.begin(), mask.end());
  }

  // Encodes up to three times: inline memos first, then all memos moved out if the row is too
  // long, then once more with real page storage. The first two passes have no page store and
  // allocate nothing.
  void insert(Table& t, PageStore& ps, const std::vector<Cell>& cells) const {
    if (cells.size() != t.cols.size())
      fail("table " + t.name + ": row has " + std::to_string(cells.size()) + " values for " +
           std::to_string(t.cols.size()) + " columns");
    // A Jet 3 row stores its column count in one byte.
    if (!lay.jet4 && t.cols.size() > 255) fail("table " + t.name + ": too many columns");
    // Size the row first, so that a row that cannot be stored leaves no trace.
    bool memosOut = false;
    encodeRow(t, cells, false, nullptr);
    if (row.size() > maxRecord()) {
      // Five Jet 4 memos of 1000 stored bytes take 5060 bytes inline, more than the 4080 a record
      // may have. Moved out, they leave five 12-byte headers, 60 bytes.
      memosOut = true;
      encodeRow(t, cells, true, nullptr);
      if (row.size() > maxRecord()) fail("table " + t.name + ": row too long for a page");
    }
    // The row has the same length as in the sizing pass, because a long value takes 12 bytes in
    // the row whether or not it has been stored.
    encodeRow(t, cells, memosOut, &ps);
    // Only the latest page is tried; room left on earlier pages is not used again. page is looked
    // up anew after newDataPage, since adding a page can move the buffer.
    if (t.curData < 0 || !fits(ps.page(static_cast<std::uint32_t>(t.curData)), row.size())) {
      t.curData = newDataPage(ps, t.tdefPage, false);
      t.dataPages.push_back(static_cast<std::uint32_t>(t.curData));
    }
    placeRecord(ps.page(static_cast<std::uint32_t>(t.curData)), row.data(), row.size());
    ++t.rowCount;
  }

  // ---- usage maps ----
  std::vector<std::uint8_t> usageMap(const std::vector<std::uint32_t>& pages, PageStore& extra) const {
    // Both forms of the map have the same record length, 69 bytes for Jet 4. With no pages the
    // result is an inline map that starts at 0 with an empty bitmap.
    std::vector<std::uint8_t> m(1 + lay.mapBytes + 4, 0);
    std::uint32_t bits = lay.mapBytes * 8;
    std::uint32_t lo = pages.empty() ? 0 : *std::min_element(pages.begin(), pages.end());
    std::uint32_t hi = pages.empty() ? 0 : *std::max_element(pages.begin(), pages.end());
    // The inline form works if all pages lie in one window, 512 pages wide for Jet 4. Pages 5 and
    // 12 give a start of 5 and bits 0 and 7, so the first bitmap byte is 0x81.
    if (hi - lo < bits) {
      m.resize(5 + lay.mapBytes);
      m[0] = 0x00;
      put32(&m[1], lo);
      for (std::uint32_t p : pages) m[5 + (p - lo) / 8] |= static_cast<std::uint8_t>(1u << ((p - lo) % 8));
      return m;
    }
    // A list of map pages, each covering the next (page size - 4) * 8 pages.
    std::uint32_t per = (lay.pageSize - 4) * 8;
    // A Jet 4 record has room for 17 map page numbers of four bytes, each page covering 4092 * 8 =
    // 32736 pages.
    std::uint32_t slots = (lay.mapBytes + 4) / 4;
    if (hi / per >= slots) fail("file too large for a usage map");
    m.assign(1 + 4 * slots, 0);
    m[0] = 0x01;
    std::vector<std::uint32_t> mapPage(slots, 0);
    for (std::uint32_t p : pages) {
      std::uint32_t s = p / per;
      // Zero means the slot has no map page yet; page 0 is the file header, so no map page can
      // have that number. Slots without pages remain zero in the record.
      if (!mapPage[s]) {
        mapPage[s] = extra.append();
        std::uint8_t* mp = extra.page(mapPage[s]);
        mp[0] = 0x05;
        mp[1] = 0x01;
        put32(&m[1 + 4 * s], mapPage[s]);
      }
      // For Jet 4, page 40000 falls in slot 1 as bit 40000 - 32736 = 7264, which is bit 0 of byte
      // 4 + 908.
      std::uint32_t bit = p - s * per;
      extra.page(mapPage[s])[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    return m;
  }

  // Stores a record on the map pages (data pages owned by no table).
  std::uint32_t placeMapRecord(PageStore& extra, std::int64_t& cur, const std::vector<std::uint8_t>& rec) const {
    // cur is the caller's page cursor, -1 at first, and is moved on when the page is full. The
    // result has the same page and row form as a long-value pointer.
    if (cur < 0 || !fits(extra.page(static_cast<std::uint32_t>(cur)), rec.size())) cur = newDataPage(extra, 0, false);
    std::uint32_t r = placeRecord(extra.page(static_cast<std::uint32_t>(cur)), rec.data(), rec.size());
    return (static_cast<std::uint32_t>(cur) << 8) | r;
  }

  std::vector<std::uint8_t> headerPage() const {
    std::vector<std::uint8_t> p(lay.pageSize, 0);
    p[1] = 0x01;
    switch (opt.format) {
      case JetFormat::Jet3:
        p[0x14] = 0x00;
        break;
      case JetFormat::Jet4:
        p[0x14] = 0x01;
        break;
      case JetFormat::Ace12:
        p[0x14] = 0x02;
        break;
      case JetFormat::Ace14:
        p[0x14] = 0x03;
        break;
      case JetFormat::Ace17:
        p[0x14] = 0x06;
        break;
    }
    // Copies 15 characters without the terminator. This text and the version byte lie before the
    // masked range and stay readable.
    std::memcpy(&p[4], p[0x14] >= 2 ? "Standard ACE DB" : "Standard Jet DB", 15);
    put16(&p[0x3C], static_cast<std::uint32_t>(opt.codePage));
    // 0x3E: database key, zero = pages are not encoded.
    std::vector<std::uint8_t> pw = opt.password.empty() ? std::vector<std::uint8_t>{} : encodePassword();
    if (lay.jet4) {
      put32(&p[0x6E], static_cast<std::uint32_t>(opt.sortOrder));
      putDouble(&p[0x72], opt.creationDate);
      // The password field is masked with the whole days of the creation date.
      std::uint32_t mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(opt.creationDate)));
      std::uint8_t mb[4];
      put32(mb, mask);
      // Every byte of the field is masked, also the unused ones, so those hold the mask itself. A
      // creation date of 36526.25 gives 36526, or 0x8EAE, and thus the repeating bytes AE 8E 00
      // 00.
      for (std::size_t k = 0; k < 40; ++k) p[0x42 + k] = (k < pw.size() ? pw[k] : 0) ^ mb[k % 4];
    } else {
      put16(&p[0x3A], static_cast<std::uint32_t>(opt.sortOrder));
      for (std::size_t k = 0; k < pw.size(); ++k) p[0x42 + k] = pw[k];
    }
    static const std::uint8_t kKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
    // Must come after all fields from 0x18 on have been set, since it masks them in place.
    rc4(kKey, 4, &p[0x18], lay.jet4 ? 128 : 126);
    return p;
  }

  // MSysObjects.LvProp of a table with calculated columns: each one's ResultType, as Access
  // writes it. "MR2", a block naming the properties, a block per column.
  Cell properties(const CatalogRow& entry) const {
    // Looks for the table by its definition page, so an alias from addCatalogEntry gets the same
    // properties as the table's own name. Linked tables and the catalog's own row find nothing and
    // get null.
    const Table* table = nullptr;
    for (const Table& t : tables)
      if (t.tdefPage == entry.id && entry.type == 1) table = &t;
    if (!table) return Cell::null();
    std::vector<std::uint8_t> blob = {'M', 'R', '2', 0};
    // A block's length counts its own 6-byte head. The name list below has 2 + 20 bytes, so its
    // block records 28.
    auto block = [&](std::uint16_t kind, const std::vector<std::uint8_t>& body) {
      std::uint8_t head[6];
      put32(head, static_cast<std::uint32_t>(6 + body.size()));
      put16(head + 4, kind);
      blob.insert(blob.end(), head, head + 6);
      blob.insert(blob.end(), body.begin(), body.end());
    };
    std::vector<std::uint8_t> names = {0, 0};
    appendUtf16(names, toUtf16(decodeUtf8("ResultType")));
    put16(names.data(), static_cast<std::uint32_t>(names.size() - 2));
    block(0x80, names);
    bool any = false;
    for (const Column& c : table->cols) {
      if (!c.calculated) continue;
      any = true;
      std::vector<std::uint8_t> name;
      appendUtf16(name, toUtf16(decodeUtf8(c.name)));
      std::vector<std::uint8_t> body(6, 0);
      put32(body.data(), static_cast<std::uint32_t>(6 + name.size()));
      put16(body.data() + 4, static_cast<std::uint32_t>(name.size()));
      body.insert(body.end(), name.begin(), name.end());
      // One entry: its length, a flag, the data type (Byte), the name's number, the value.
      const std::uint8_t entry[9] = {9, 0, 0, 0x02, 0, 0, 1, 0, c.type};
      body.insert(body.end(), entry, entry + 9);
      block(1, body);
    }
    // The blob travels in a Text cell because encodeRow takes the bytes of an OLE column that way.
    // Without a calculated column the name list is dropped.
    return any ? Cell::text(std::string(blob.begin(), blob.end())) : Cell::null();
  }

  void save(const std::string& path) const {
    // The catalog, then the usage maps, go after the pages written so far.
    PageStore extra{lay.pageSize, store.end(), {}};
    // Matches catCols by index, so the two lists must be kept in the same order. It makes LvProp
    // an OLE column, although catCols lists it as Memo.
    static const std::vector<std::uint8_t> kCatTypes = {kLong, kLong, kText, kInt,  kDate, kDate,
                                                        kLong, kOle,  kMemo, kMemo, kText};
    std::vector<ColumnDef> catCols = {
        {"Id", ColType::Long},       {"ParentId", ColType::Long},        {"Name", ColType::Text, 128},
        {"Type", ColType::Integer},  {"DateCreate", ColType::DateTime},  {"DateUpdate", ColType::DateTime},
        {"Flags", ColType::Long},    {"LvProp", ColType::Memo},          {"Connect", ColType::Memo},
        {"Database", ColType::Memo}, {"ForeignName", ColType::Text, 128}};
    Table cat = makeTable("MSysObjects", catCols, true, kCatTypes);
    // The page reserved in the constructor. cat is not part of tables, so it is built again for
    // every save.
    cat.tdefPage = 2;
    // The cells must follow the order of catCols. Rows go into extra and leave the writer's own
    // pages untouched, so save can run again and more rows can be added afterwards.
    auto catRow = [&](const CatalogRow& c, std::int64_t flags) {
      auto textOrNull = [](const std::string& s) { return s.empty() ? Cell::null() : Cell::text(s); };
      std::vector<Cell> r = {Cell::integer(c.id),
                             Cell::integer(0x0F000000),
                             Cell::text(c.name),
                             Cell::integer(c.type),
                             Cell::date(opt.creationDate),
                             Cell::date(opt.creationDate),
                             Cell::integer(flags),
                             properties(c),
                             Cell::null(),
                             textOrNull(c.database),
                             textOrNull(c.foreignName)};
      insert(cat, extra, r);
    };
    // Flags go into a Long column, which takes signed values only: 0x80000002 is passed as
    // -2147483646. The flags of user rows are converted in the same way.
    catRow({"MSysObjects", 2, 1, 0, "", ""}, static_cast<std::int32_t>(0x80000002u));
    for (const CatalogRow& c : catalog) catRow(c, static_cast<std::int32_t>(c.flags));

    std::int64_t curMap = -1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> maps;  // per table: used, free
    std::vector<const Table*> all = {&cat};
    for (const Table& t : tables) all.push_back(&t);
    // Runs after the catalog rows are in place, because the catalog's own map needs its final page
    // list.
    for (const Table* t : all) {
      std::vector<std::uint8_t> used = usageMap(t->dataPages, extra);
      // The free-space map is an inline map without any pages.
      std::vector<std::uint8_t> none(5 + lay.mapBytes, 0);
      std::uint32_t u = placeMapRecord(extra, curMap, used);
      std::uint32_t f = placeMapRecord(extra, curMap, none);
      maps.emplace_back(u, f);
    }

    // Access opens no file beyond its format's size (Jet 4: 2 GB, Jet 3: 1 GB).
    const std::uint64_t size = std::uint64_t(store.end() + extra.count()) * lay.pageSize;
    const std::uint64_t limit = lay.jet4 ? 1ull << 31 : 1ull << 30;
    if (size > limit)
      fail("file of " + std::to_string(size) + " bytes exceeds the format's limit of " + std::to_string(limit));

    std::vector<std::uint8_t> header = headerPage();
    std::vector<std::uint8_t> emptyPage(lay.pageSize, 0);
    emptyPage[0] = 0x01;
    emptyPage[1] = 0x01;
    put16(&emptyPage[2], lay.pageSize - lay.dataHeader);
    // The store holds only zeroed pages at these numbers. The real definitions are kept apart and
    // put in their place while writing.
    std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> tdefs;
    for (std::size_t k = 0; k < all.size(); ++k) {
      std::vector<std::uint8_t> d = buildTdef(*all[k], maps[k].first, maps[k].second);
      d.resize(lay.pageSize, 0);
      tdefs[all[k]->tdefPage] = std::move(d);
    }

#ifdef _WIN32
    // The path is UTF-8; fopen would read it in the ANSI code page.
    std::FILE* fp = _wfopen(std::filesystem::path(std::u8string(path.begin(), path.end())).c_str(), L"wb");
#else
    std::FILE* fp = std::fopen(path.c_str(), "wb");
#endif
    if (!fp) fail("cannot create " + path + ": " + std::strerror(errno));
    bool ok = true;
    // After the first failed write nothing more is written, which leaves errno at the cause.
    auto put = [&](const std::uint8_t* data, std::size_t n) {
      if (ok && std::fwrite(data, 1, n, fp) != n) ok = false;
    };
    for (std::uint32_t n = 0; n < store.end(); ++n) {
      if (n == 0)
        put(header.data(), header.size());
      else if (n == 1)
        put(emptyPage.data(), emptyPage.size());
      else if (auto it = tdefs.find(n); it != tdefs.end())
        put(it->second.data(), it->second.size());
      else
        put(store.page(n), lay.pageSize);
    }
    // extra is numbered from store.end(), so writing it directly behind the store puts each page
    // at the position its pointers name.
    put(extra.bytes.data(), extra.bytes.size());
    // Saved before fclose, which may change errno. fclose can fail on its own when buffered data
    // is flushed, so its result counts as well.
    int err = ok ? 0 : errno;
    if (std::fclose(fp) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (!ok) {
      // Removes the partial file, so a failed save does not leave a broken database behind.
      std::remove(path.c_str());
      fail("cannot write " + path + ": " + std::strerror(err));
    }
  }
};

AccessWriter::AccessWriter(WriterOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {}
// Defined here because destroying the unique_ptr needs the complete type Impl.
AccessWriter::~AccessWriter() = default;
AccessWriter::AccessWriter(AccessWriter&&) noexcept = default;
AccessWriter& AccessWriter::operator=(AccessWriter&&) noexcept = default;

void AccessWriter::addTable(const std::string& name, std::vector<ColumnDef> columns) {
  // Only this overload refuses names starting with "msys" in any case; system tables go through
  // the one that takes catalog flags.
  if (fold(name).rfind("msys", 0) == 0) fail("table name " + name + " is reserved for system tables");
  addTable(name, std::move(columns), 0);
}

void AccessWriter::addTable(const std::string& name, std::vector<ColumnDef> columns, std::uint32_t catalogFlags) {
  Impl& m = *m_impl;
  // Validation comes before the page is reserved, so a refused table does not change the writer.
  // Either bit of 0x80000002 marks the definition as a system table.
  Table t = m.makeTable(name, columns, (catalogFlags & 0x80000002u) != 0);
  if (m.byName.count(t.folded)) fail("duplicate table " + name);
  t.tdefPage = m.store.append();
  m.byName.emplace(t.folded, m.tables.size());
  // Copies the name and page number while t is still intact; t is moved away in the next
  // statement.
  m.catalog.push_back({t.name, t.tdefPage, 1, catalogFlags, "", ""});
  m.tables.push_back(std::move(t));
}

// Gives an existing table a second catalog name that points to the same definition page. addRow
// and addColumn still need the original name.
void AccessWriter::addCatalogEntry(const std::string& name, const std::string& table) {
  Impl& m = *m_impl;
  auto it = m.byName.find(fold(table));
  if (it == m.byName.end()) fail("no table " + table);
  if (name.empty()) fail("empty table name");
  m.encodeName(name);
  m.catalog.push_back({name, m.tables[it->second].tdefPage, 1, 0, "", ""});
}

void AccessWriter::addColumn(const std::string& table, const ColumnDef& column) {
  Impl& m = *m_impl;
  auto it = m.byName.find(fold(table));
  if (it == m.byName.end()) fail("no table " + table);
  Table& old = m.tables[it->second];
  std::vector<ColumnDef> defs = old.defs;
  defs.push_back(column);
  // The columns before keep their numbers and places: stored rows stay as they are.
  Table t = m.makeTable(old.name, defs, false);
  // The new layout takes over the page, row count and fill positions, so later rows go on filling
  // the same pages. makeTable has succeeded by now; had it thrown, the old table would be
  // unchanged.
  t.tdefPage = old.tdefPage;
  t.rowCount = old.rowCount;
  t.dataPages = std::move(old.dataPages);
  t.curData = old.curData;
  t.curLval = old.curLval;
  old = std::move(t);
}

void AccessWriter::addLinkedTable(const std::string& name, const std::string& file, const std::string& foreignName) {
  Impl& m = *m_impl;
  if (name.empty()) fail("empty table name");
  m.encodeName(name);
  // Links have no definition page, so they get a made-up number. It starts at 1048576, beyond the
  // 524288 pages that the size limit allows in either format, and grows with the catalog, which
  // never shrinks, so ids do not repeat.
  m.catalog.push_back({name, 0x0100000u + static_cast<std::uint32_t>(m.catalog.size()), 6, 0, file, foreignName});
}

void AccessWriter::addRow(const std::string& table, const std::vector<Cell>& row) {
  Impl& m = *m_impl;
  auto it = m.byName.find(fold(table));
  if (it == m.byName.end()) fail("no table " + table);
  m.insert(m.tables[it->second], m.store, row);
}

void AccessWriter::save(const std::string& path) const { m_impl->save(path); }

// Counts the pages held so far, starting at 3 for a new writer. The catalog and map pages that
// save adds are not included.
std::uint32_t AccessWriter::pageCount() const { return m_impl->store.end(); }

void writeAccessFile(const std::string& path, const std::vector<TableData>& tables, WriterOptions options) {
  AccessWriter w(std::move(options));
  // Adding all tables first places their definitions on consecutive pages from page 3, ahead of
  // any rows. Errors in tables or rows throw before save, so no file is created for them.
  for (const TableData& t : tables) w.addTable(t.name, t.columns);
  for (const TableData& t : tables)
    for (const auto& r : t.rows) w.addRow(t.name, r);
  w.save(path);
}

}  // namespace dravelo::testsupport

#include "access/AccessFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "access/Cursor.h"
#include "access/FileState.h"
#include "common/Utf8.h"

namespace dravelo::access {

namespace detail {

namespace {

// The header of page 0 is masked with an RC4 keystream from this fixed key.
constexpr std::uint8_t kHeaderMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
constexpr std::uint32_t kHeaderMaskStart = 0x18;
constexpr std::uint32_t kCodePageOffset = 0x3C;
constexpr std::uint32_t kSortOrderOffset = 0x3A;  // Jet 3
constexpr std::uint32_t kDatabaseKeyOffset = 0x3E;
constexpr std::uint32_t kPasswordOffset = 0x42;
constexpr std::uint32_t kCreationDateOffset = 0x72;
constexpr std::uint32_t kCatalogPage = 2;

void Rc4(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t size) {
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + s[i] + key[i % keyLength]);
    std::swap(s[i], s[j]);
  }
  std::uint8_t a = 0, b = 0;
  for (std::size_t k = 0; k < size; ++k) {
    a = static_cast<std::uint8_t>(a + 1);
    b = static_cast<std::uint8_t>(b + s[a]);
    std::swap(s[a], s[b]);
    data[k] ^= s[static_cast<std::uint8_t>(s[a] + s[b])];
  }
}

// Appends UTF-16 code units as UTF-8, keeping surrogate pairs as one character.
class Utf16Writer {
 public:
  explicit Utf16Writer(char* out) : out_(out) {}
  void Put(char16_t u) {
    if (high_ != 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        Emit(0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (u - 0xDC00));
        high_ = 0;
        return;
      }
      Emit(0xFFFD);
      high_ = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      Emit(0xFFFD);
    } else {
      Emit(u);
    }
  }
  char* Finish() {
    if (high_ != 0) Emit(0xFFFD);
    high_ = 0;
    return out_;
  }

 private:
  void Emit(char32_t c) {
    if (c < 0x80) {
      *out_++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *out_++ = static_cast<char>(0xC0 | (c >> 6));
      *out_++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out_++ = static_cast<char>(0xE0 | (c >> 12));
      *out_++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out_++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out_++ = static_cast<char>(0xF0 | (c >> 18));
      *out_++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out_++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out_++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  char* out_;
  char16_t high_ = 0;
};

}  // namespace

FileState::~FileState() {
  if (fd >= 0) ::close(fd);
}

void FileState::Fail(const std::string& what) const { throw AccessError(name + ": " + what); }

void FileState::Damaged(std::uint32_t page, std::string_view context) const {
  Fail("damaged page " + std::to_string(page) + " (" + std::string(context) + ")");
}

void FileState::BeyondEnd(std::uint32_t page, std::string_view context) const {
  Fail("page " + std::to_string(page) + " (" + std::string(context) +
       ") lies beyond the end of the file; the file is damaged or truncated");
}

std::uint32_t FileState::ReadRaw(std::uint32_t first, std::uint32_t count, std::uint8_t* out, std::uint32_t page,
                                 std::string_view context) const {
  const off_t offset = static_cast<off_t>(first) * pageSize;
  const std::size_t want = static_cast<std::size_t>(count) * pageSize;
  std::size_t done = 0;
  while (done < want) {
    const ssize_t n = ::pread(fd, out + done, want - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot read page " + std::to_string(page) + ": " + std::strerror(errno));
    }
    if (n == 0) break;  // the file ends (or shrank while open)
    done += static_cast<std::size_t>(n);
  }
  const auto whole = static_cast<std::uint32_t>(done / pageSize);
  if (whole == 0) BeyondEnd(page, context);
  return whole;
}

void FileState::ReadPage(std::uint32_t page, std::uint8_t* buffer, std::string_view context) const {
  constexpr std::uint32_t kAheadPages = 16;
  constexpr std::uint32_t kSequentialGap = 8;  // a page this close after the last one counts as a scan
  if (page >= pageCount) BeyondEnd(page, context);
  if (page >= aheadFirst_ && page - aheadFirst_ < aheadCount_) {
    std::memcpy(buffer, ahead_.data() + static_cast<std::size_t>(page - aheadFirst_) * pageSize, pageSize);
  } else if (page > lastPage_ && page - lastPage_ <= kSequentialGap) {
    const std::uint32_t count = std::min(kAheadPages, pageCount - page);
    ahead_.resize(static_cast<std::size_t>(kAheadPages) * pageSize);
    aheadCount_ = 0;  // a failed read leaves no stale pages behind
    aheadCount_ = ReadRaw(page, count, ahead_.data(), page, context);
    aheadFirst_ = page;
    std::memcpy(buffer, ahead_.data(), pageSize);
  } else {
    ReadRaw(page, 1, buffer, page, context);
  }
  lastPage_ = page;
  if (dbKey != 0 && page != 0) {
    const std::uint32_t k = dbKey ^ page;
    const std::uint8_t key[4] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                                 static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 24)};
    Rc4(key, 4, buffer, pageSize);
  }
}

void FileState::DecodeText(const std::uint8_t* data, std::size_t size, std::string& out) const {
  if (!jet4) {
    const bool ascii = textTable->asciiLow;
    out.resize(size * 3);
    char* w = out.data();
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint8_t b = data[i];
      if (b < 0x80 && ascii) {
        *w++ = static_cast<char>(b);
        continue;
      }
      const char16_t c = textTable->chars[b];
      if (c < 0x80) {
        *w++ = static_cast<char>(c);
      } else if (c < 0x800) {
        *w++ = static_cast<char>(0xC0 | (c >> 6));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
      } else {
        *w++ = static_cast<char>(0xE0 | (c >> 12));
        *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return;
  }
  // Every input byte gives at most two output bytes in either form.
  out.resize(size * 2 + 4);
  Utf16Writer writer(out.data());
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    // Compressed form: single bytes for characters below U+0100, a zero byte
    // switches between single-byte and two-byte runs.
    bool compressed = true;
    std::size_t i = 2;
    while (i < size) {
      if (data[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        writer.Put(data[i]);
        ++i;
      } else {
        if (i + 1 >= size) break;
        writer.Put(static_cast<char16_t>(U16(data + i)));
        i += 2;
      }
    }
  } else {
    for (std::size_t i = 0; i + 1 < size; i += 2) writer.Put(static_cast<char16_t>(U16(data + i)));
  }
  char* end = writer.Finish();
  out.resize(static_cast<std::size_t>(end - out.data()));
}

// Sets the type a column is read as, and whether the reader can decode it.
void SetColumnType(ColumnInfo& info, std::uint8_t typeCode) {
  info.typeCode = typeCode;
  switch (static_cast<ColumnType>(typeCode)) {
    case ColumnType::Boolean: case ColumnType::Byte: case ColumnType::Integer:
    case ColumnType::Long: case ColumnType::Currency: case ColumnType::Single:
    case ColumnType::Double: case ColumnType::DateTime: case ColumnType::Binary:
    case ColumnType::Text: case ColumnType::Guid: case ColumnType::Numeric:
    case ColumnType::BigInt:
      info.supported = true;
      break;
    case ColumnType::ExtDateTime:
      // 42 bytes of text: days and 100 ns ticks, both in 19 digits.
      info.supported = info.calculated || (!info.variableLength && info.length == 42);
      break;
    case ColumnType::Ole: case ColumnType::Memo:
      // Long values have no fixed-length form; such a definition is not guessed at.
      info.supported = info.variableLength;
      break;
    default:
      info.supported = false;
  }
  // A calculated result is always stored with the variable-length values, and never as OLE.
  if (info.calculated && (!info.variableLength || static_cast<ColumnType>(typeCode) == ColumnType::Ole)) {
    info.supported = false;
  }
}

std::shared_ptr<Table> FileState::ReadTable(std::uint32_t page, const std::string& tableName) const {
  const std::string context = "table definition of " + tableName;
  std::vector<std::uint8_t> def(pageSize);
  ReadPage(page, def.data(), context);
  if (def[0] != kTableDefinitionPage) Damaged(page, context);

  // A long definition continues on further pages; their 8-byte headers are skipped.
  std::vector<std::uint8_t> more(pageSize);
  std::unordered_set<std::uint32_t> seen{page};
  std::uint32_t next = U32(&def[4]);
  while (next != 0) {
    if (!seen.insert(next).second) Damaged(next, context);
    ReadPage(next, more.data(), context);
    if (more[0] != kTableDefinitionPage) Damaged(next, context);
    def.insert(def.end(), more.begin() + 8, more.end());
    next = U32(&more[4]);
  }

  auto need = [&](std::uint64_t offset, std::uint64_t length) {
    if (offset + length > def.size()) Damaged(page, context);
  };

  auto table = std::make_shared<Table>();
  table->name_ = tableName;
  table->definitionPage_ = page;
  table->owner_ = this;

  std::uint64_t columnsAt;
  std::uint32_t columnCount;
  std::uint32_t entrySize;
  if (jet4) {
    need(0, 63);
    table->rowCount_ = U32(&def[16]);
    table->varColumnCount_ = U16(&def[43]);
    columnCount = U16(&def[45]);
    const std::uint32_t realIndexes = U32(&def[51]);
    table->usageMap_ = U32(&def[55]);
    columnsAt = 63 + static_cast<std::uint64_t>(realIndexes) * 12;
    entrySize = 25;
  } else {
    need(0, 43);
    table->rowCount_ = U32(&def[12]);
    table->varColumnCount_ = U16(&def[23]);
    columnCount = U16(&def[25]);
    const std::uint32_t realIndexes = U32(&def[31]);
    table->usageMap_ = U32(&def[35]);
    columnsAt = 43 + static_cast<std::uint64_t>(realIndexes) * 8;
    entrySize = 18;
  }
  need(columnsAt, static_cast<std::uint64_t>(columnCount) * entrySize);

  table->columns_.resize(columnCount);
  table->layout_.resize(columnCount);
  for (std::uint32_t i = 0; i < columnCount; ++i) {
    const std::uint8_t* e = &def[columnsAt + static_cast<std::uint64_t>(i) * entrySize];
    ColumnInfo& info = table->columns_[i];
    ColumnLayout& layout = table->layout_[i];
    std::uint8_t flags;
    bool compressed = false;
    bool calculated = false;
    info.typeCode = e[0];
    if (jet4) {
      layout.number = U16(e + 5);
      layout.varIndex = U16(e + 7);
      info.precision = e[11];
      info.scale = e[12];
      flags = e[15];
      compressed = (e[16] & 0x01) != 0;
      calculated = version != JetVersion::Jet4 && (e[16] & 0xC0) != 0;
      layout.fixedOffset = U16(e + 21);
      layout.length = U16(e + 23);
    } else {
      layout.number = U16(e + 1);
      layout.varIndex = U16(e + 3);
      info.precision = e[9];
      info.scale = e[10];
      flags = e[13];
      layout.fixedOffset = U16(e + 14);
      layout.length = U16(e + 16);
    }
    const auto type = static_cast<ColumnType>(info.typeCode);
    if (type != ColumnType::Numeric) info.precision = info.scale = 0;
    info.number = layout.number;
    info.length = layout.length;
    info.variableLength = (flags & 0x01) == 0;
    info.autoNumber = (flags & 0x44) != 0;
    info.compressedUnicode = compressed && (type == ColumnType::Text || type == ColumnType::Memo);
    info.calculated = calculated;
    // A Long Text result is declared as a text of no length.
    const bool longText = calculated && type == ColumnType::Text && layout.length == 0;
    SetColumnType(info, longText ? static_cast<std::uint8_t>(ColumnType::Memo) : info.typeCode);
    layout.calculated = info.calculated;
    layout.type = info.typeCode;
    layout.fixed = !info.variableLength;
    layout.supported = info.supported;
    layout.scale = info.scale;
  }

  // What a row of n columns holds: rows keep the column count they were stored with.
  std::uint32_t highest = 0;
  for (const ColumnLayout& c : table->layout_) highest = std::max<std::uint32_t>(highest, c.number + 1u);
  table->fixedEndByCount_.assign(highest + 1, 0);
  table->hasVarByCount_.assign(highest + 1, false);
  for (const ColumnLayout& c : table->layout_) {
    const std::uint32_t size = c.fixed ? (FixedSize(c) != 0 ? FixedSize(c) : c.length) : 0;
    const auto end = static_cast<std::uint16_t>(std::min<std::uint32_t>(c.fixedOffset + size, 0xFFFF));
    const std::uint32_t n = c.number + 1u;
    if (c.fixed) {
      table->fixedEndByCount_[n] = std::max(table->fixedEndByCount_[n], end);
    } else {
      table->hasVarByCount_[n] = true;
    }
  }
  for (std::uint32_t n = 1; n <= highest; ++n) {
    table->fixedEndByCount_[n] = std::max(table->fixedEndByCount_[n], table->fixedEndByCount_[n - 1]);
    table->hasVarByCount_[n] = table->hasVarByCount_[n] || table->hasVarByCount_[n - 1];
  }

  std::uint64_t at = columnsAt + static_cast<std::uint64_t>(columnCount) * entrySize;
  for (std::uint32_t i = 0; i < columnCount; ++i) {
    std::uint32_t length;
    if (jet4) {
      need(at, 2);
      length = U16(&def[at]);
      at += 2;
    } else {
      need(at, 1);
      length = def[at];
      at += 1;
    }
    need(at, length);
    if (jet4) {
      // Names are plain UTF-16LE, never in the compressed form.
      std::string& out = table->columns_[i].name;
      out.resize(length * 2 + 4);
      Utf16Writer writer(out.data());
      for (std::uint32_t k = 0; k + 1 < length; k += 2) writer.Put(static_cast<char16_t>(U16(&def[at + k])));
      out.resize(static_cast<std::size_t>(writer.Finish() - out.data()));
    } else {
      DecodeText(&def[at], length, table->columns_[i].name);
    }
    at += length;
  }
  return table;
}

}  // namespace detail

// ---------------------------------------------------------------------------

std::string ExtDateTimeText(std::int64_t ticks) {
  constexpr std::int64_t kTicksPerDay = 864000000000;
  if (ticks < 0) ticks = 0;
  // Days since 0001-01-01 to a proleptic Gregorian date (days from 0000-03-01 in 400-year eras).
  const std::int64_t z = ticks / kTicksPerDay + 306;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  std::int64_t t = ticks % kTicksPerDay;
  const std::int64_t fraction = t % 10000000;
  t /= 10000000;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%07lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(t / 3600),
                static_cast<long long>(t / 60 % 60), static_cast<long long>(t % 60),
                static_cast<long long>(fraction));
  return buffer;
}

int Table::FindColumn(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (utf8::EqualsIgnoreCase(columns_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------------------

RowCursor::RowCursor() = default;
RowCursor::~RowCursor() = default;
RowCursor::RowCursor(RowCursor&&) noexcept = default;
RowCursor& RowCursor::operator=(RowCursor&&) noexcept = default;
RowCursor::RowCursor(std::unique_ptr<detail::CursorState> state) : state_(std::move(state)) {}

bool RowCursor::Next() { return state_ && state_->Next(); }

const Value& RowCursor::Get(std::size_t i) const {
  if (!state_ || i >= state_->values.size()) {
    throw std::out_of_range("RowCursor::Get: column " + std::to_string(i) + " was not selected");
  }
  return state_->values[i];
}

std::size_t RowCursor::Size() const { return state_ ? state_->values.size() : 0; }

std::string_view RowCursor::StoredRow() const {
  if (!state_ || !state_->storedRow) return {};
  return {reinterpret_cast<const char*>(state_->storedRow), state_->storedLength};
}

std::uint32_t RowCursor::StoredRowPage() const { return state_ ? state_->storedPage : 0; }

RowPlace RowCursor::Place() const {
  return state_ && state_->storedRow ? RowPlace{state_->placePage, state_->placeSlot} : RowPlace{};
}

RowDecoder::RowDecoder() = default;
RowDecoder::~RowDecoder() = default;
RowDecoder::RowDecoder(RowDecoder&&) noexcept = default;
RowDecoder& RowDecoder::operator=(RowDecoder&&) noexcept = default;
RowDecoder::RowDecoder(std::unique_ptr<detail::CursorState> state) : state_(std::move(state)) {}

void RowDecoder::Decode(std::string_view storedRow, std::uint32_t page, bool firstTime) {
  if (!state_) throw std::logic_error("RowDecoder::Decode: no table");
  state_->DecodeStored(storedRow, page, firstTime);
}

std::string_view RowDecoder::StoredRowAt(RowPlace place, std::uint32_t& page) {
  if (!state_) throw std::logic_error("RowDecoder::StoredRowAt: no table");
  return state_->StoredRowAt(place.page, place.slot, page);
}

const Value& RowDecoder::Get(std::size_t i) const {
  if (!state_ || i >= state_->values.size()) {
    throw std::out_of_range("RowDecoder::Get: column " + std::to_string(i) + " was not selected");
  }
  return state_->values[i];
}

Value RowDecoder::Take(std::size_t i) {
  Get(i);  // the same checks
  return std::move(state_->values[i]);
}

std::size_t RowDecoder::Size() const { return state_ ? state_->values.size() : 0; }

// ---------------------------------------------------------------------------

// A crafted catalog can hold many entries, with names of their own, that point at one
// definition, or at definitions that all continue into one long chain of pages. So that
// looking up every entry stays linear in the size of the file, names are found through an
// index, each definition is read once (its error too), and a continuation page belongs to
// one definition only.
struct Database::Definitions {
  struct Read {
    std::size_t entry = 0;  // the first catalog entry that points at the definition
    bool done = false;
    std::shared_ptr<const Table> table;  // null after an error
    std::string error;
  };
  // Every local table of the catalog, system tables too: those the user sees are in `tables_`.
  std::vector<TableInfo> entries;
  std::vector<RowPlace> catalogRows;  // per catalog entry: its row of MSysObjects
  std::shared_ptr<const Table> catalog;
  int propertiesColumn = -1;  // LvProp of MSysObjects, where there is one
  std::unordered_map<std::string, std::size_t> firstByName;  // folded name -> catalog entry
  std::unordered_map<std::string, std::size_t> linkedByName;  // folded name -> linked table
  std::vector<std::size_t> readOf;  // per catalog entry: its definition in `reads`
  std::vector<Read> reads;          // one per definition page
  std::unordered_map<std::uint32_t, std::uint32_t> continuedFrom;  // continuation page -> definition page
};

namespace {

// Equal keys exactly when utf8::EqualsIgnoreCase finds the names equal. UTF-8 rather than
// code points: short names then stay within the string itself.
std::string FoldedName(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) utf8::Append(key, utf8::FoldCase(utf8::DecodeNext(name, i)));
  return key;
}

// Follows the continuation pages of the definition on `page`, claiming each for it. A page
// claimed by another definition is damage. Damage within the chain itself is left to
// FileState::ReadTable, which reads the chain after this and reports it.
void ClaimContinuation(const detail::FileState& file, std::uint32_t page, const std::string& tableName,
                       std::unordered_map<std::uint32_t, std::uint32_t>& continuedFrom) {
  const std::string context = "table definition of " + tableName;
  std::vector<std::uint8_t> buffer(file.pageSize);
  file.ReadPage(page, buffer.data(), context);
  for (std::uint32_t next = detail::U32(&buffer[4]); buffer[0] == detail::kTableDefinitionPage && next != 0;
       next = detail::U32(&buffer[4])) {
    const auto [owner, fresh] = continuedFrom.try_emplace(next, page);
    if (!fresh) {
      if (owner->second != page) file.Damaged(next, context);
      return;  // a loop
    }
    file.ReadPage(next, buffer.data(), context);
  }
}

}  // namespace

Database::Database() = default;
Database::~Database() = default;

namespace {

Database::FileStatus StatusFrom(const struct stat& st) {
  Database::FileStatus status;
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.inode = static_cast<std::uint64_t>(st.st_ino);
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.mtimeSeconds = st.st_mtim.tv_sec;
  status.mtimeNanoseconds = st.st_mtim.tv_nsec;
  return status;
}

}  // namespace

Database::FileStatus Database::Status() const {
  struct stat st {};
  if (::fstat(file_->fd, &st) != 0) file_->Fail(std::string("cannot read the file: ") + std::strerror(errno));
  return StatusFrom(st);
}

bool Database::StatusOf(const std::string& path, FileStatus& status, int& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    return false;
  }
  status = StatusFrom(st);
  return true;
}

std::unique_ptr<Database> Database::Open(const std::string& path) {
  using detail::U16;
  using detail::U32;
  auto file = std::make_shared<detail::FileState>();
  file->name = std::filesystem::path(path).filename().string();
  if (file->name.empty()) file->name = path;

  // O_NONBLOCK: opening a FIFO must not wait for a writer; reads of regular files ignore it.
  file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file->fd < 0) file->Fail(std::string("cannot open the file: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(file->fd, &st) != 0) file->Fail(std::string("cannot read the file: ") + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) file->Fail("is a folder, not an Access database");
  if (!S_ISREG(st.st_mode)) file->Fail("not an Access database (not a regular file)");
  file->fileSize = static_cast<std::uint64_t>(st.st_size);
  if (file->fileSize == 0) file->Fail("not an Access database (the file is empty)");

  std::uint8_t header[2048] = {};
  const std::size_t headerSize = static_cast<std::size_t>(std::min<std::uint64_t>(file->fileSize, sizeof header));
  std::size_t got = 0;
  while (got < headerSize) {
    const ssize_t n = ::pread(file->fd, header + got, headerSize - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) file->Fail(std::string("cannot read the file: ") + (n < 0 ? std::strerror(errno) : "unexpected end"));
    got += static_cast<std::size_t>(n);
  }
  static const char kJetMagic[] = "Standard Jet DB";
  static const char kAceMagic[] = "Standard ACE DB";
  if (headerSize < 0x100 || U32(header) != 0x00000100 ||
      (std::memcmp(header + 4, kJetMagic, 16) != 0 && std::memcmp(header + 4, kAceMagic, 16) != 0)) {
    file->Fail("not an Access database");
  }

  const std::uint8_t versionByte = header[0x14];
  std::uint32_t maskLength = 128;
  switch (versionByte) {
    case 0: file->version = JetVersion::Jet3; file->jet4 = false; file->pageSize = 2048; maskLength = 126; break;
    case 1: file->version = JetVersion::Jet4; break;
    case 2: file->version = JetVersion::Ace12; break;
    case 3: case 4: file->version = JetVersion::Ace14; break;
    case 5: file->version = JetVersion::Ace16; break;
    case 6: file->version = JetVersion::Ace17; break;
    default:
      file->Fail("unknown Access file format (version byte " + std::to_string(versionByte) + ")");
  }
  detail::Rc4(detail::kHeaderMaskKey, 4, header + detail::kHeaderMaskStart, maskLength);
  file->codePage = U16(header + detail::kCodePageOffset);
  file->dbKey = U32(header + detail::kDatabaseKeyOffset);

  // An .accdb with a database password is encrypted whole (Office encryption); its key field
  // is then set. Plain .accdb pages are laid out as Jet 4's.
  if (versionByte >= 2 && file->dbKey != 0) {
    file->Fail("the database is encrypted with a password (Office encryption) and cannot be read; "
               "remove the password in Access first");
  }

  if (file->jet4) {
    // The Jet 4 password is additionally XORed with the whole days of the creation date.
    double created;
    std::memcpy(&created, header + detail::kCreationDateOffset, 8);
    std::uint32_t mask = 0;
    if (std::isfinite(created) && created > -2147483648.0 && created < 2147483648.0) {
      mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(created));
    }
    for (std::uint32_t i = 0; i < 40; ++i) {
      const auto m = static_cast<std::uint8_t>(mask >> (8 * (i % 4)));
      if ((header[detail::kPasswordOffset + i] ^ m) != 0) file->hasPassword = true;
    }
  } else {
    for (std::uint32_t i = 0; i < 20; ++i) {
      if (header[detail::kPasswordOffset + i] != 0) file->hasPassword = true;
    }
    file->textCodePage = detail::TextCodePage(file->codePage, U16(header + detail::kSortOrderOffset));
    std::string why;
    file->textTable = detail::LoadCodePage(file->textCodePage, why);
    if (file->textTable == nullptr) {
      if (file->codePage == 0) why += " (the header names no code page; this is its sort order's)";
      file->Fail(why);
    }
  }

  file->pageCount = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(file->fileSize / file->pageSize, 0xFFFFFFu));
  if (file->pageCount <= detail::kCatalogPage) {
    file->Fail("the file is truncated (" + std::to_string(file->fileSize) + " bytes)");
  }

  std::unique_ptr<Database> db(new Database());
  db->file_ = file;
  db->definitions_ = std::make_unique<Definitions>();

  // The catalog: MSysObjects, whose definition is always on page 2.
  auto catalog = file->ReadTable(detail::kCatalogPage, "MSysObjects");
  const int idColumn = catalog->FindColumn("Id");
  const int nameColumn = catalog->FindColumn("Name");
  const int typeColumn = catalog->FindColumn("Type");
  const int flagsColumn = catalog->FindColumn("Flags");
  if (idColumn < 0 || nameColumn < 0 || typeColumn < 0 || flagsColumn < 0) {
    file->Damaged(detail::kCatalogPage, "table definition of MSysObjects");
  }
  // Links keep their target in Database (a linked Access table) or Connect (ODBC).
  std::vector<int> catalogColumns = {idColumn, nameColumn, typeColumn, flagsColumn};
  for (const char* column : {"Database", "Connect"}) {
    const int index = catalog->FindColumn(column);
    const bool text = index >= 0 && catalog->Columns()[static_cast<std::size_t>(index)].supported &&
                      (catalog->Columns()[static_cast<std::size_t>(index)].typeCode ==
                           static_cast<std::uint8_t>(ColumnType::Memo) ||
                       catalog->Columns()[static_cast<std::size_t>(index)].typeCode ==
                           static_cast<std::uint8_t>(ColumnType::Text));
    catalogColumns.push_back(text ? index : -1);
  }
  const bool hasDatabase = catalogColumns[4] >= 0, hasConnect = catalogColumns[5] >= 0;
  catalogColumns.erase(std::remove(catalogColumns.begin(), catalogColumns.end(), -1), catalogColumns.end());
  RowCursor rows = db->Scan(catalog, catalogColumns);
  Definitions& definitions = *db->definitions_;
  definitions.catalog = catalog;
  const int properties = catalog->FindColumn("LvProp");
  if (properties >= 0 && catalog->Columns()[static_cast<std::size_t>(properties)].supported &&
      catalog->Columns()[static_cast<std::size_t>(properties)].typeCode == static_cast<std::uint8_t>(ColumnType::Ole)) {
    definitions.propertiesColumn = properties;
  }
  std::unordered_map<std::uint32_t, std::size_t> readByPage;
  constexpr std::int64_t kLocalTable = 1;
  constexpr std::int64_t kLinkedOdbc = 4;
  constexpr std::int64_t kLinkedAccess = 6;
  constexpr std::uint32_t kSystemFlags = 0x80000002u;
  while (rows.Next()) {
    const Value& id = rows.Get(0);
    const Value& name = rows.Get(1);
    const Value& type = rows.Get(2);
    const Value& flags = rows.Get(3);
    if (type.kind == Value::Kind::Integer && (type.integer == kLinkedAccess || type.integer == kLinkedOdbc) &&
        name.kind == Value::Kind::Text) {
      const bool odbc = type.integer == kLinkedOdbc;
      const bool usable = odbc ? hasConnect : hasDatabase;
      const Value* target = usable ? &rows.Get(odbc ? (hasDatabase ? 5 : 4) : 4) : nullptr;
      const auto [at, fresh] = definitions.linkedByName.try_emplace(FoldedName(name.bytes), db->linked_.size());
      if (fresh) {
        db->linked_.push_back({name.bytes, target && target->kind == Value::Kind::Text ? target->bytes : "", odbc});
      }
      continue;
    }
    if (type.kind != Value::Kind::Integer || type.integer != kLocalTable) continue;
    if (id.kind != Value::Kind::Integer || name.kind != Value::Kind::Text) continue;
    // The flags tell system tables from the user's, not the name: some .accdb files hold an
    // ordinary table named MSysAccessStorage.
    const bool system =
        flags.kind == Value::Kind::Integer && (static_cast<std::uint32_t>(flags.integer) & kSystemFlags) != 0;
    const TableInfo info{name.bytes, static_cast<std::uint32_t>(id.integer) & 0xFFFFFFu};
    if (!system) db->tables_.push_back(info);
    definitions.entries.push_back(info);
    definitions.catalogRows.push_back(rows.Place());
    const std::size_t entry = definitions.entries.size() - 1;
    definitions.firstByName.try_emplace(FoldedName(name.bytes), entry);
    const auto [read, fresh] = readByPage.try_emplace(info.definitionPage, definitions.reads.size());
    if (fresh) definitions.reads.emplace_back().entry = entry;
    definitions.readOf.push_back(read->second);
  }
  return db;
}

JetVersion Database::Version() const { return file_->version; }
int Database::CodePage() const { return file_->codePage; }
int Database::TextCodePage() const { return file_->textCodePage; }
bool Database::HasPassword() const { return file_->hasPassword; }
bool Database::Encoded() const { return file_->dbKey != 0; }
const std::string& Database::FileName() const { return file_->name; }

std::vector<TableInfo> Database::UserTables() const { return tables_; }

std::shared_ptr<const Table> Database::FindTable(std::string_view name) const {
  const auto found = definitions_->firstByName.find(FoldedName(name));
  if (found == definitions_->firstByName.end()) return nullptr;
  const std::uint32_t page = definitions_->entries[found->second].definitionPage;
  Definitions::Read& read = definitions_->reads[definitions_->readOf[found->second]];
  if (!read.done) {
    const std::string& tableName = definitions_->entries[read.entry].name;
    try {
      ClaimContinuation(*file_, page, tableName, definitions_->continuedFrom);
      auto table = file_->ReadTable(page, tableName);
      ApplyResultTypes(*table, read.entry);
      read.table = std::move(table);
    } catch (const AccessError& e) {
      read.error = e.what();
    }
    read.done = true;
  }
  if (!read.table) throw AccessError(read.error);
  return read.table;
}

namespace {

// Column properties (MSysObjects.LvProp): "MR2", then blocks of a length and a kind. Kind 0x80
// names the properties; the others hold one object's (the table's, a column's) properties,
// each an entry of a length, a flag, a data type, a name number and a value. A calculated
// column's ResultType is the type of the value it stores, which the definition may not give.
// Returns the result types by folded column name; a malformed list gives what was read before.
std::unordered_map<std::string, std::uint8_t> ResultTypes(std::string_view blob) {
  std::unordered_map<std::string, std::uint8_t> types;
  const auto* b = reinterpret_cast<const std::uint8_t*>(blob.data());
  const std::size_t size = blob.size();
  if (size < 4 || std::memcmp(b, "MR2", 4) != 0) return types;
  auto utf16 = [&](std::size_t at, std::size_t length) {
    std::string out;
    for (std::size_t k = 0; k + 1 < length; k += 2) utf8::Append(out, detail::U16(b + at + k));
    return out;
  };
  std::vector<std::string> names;
  for (std::size_t at = 4; at + 6 <= size;) {
    const std::uint32_t length = detail::U32(b + at);
    const std::uint16_t kind = detail::U16(b + at + 4);
    if (length < 6 || length > size - at) break;
    const std::size_t end = at + length;
    if (kind == 0x80) {
      for (std::size_t k = at + 6; k + 2 <= end;) {
        const std::uint16_t n = detail::U16(b + k);
        if (n > end - k - 2) break;
        names.push_back(utf16(k + 2, n));
        k += 2 + n;
      }
    } else if (at + 12 <= end) {
      // After the kind: the length of the object's name part, then its name.
      const std::uint16_t n = detail::U16(b + at + 10);
      if (n <= end - at - 12) {
        const std::string object = utf16(at + 12, n);
        for (std::size_t k = at + 12 + n; k + 8 <= end;) {
          const std::uint16_t entry = detail::U16(b + k);
          if (entry < 8 || entry > end - k) break;
          const std::uint16_t nameIndex = detail::U16(b + k + 4);
          const std::uint16_t valueLength = detail::U16(b + k + 6);
          if (valueLength >= 1 && valueLength <= entry - 8 && nameIndex < names.size() &&
              utf8::EqualsIgnoreCase(names[nameIndex], "ResultType")) {
            types[FoldedName(object)] = b[k + 8];
          }
          k += entry;
        }
      }
    }
    at = end;
  }
  return types;
}

}  // namespace

// A calculated column is read as its ResultType property says, where the catalog gives one:
// Access stores the result as the expression gave it, a Yes/No in a column declared Integer.
void Database::ApplyResultTypes(Table& table, std::size_t entry) const {
  const Definitions& definitions = *definitions_;
  if (definitions.propertiesColumn < 0) return;
  if (std::none_of(table.columns_.begin(), table.columns_.end(), [](const ColumnInfo& c) { return c.calculated; })) {
    return;
  }
  std::unordered_map<std::string, std::uint8_t> types;
  try {
    RowDecoder decoder = Decoder(definitions.catalog, {definitions.propertiesColumn});
    std::uint32_t page = 0;
    const std::string_view stored = decoder.StoredRowAt(definitions.catalogRows[entry], page);
    decoder.Decode(stored, page);
    const Value& blob = decoder.Get(0);
    if (blob.kind == Value::Kind::Binary) types = ResultTypes(blob.bytes);
  } catch (const AccessError&) {
    return;  // damaged properties: the definition's types are read
  }
  for (std::size_t i = 0; i < table.columns_.size(); ++i) {
    ColumnInfo& info = table.columns_[i];
    if (!info.calculated) continue;
    const auto found = types.find(FoldedName(info.name));
    if (found == types.end() || found->second == 0) continue;
    detail::SetColumnType(info, found->second);
    table.layout_[i].type = info.typeCode;
    table.layout_[i].supported = info.supported;
  }
}

const LinkedTableInfo* Database::FindLinkedTable(std::string_view name) const {
  const auto found = definitions_->linkedByName.find(FoldedName(name));
  return found == definitions_->linkedByName.end() ? nullptr : &linked_[found->second];
}

void Database::CheckSelection(const std::shared_ptr<const Table>& table, const std::vector<int>& columnIndexes,
                              const char* what) const {
  if (!table || table->owner_ != file_.get()) {
    throw std::invalid_argument(std::string("Database::") + what + ": the table does not belong to " + file_->name);
  }
  for (int i : columnIndexes) {
    if (i < 0 || static_cast<std::size_t>(i) >= table->Columns().size()) {
      throw std::out_of_range(std::string("Database::") + what + ": table " + table->Name() + " has no column " +
                              std::to_string(i));
    }
  }
}

RowCursor Database::Scan(std::shared_ptr<const Table> table, std::vector<int> columnIndexes) const {
  CheckSelection(table, columnIndexes, "Scan");
  return RowCursor(std::make_unique<detail::CursorState>(file_, std::move(table), columnIndexes));
}

RowDecoder Database::Decoder(std::shared_ptr<const Table> table, std::vector<int> columnIndexes) const {
  CheckSelection(table, columnIndexes, "Decoder");
  return RowDecoder(std::make_unique<detail::CursorState>(file_, std::move(table), columnIndexes, false));
}

}  // namespace dravelo::access

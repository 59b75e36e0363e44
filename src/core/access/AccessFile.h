#pragma once
// Reader for Microsoft Access .mdb files (Jet 3 and Jet 4) and .accdb files (Access 2007 and
// later, laid out as Jet 4), written from the public descriptions of the format. Read-only, no
// output of its own: every problem is reported as an AccessError naming the file and what is
// wrong.
//
// Row order is the stored order: data pages in page order, each page's slots in slot order. A
// row that grew and was moved to another page leaves a pointer in its slot; the row is read
// through that pointer, at its original place, and only there. This is the order of the
// reference readings of real files that the reader is checked against, made by an independent
// reader that follows the pointer from the slot; it keeps a moved row in its place among the
// customers and appliances the user sees, where reading it where it now lies (as libmdb does)
// would move it towards the end of its table whenever it grew.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/Message.h"
#include "platform/FileSystem.h"

namespace dravelo::access {

class AccessError : public std::runtime_error, public MessageCarrier {
 public:
  using std::runtime_error::runtime_error;
  // what() is the Czech rendering; the front ends render the message in the user's language.
  explicit AccessError(Message message)
      : std::runtime_error(render(message, Language::Czech)), MessageCarrier(std::move(message)) {}
};

enum class JetVersion { Jet3, Jet4, Ace12, Ace14, Ace16, Ace17 };

enum class ColumnType : std::uint8_t {
  Boolean = 0x01,
  Byte = 0x02,
  Integer = 0x03,
  Long = 0x04,
  Currency = 0x05,
  Single = 0x06,
  Double = 0x07,
  DateTime = 0x08,
  Binary = 0x09,
  Text = 0x0A,
  Ole = 0x0B,
  Memo = 0x0C,
  Guid = 0x0F,
  Numeric = 0x10,
  Complex = 0x12,
  BigInt = 0x13,
  ExtDateTime = 0x14
};

struct ColumnInfo {
  std::string name;              // UTF-8
  std::uint8_t typeCode = 0;     // type byte; compare with ColumnType (calculated: the result's)
  int number = 0;                // column id (deleted columns leave gaps)
  int length = 0;                // bytes, from the definition
  int precision = 0, scale = 0;  // Numeric only
  bool variableLength = false, autoNumber = false, compressedUnicode = false;
  bool calculated = false;  // .accdb calculated column: its stored result is read
  bool supported = false;   // the reader can decode this type
};

struct Decimal {
  unsigned __int128 mantissa = 0;  // first: the 16-byte member sets the padding, kept to one place
  int scale = 0;
  bool negative = false;
};  // value = ±mantissa / 10^scale

struct Value {
  enum class Kind : std::uint8_t {
    Null,
    Boolean,
    Integer,
    Currency,
    Single,
    Double,
    DateTime,
    Numeric,
    Text,
    Binary,
    Guid,
    Unsupported
  };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t integer = 0;  // Byte (0..255), Integer, Long, BigInt; Currency: raw, scaled by 10,000
  float single = 0;
  double real = 0;  // Double; DateTime: the stored day number, bit for bit
                    // (Date/Time Extended: the nearest day number, and `integer`
                    // the exact count of 100 ns since 0001-01-01 00:00)
  Decimal numeric;
  std::string bytes;  // Text/Memo: UTF-8; Binary/OLE: raw bytes; Guid: the 16 stored bytes
};

// "YYYY-MM-DDThh:mm:ss.fffffff" of a Date/Time Extended value (Value::integer).
std::string extDateTimeText(std::int64_t ticks);

struct TableInfo {
  std::string name;
  std::uint32_t definitionPage = 0;
};

// A catalog entry that is a link to a table of another database, not a table of this one.
struct LinkedTableInfo {
  std::string name;
  std::string target;  // the linked file's path as stored (another computer's), or an ODBC connection
  bool odbc = false;
};

namespace detail {
struct FileState;
struct CursorState;
// Where a column's data lives in a stored row (internal).
struct ColumnLayout {
  std::uint8_t type = 0;
  std::uint16_t number = 0;       // null-mask bit
  std::uint16_t varIndex = 0;     // entry in the variable-length offset table
  std::uint16_t fixedOffset = 0;  // offset in the fixed-length area
  std::uint16_t length = 0;
  bool fixed = false;
  bool supported = false;
  bool calculated = false;
  int scale = 0;
};
}  // namespace detail

// An opened table definition.
class Table {
 public:
  const std::string& name() const { return m_name; }
  const std::vector<ColumnInfo>& columns() const { return m_columns; }
  std::uint32_t storedRowCount() const { return m_rowCount; }
  std::uint32_t definitionPage() const { return m_definitionPage; }
  int findColumn(std::string_view name) const;  // letter case ignored; -1 when missing

 private:
  friend struct detail::FileState;
  friend struct detail::CursorState;
  friend class Database;
  std::string m_name;
  std::vector<ColumnInfo> m_columns;
  std::vector<detail::ColumnLayout> m_layout;
  std::uint32_t m_rowCount = 0;
  std::uint32_t m_definitionPage = 0;
  std::uint32_t m_usageMap = 0;  // row pointer (page << 8 | row) of the owned-pages map
  int m_varColumnCount = 0;
  // Per column count a stored row may have (index: count, capped at the last entry): the end
  // of the fixed-length data of the columns such a row has, and whether any of them is
  // variable-length. A row stored before columns were added has fewer columns than the table.
  std::vector<std::uint16_t> m_fixedEndByCount;
  std::vector<bool> m_hasVarByCount;
  const detail::FileState* m_owner = nullptr;
};

// Where a row stands in its table: the page and number of its slot. A row that grew and moved to
// another page keeps its slot, and so its place.
struct RowPlace {
  std::uint32_t page = 0;
  std::uint16_t slot = 0;
};

// Where a row's bytes are: on page `page`, `length` bytes from `offset`. A moved row's bytes are
// elsewhere than its place.
struct RowExtent {
  std::uint32_t page = 0;
  std::uint16_t offset = 0;
  std::uint16_t length = 0;
};

// A table scan in stored order, decoding only the selected columns. Move-only.
// Values returned by get stay valid until the next call of next.
class RowCursor {
 public:
  RowCursor();
  ~RowCursor();
  RowCursor(RowCursor&&) noexcept;
  RowCursor& operator=(RowCursor&&) noexcept;
  RowCursor(const RowCursor&) = delete;
  RowCursor& operator=(const RowCursor&) = delete;

  bool next();                            // false at the end; throws AccessError on damage
  const Value& get(std::size_t i) const;  // i-th selected column of the current row
  std::size_t size() const;               // number of selected columns

  // The current row's bytes as stored (overflow pointers followed) and the page they are on,
  // for a RowDecoder to decode later; valid until the next call of next. Empty before the first
  // row and at the end.
  std::string_view storedRow() const;
  std::uint32_t storedRowPage() const;
  // The current row's place, for reading it again later (RowDecoder::StoredRowAt).
  RowPlace place() const;
  // Where the current row's stored bytes are, for reading them alone later (RowDecoder::readStored).
  RowExtent extent() const;

 private:
  friend class Database;
  explicit RowCursor(std::unique_ptr<detail::CursorState> state);
  std::unique_ptr<detail::CursorState> m_state;
};

// Decodes rows that a scan of the same table gave as stored (RowCursor::storedRow), later and in
// any order: an index can keep rows as their stored bytes and decode only those it needs.
// Move-only.
class RowDecoder {
 public:
  RowDecoder();
  ~RowDecoder();
  RowDecoder(RowDecoder&&) noexcept;
  RowDecoder& operator=(RowDecoder&&) noexcept;
  RowDecoder(const RowDecoder&) = delete;
  RowDecoder& operator=(const RowDecoder&) = delete;

  // Decodes the selected columns of `storedRow`, found on page `page`; throws AccessError on
  // damage. The long values of rows decoded for the first time count against one budget per
  // column of the file's size, as in a scan, so that rows that all point at one long chain
  // cannot cost time quadratic in the file size. A row decoded before is decoded with
  // `firstTime` false: it is held to its own values alone.
  void decode(std::string_view storedRow, std::uint32_t page, bool firstTime = true);
  const Value& get(std::size_t i) const;  // i-th selected column of the decoded row
  // The stored bytes of the row at `place`, read from the file (a moved row followed), for
  // Decode; valid until the next call. `page` receives the page they are on. Throws AccessError
  // when the place holds no row of this table.
  std::string_view storedRowAt(RowPlace place, std::uint32_t& page);
  // The `extent.length` stored bytes at `extent` (RowCursor::extent of a scan of this state of the
  // file), read into `out` without the rest of their page. Throws AccessError when the extent
  // lies outside the file or its page.
  void readStored(RowExtent extent, char* out);
  // The same value moved out, for a caller that keeps it: get gives an empty text until the
  // next Decode.
  Value take(std::size_t i);
  std::size_t size() const;

 private:
  friend class Database;
  explicit RowDecoder(std::unique_ptr<detail::CursorState> state);
  std::unique_ptr<detail::CursorState> m_state;
};

class Database {
 public:
  // Throws AccessError naming the file and what is wrong.
  static std::unique_ptr<Database> open(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  JetVersion version() const;
  int codePage() const;                 // header code page
  int textCodePage() const;             // code page Jet 3 text is read in (0 for .mdb/.accdb text in Unicode)
  bool hasPassword() const;             // a database password is set (never needed for reading)
  bool encoded() const;                 // pages are RC4-encoded (decoded transparently)
  const std::string& fileName() const;  // as used in error messages

  // The file this reader reads, as it is now, whatever its path names meanwhile.
  using FileStatus = dravelo::FileStatus;
  FileStatus status() const;  // throws AccessError when the file cannot be looked at
  // The same of the file a path names now; false with `error` (the system's code) when there is none.
  static bool statusOf(const std::string& path, FileStatus& status, int& error);

  // Catalog order; system tables (by the catalog's flags) and linked tables left out.
  std::vector<TableInfo> userTables() const;
  // Any table of the catalog, system tables too. Case ignored; nullptr when missing; of several
  // catalog entries of one name, the first.
  // Throws AccessError when the definition is damaged. Each definition is read once: later
  // calls give the same Table or the same error, and catalog entries that point at one
  // definition share its Table, named after the first of them.
  std::shared_ptr<const Table> findTable(std::string_view name) const;
  // Linked tables, in catalog order; they are never followed.
  const std::vector<LinkedTableInfo>& linkedTables() const { return m_linked; }
  // Case ignored; nullptr when `name` is not a linked table.
  const LinkedTableInfo* findLinkedTable(std::string_view name) const;
  // Scans `table` (from this database) decoding the columns at `columnIndexes`
  // (indexes into table->columns()). Throws AccessError on damage.
  RowCursor scan(std::shared_ptr<const Table> table, const std::vector<int>& columnIndexes) const;
  // A decoder of the columns at `columnIndexes` for rows of `table` taken from a scan.
  RowDecoder decoder(std::shared_ptr<const Table> table, const std::vector<int>& columnIndexes) const;

 private:
  Database();
  void checkSelection(const std::shared_ptr<const Table>& table, const std::vector<int>& columnIndexes,
                      const char* what) const;
  void applyResultTypes(Table& table, std::size_t entry) const;
  std::shared_ptr<detail::FileState> m_file;
  std::vector<TableInfo> m_tables;
  std::vector<LinkedTableInfo> m_linked;
  struct Definitions;
  std::unique_ptr<Definitions> m_definitions;  // the catalog by name, definitions read so far
};

}  // namespace dravelo::access

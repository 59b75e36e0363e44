// Writer of small and large Access (.mdb, .accdb) files for tests, benchmarks and the
// sample database. Jet 4 (Access 2000-2003, 4 KB pages), Jet 3 (Access 97,
// 2 KB pages) and the .accdb header of Access 2007 and later (Jet 4 pages).
//
// What it writes: the database header page (with an optional database
// password), the system catalog MSysObjects, one table definition page per
// table, data pages in insertion order (tables may interleave), long-value
// pages for long memos, and the usage maps that readers follow to find a
// table's data pages (inline map for tables within 512 (Jet 4) / 1024 (Jet 3)
// pages, otherwise a map of map pages).
//
// What it leaves out: indexes (no primary keys, no relationships), the global
// page usage map (page 1 is an empty data page), the free-space maps (always
// empty), the per-column long-value maps, table and column properties
// (LvProp; only a calculated column's ResultType is written), queries and other catalog
// objects but links, AutoNumber, OLE, Binary, GUID and Decimal columns (Decimal only as a
// calculated result), deleted or overflowed rows, and encryption.
//
// Limits: table and column names up to 64 characters; a table definition must fit one page (about 100 columns with
// short names in Jet 4); Text columns hold 1 to 255 characters (UTF-16 code units in Jet 4, bytes of the code page in
// Jet 3); a memo holds up to 16 MB of encoded text; at most 255 rows per data page; a file of at most 2 GB (Jet 4)
// or 1 GB (Jet 3).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dravelo::testsupport {

// Ace12/Ace14/Ace17: the .accdb files of Access 2007, 2010 and 2019, laid out as Jet 4 with
// the newer header.
enum class JetFormat { Jet3, Jet4, Ace12, Ace14, Ace17 };
// Attachment: an .accdb attachment (or multi-valued) column. A row holds 4 bytes (an Int cell,
// the value's id); the values themselves live in hidden tables that the writer does not write.
// Decimal: only as a calculated column's result.
enum class ColType {
  Boolean,
  Byte,
  Integer,
  Long,
  Currency,
  Single,
  Double,
  DateTime,
  Text,
  Memo,
  Attachment,
  Decimal
};

struct ColumnDef {
  std::string name;
  ColType type;          // a calculated column: the type of its result
  int textLength = 255;  // characters, Text only
  // .accdb only: a calculated column, whose rows hold the result as Access stores it (wrapped
  // in a header of its own; a Memo result in a long value). Its ResultType property is written.
  bool calculated = false;
  // A calculated column declared in the definition as another type than its result's, as
  // Access does for some expressions (a Yes/No result in a column declared Integer); the
  // ResultType property then alone gives the result's type.
  std::optional<ColType> declaredAs = std::nullopt;

  static ColumnDef makeCalculated(std::string name, ColType result, std::optional<ColType> declaredAs = {}) {
    ColumnDef d{std::move(name), result};
    d.calculated = true;
    d.declaredAs = declaredAs;
    return d;
  }
};

// One value; use the factories. A column accepts its own kind, and also:
// integer() for Byte/Integer/Long/Currency(whole units)/Single/Double, single() for
// Double, real() for Date. Yes/No takes boolean() only (never null).
struct Cell {
  enum class Kind { Null, Bool, Int, Currency, Single, Double, Date, Text, Decimal } kind = Kind::Null;
  bool b = false;
  std::int64_t i = 0;  // Int; Currency: scaled by 10,000; Decimal: the value times 10^scale
  int scale = 0;       // Decimal
  float f = 0;
  double d = 0;   // Double; Date: Access day number
  std::string s;  // UTF-8

  static Cell null();
  static Cell boolean(bool v);
  static Cell integer(std::int64_t v);
  static Cell currency(std::int64_t scaled10000);
  static Cell single(float v);
  static Cell real(double v);
  static Cell date(double dayNumber);
  static Cell text(std::string utf8);
  static Cell decimal(std::int64_t mantissa, int scale);
};

struct WriterOptions {
  JetFormat format = JetFormat::Jet4;
  int codePage = 1250;    // Jet 3 text; also stored in the Jet 4 header. 0: "not specified",
                          // Jet 3 text is then written in code page 1252 (ASCII is safe)
  int sortOrder = 0x409;  // the header's sort order (a Windows locale id; 0x409: General)
  std::string password;   // empty: none
  // Jet 4 only: store Text values (and memos up to 1,024 characters) in the
  // compressed Unicode form where that is shorter, as Access 2000+ does.
  bool compressUnicode = false;
  // Day number stored as the database creation date (Jet 4 header).
  double creationDate = 46195.5;  // 2026-06-22 12:00
};

class AccessWriter {
 public:
  explicit AccessWriter(WriterOptions options = {});
  ~AccessWriter();
  AccessWriter(AccessWriter&&) noexcept;
  AccessWriter& operator=(AccessWriter&&) noexcept;
  AccessWriter(const AccessWriter&) = delete;
  AccessWriter& operator=(const AccessWriter&) = delete;

  // Throws std::runtime_error on a bad definition (duplicate or empty names,
  // bad text length, too many columns for one definition page).
  void addTable(const std::string& name, std::vector<ColumnDef> columns);
  // A table whose catalog row carries `flags` (MSysObjects.Flags: 0x80000000 and 0x2 mark
  // Access's own tables). The name may take the system prefix, as Access's own tables do and
  // as an ordinary table of some .accdb files (MSysAccessStorage) does.
  void addTable(const std::string& name, std::vector<ColumnDef> columns, std::uint32_t catalogFlags);
  // One more catalog row of a user table, named `name`, that points at the definition of
  // `table` (added before). Access never writes this; a crafted file can, and a reader then
  // finds a table `name` sharing `table`'s definition and rows. Catalog rows keep the order of
  // the addTable and addCatalogEntry calls. The name is checked for length only, so a crafted
  // catalog may repeat a name or use a system table's prefix. Throws std::runtime_error when
  // there is no table `table` or the name is empty or too long.
  void addCatalogEntry(const std::string& name, const std::string& table);
  // Adds a column at the end of `table` after rows were stored: those rows keep the columns
  // they were stored with (fewer than the table has), as in a file whose table gained a
  // column later. Throws std::runtime_error as addTable does.
  void addColumn(const std::string& table, const ColumnDef& column);
  // A catalog entry of a table linked from another Access database (`file`, as stored in the
  // link); readers must not follow it.
  void addLinkedTable(const std::string& name, const std::string& file, const std::string& foreignName);
  // Rows of different tables may interleave; stored order = insertion order.
  // Throws std::runtime_error when a value does not fit its column (wrong
  // kind, out of range, text too long or not representable in the code page).
  void addRow(const std::string& table, const std::vector<Cell>& row);
  // Throws std::runtime_error on failure. May be called more than once.
  void save(const std::string& path) const;

  // Number of pages written so far (without the catalog and usage maps that
  // save() adds).
  std::uint32_t pageCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Convenience for small fixtures.
struct TableData {
  std::string name;
  std::vector<ColumnDef> columns;
  std::vector<std::vector<Cell>> rows;
};
void writeAccessFile(const std::string& path, const std::vector<TableData>& tables, WriterOptions options = {});

// Sample database generator: writes ukazka.mdb (realistic Czech data, source schema).
void writeSampleDatabase(const std::string& path);

}  // namespace dravelo::testsupport

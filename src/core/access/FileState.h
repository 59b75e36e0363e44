#pragma once
// Internal: the opened file, page access and the table-definition parser.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/AccessFile.h"
#include "access/CodePages.h"

namespace dravelo::access::detail {

inline std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t U24(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t U32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // little-endian host (x86-64, arm64)
}
inline std::uint64_t U64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Bytes a fixed-length value of this type takes in a row (0: not fixed-size).
inline std::uint32_t FixedSize(const ColumnLayout& c) {
  switch (static_cast<ColumnType>(c.type)) {
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::Long: case ColumnType::Single: return 4;
    case ColumnType::Currency: case ColumnType::Double: case ColumnType::DateTime:
    case ColumnType::BigInt: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Numeric: return 17;
    default: return 0;
  }
}

// Page types (first byte of a page).
constexpr std::uint8_t kDataPage = 0x01;
constexpr std::uint8_t kTableDefinitionPage = 0x02;
constexpr std::uint8_t kUsageMapPage = 0x05;

// Row slot flags in a data page's row table.
constexpr std::uint16_t kSlotDeleted = 0x8000;
constexpr std::uint16_t kSlotPointer = 0x4000;
constexpr std::uint16_t kSlotOffsetMask = 0x1FFF;

// Sets the type a column is read as, and whether the reader can decode it.
void SetColumnType(ColumnInfo& info, std::uint8_t typeCode);

struct FileState {
  std::string name;         // file name used in messages
  int fd = -1;
  JetVersion version = JetVersion::Jet4;
  bool jet4 = true;
  std::uint32_t pageSize = 4096;
  std::uint32_t pageCount = 0;
  std::uint64_t fileSize = 0;
  std::uint32_t dbKey = 0;  // non-zero: every page but 0 is RC4-encoded
  int codePage = 0;
  bool hasPassword = false;
  int textCodePage = 0;     // Jet 3 text: the header's code page, or the sort order's for 0
  std::unique_ptr<SingleByteTable> textTable;  // Jet 3 text

  FileState() = default;
  FileState(const FileState&) = delete;
  FileState& operator=(const FileState&) = delete;
  ~FileState();

  // Data page layout.
  std::uint32_t RowCountOffset() const { return jet4 ? 12 : 8; }
  std::uint32_t RowTableOffset() const { return jet4 ? 14 : 10; }

  [[noreturn]] void Fail(const std::string& what) const;
  [[noreturn]] void Damaged(std::uint32_t page, std::string_view context) const;
  [[noreturn]] void BeyondEnd(std::uint32_t page, std::string_view context) const;

  // Reads (and decodes) page `page` into `buffer` (pageSize bytes). Pages read one after
  // another (a table scan) are read ahead several at a time: one system call instead of one per
  // page. The pages read ahead are kept here, so one file is read by one thread at a time.
  void ReadPage(std::uint32_t page, std::uint8_t* buffer, std::string_view context) const;

  // Text from a stored value: Jet 4 UTF-16LE (possibly compressed), Jet 3 code page.
  void DecodeText(const std::uint8_t* data, std::size_t size, std::string& out) const;

  // Parses the table definition starting at `page`.
  std::shared_ptr<Table> ReadTable(std::uint32_t page, const std::string& tableName) const;

 private:
  // Reads whole pages from `first` on into `out`, at most `count`; returns how many it read.
  std::uint32_t ReadRaw(std::uint32_t first, std::uint32_t count, std::uint8_t* out, std::uint32_t page,
                        std::string_view context) const;

  mutable std::vector<std::uint8_t> ahead_;  // pages read ahead, as stored
  mutable std::uint32_t aheadFirst_ = 0;
  mutable std::uint32_t aheadCount_ = 0;
  mutable std::uint32_t lastPage_ = 0;       // the page asked for last
};

}  // namespace dravelo::access::detail

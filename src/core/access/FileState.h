#pragma once
// Internal: an opened file and what is known of it. Its members are defined where their
// concern is: the file and its pages in PageFile.cpp, text in TextDecoding.cpp, table
// definitions in TableDefinition.cpp.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/AccessFile.h"
#include "access/Bytes.h"
#include "access/CodePages.h"

namespace dravelo::access::detail {

// Page types (first byte of a page).
constexpr std::uint8_t kDataPage = 0x01;
constexpr std::uint8_t kTableDefinitionPage = 0x02;
constexpr std::uint8_t kUsageMapPage = 0x05;

// Row slot flags in a data page's row table.
constexpr std::uint16_t kSlotDeleted = 0x8000;
constexpr std::uint16_t kSlotPointer = 0x4000;
constexpr std::uint16_t kSlotOffsetMask = 0x1FFF;

// Pages read ahead by one reader (a scan): each reader keeps its own, so that readers on
// different threads share nothing but the file.
struct ReadAhead {
  std::vector<std::uint8_t> pages;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

struct FileState {
  std::string name;  // file name used in messages
  FileHandle file = kNoFile;
  JetVersion version = JetVersion::Jet4;
  bool jet4 = true;
  std::uint32_t pageSize = 4096;
  std::uint32_t pageCount = 0;
  std::uint64_t fileSize = 0;
  std::uint32_t dbKey = 0;  // non-zero: every page but 0 is RC4-encoded
  int codePage = 0;
  bool hasPassword = false;
  int textCodePage = 0;                        // Jet 3 text: the header's code page, or the sort order's for 0
  std::unique_ptr<SingleByteTable> textTable;  // Jet 3 text

  FileState() = default;
  FileState(const FileState&) = delete;
  FileState& operator=(const FileState&) = delete;
  ~FileState();

  // Data page layout.
  std::uint32_t rowCountOffset() const { return jet4 ? 12 : 8; }
  std::uint32_t rowTableOffset() const { return jet4 ? 14 : 10; }

  // Throws AccessError with `message` (access/AccessMessages.h), a whole sentence that names the file.
  [[noreturn]] void fail(Message message) const;
  // The file is damaged at `page`; `context` says what was read there (texts::kTableData),
  // `detail` (if any) what is wrong with it.
  [[noreturn]] void damaged(std::uint32_t page, const Message& context) const;
  [[noreturn]] void damaged(std::uint32_t page, const Message& context, Message detail) const;
  [[noreturn]] void beyondEnd(std::uint32_t page, const Message& context) const;

  // Opens `path` (kept in `file`): a regular file that is not empty; sets `fileSize`.
  void open(const std::string& path);
  // Reads the first `size` bytes of the file (no more than it holds) into `out`.
  void readHead(std::uint8_t* out, std::size_t size) const;
  // The open file as it is now; the same of the file a path names now (false with the system's error code).
  Database::FileStatus status() const;
  static bool statusOf(const std::string& path, Database::FileStatus& status, int& error);

  // Reads (and decodes) page `page` into `buffer` (pageSize bytes), from `ahead` when it holds the
  // page. `following`: how many pages right after this one the caller reads next (a scan over a
  // table's run of pages), read into `ahead` with it in one system call; only those, so that the
  // pages of other tables between are never read. Safe from several threads at once, each with
  // its own `ahead`.
  void readPage(std::uint32_t page, std::uint8_t* buffer, const Message& context, ReadAhead* ahead = nullptr,
                std::uint32_t following = 0) const;
  // Reads (and decodes) `length` bytes from `offset` of page `page` into `out`: a row whose
  // place is known costs its own bytes, not its page's.
  void readPart(std::uint32_t page, std::uint32_t offset, std::uint32_t length, std::uint8_t* out,
                const Message& context) const;

  // Text from a stored value: Jet 4 UTF-16LE (possibly compressed), Jet 3 code page.
  void decodeText(const std::uint8_t* data, std::size_t size, std::string& out) const;

  // Parses the table definition starting at `page`.
  std::shared_ptr<Table> readTable(std::uint32_t page, const std::string& tableName) const;

 private:
  // Reads whole pages from `first` on into `out`, at most `count`; returns how many it read.
  std::uint32_t readRaw(std::uint32_t first, std::uint32_t count, std::uint8_t* out, std::uint32_t page,
                        const Message& context) const;
};

}  // namespace dravelo::access::detail

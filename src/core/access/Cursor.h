#pragma once
// Internal: the state behind a RowCursor and a RowDecoder. Its members are defined by concern:
// the scan over pages in RowCursor.cpp, row decoding in RowDecoding.cpp, long values in
// LongValues.cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "access/FileState.h"

namespace dravelo::access::detail {

// A page read into memory, remembered by number so that repeated reads of the
// same long-value or overflow page cost nothing.
struct PageBuffer {
  std::vector<std::uint8_t> bytes;
  std::uint32_t number = 0;
  bool valid = false;
};

struct RowLayout;  // where a stored row's parts are (RowDecoding.cpp)

struct CursorState {
  // `scan` false: a decoder of stored rows only, which reads no page list.
  CursorState(std::shared_ptr<const FileState> file, std::shared_ptr<const Table> table,
              const std::vector<int>& columnIndexes, bool scan = true);

  bool next();
  void decodeStored(std::string_view row, std::uint32_t page, bool firstTime);
  // The stored bytes of the row whose slot is `slot` on `page` (a moved row followed), valid
  // until the next call; `where` receives the page they are on. Decoders only.
  std::string_view storedRowAt(std::uint32_t page, std::uint16_t slot, std::uint32_t& where);
  void readStored(RowExtent extent, std::uint8_t* out) const {
    file->readPart(extent.page, extent.offset, extent.length, out, m_dataContext);
  }

  // Where the current row's slot stands (a moved row's original place).
  std::uint32_t placePage = 0;
  std::uint16_t placeSlot = 0;

  // The current row as stored; empty before the first row and at the end.
  const std::uint8_t* storedRow = nullptr;
  std::uint32_t storedLength = 0;
  std::uint32_t storedPage = 0;
  std::uint32_t storedOffset = 0;  // of the row's bytes on `storedPage`

  std::shared_ptr<const FileState> file;
  std::shared_ptr<const Table> table;
  std::vector<ColumnLayout> columns;  // selected columns
  std::vector<Value> values;

 private:
  void keep(const std::uint8_t* row, std::uint32_t length, std::uint32_t page, std::uint32_t offset) {
    storedRow = row;
    storedLength = length;
    storedPage = page;
    storedOffset = offset;
  }
  void collectPages();
  // On return `offset` is where the row starts on page `where`.
  void followMoved(const std::uint8_t* p, const std::uint8_t*& at, std::uint32_t& length, std::uint32_t& where,
                   std::uint32_t& offset);
  void decodeRow(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t page);
  // The parts of a stored row; throws AccessError when they do not fit in its `length` bytes.
  RowLayout rowLayout(const std::uint8_t* row, std::uint32_t length, std::uint32_t page) const;
  void decodeFixed(const ColumnLayout& c, const std::uint8_t* p, std::uint32_t size, Value& v);
  void decodeLongValue(const ColumnLayout& c, const std::uint8_t* p, std::uint32_t size, std::uint32_t page, Value& v,
                       std::uint64_t& bytesSoFar);
  void longValueData(const std::uint8_t* p, std::uint32_t size, std::uint32_t page, std::uint64_t& bytesSoFar,
                     const std::uint8_t*& data, std::uint32_t& length);
  void decodeCalculated(const ColumnLayout& c, const std::uint8_t* p, std::uint32_t size, std::uint32_t page, Value& v,
                        std::uint64_t& bytesSoFar);
  void decodeExtDate(const std::uint8_t* p, std::uint32_t page, Value& v);
  // The page in `buffer`, read unless it holds it already. Inline: the scan, moved rows and
  // long values (RowCursor.cpp, LongValues.cpp) all load their pages through it.
  const std::uint8_t* load(PageBuffer& buffer, std::uint32_t page, const Message& context) {
    if (!buffer.valid || buffer.number != page) {
      buffer.valid = false;
      file->readPage(page, buffer.bytes.data(), context, &m_ahead);
      buffer.number = page;
      buffer.valid = true;
    }
    return buffer.bytes.data();
  }
  // Start and end of row `row` in a loaded page; returns the slot flags.
  std::uint16_t rowExtent(const std::uint8_t* p, std::uint32_t page, std::uint32_t row, const Message& context,
                          std::uint32_t& start, std::uint32_t& end) const;

  ReadAhead m_ahead;
  Message m_dataContext;
  Message m_longValueContext;
  std::vector<std::uint32_t> m_pages;
  std::size_t m_nextPage = 0;
  std::vector<std::uint8_t> m_page;
  std::uint32_t m_pageNumber = 0;
  std::uint32_t m_slotCount = 0;
  std::uint32_t m_slot = 0;
  bool m_finished = false;
  PageBuffer m_overflow;
  PageBuffer m_longValue;
  PageBuffer m_place;  // the page of the slot asked for last, for StoredRowAt
  // The long-value chains of the current row read so far: columns that point at one chain read
  // it once. Entries past `m_rowChainCount` are spare, kept for their memory.
  struct ChainRead {
    std::uint32_t pointer = 0;
    std::uint32_t length = 0;
    std::string bytes;
  };
  std::vector<ChainRead> m_rowChains;
  std::size_t m_rowChainCount = 0;
  // Bytes of the current row's long values, shared ones counted for each column that holds them.
  std::uint64_t m_rowLongValueBytes = 0;
  void beginRowLongValues();
  std::unordered_set<std::uint32_t> m_visited;
  // Bytes of long values read from their own pages so far, per selected
  // column. Each value is stored once, so a sound file gives at most its size
  // per column; rows of a damaged file that all point at one long chain would
  // otherwise cost time quadratic in the file size.
  std::vector<std::uint64_t> m_longValueBytes;
};

}  // namespace dravelo::access::detail

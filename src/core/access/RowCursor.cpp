// The scan over a table: its pages from the usage map, the rows of each page in slot order, a
// moved row followed from its slot. Decoding a row's values is RowDecoding.cpp's.
#include <algorithm>
#include <cstring>

#include "access/AccessMessages.h"
#include "access/Cursor.h"

namespace dravelo::access::detail {

namespace {

// Ends a chain of pointer slots that leads back to itself.
constexpr int kMaxOverflowHops = 8;

}  // namespace

CursorState::CursorState(std::shared_ptr<const FileState> f, std::shared_ptr<const Table> t,
                         const std::vector<int>& columnIndexes, bool scan)
    : file(std::move(f)), table(std::move(t)) {
  m_dataContext = message(texts::kTableData, {plainText(table->name())});
  m_longValueContext = message(texts::kTableLongValue, {plainText(table->name())});
  columns.reserve(columnIndexes.size());
  for (int i : columnIndexes) columns.push_back(table->m_layout[static_cast<std::size_t>(i)]);
  values.resize(columns.size());
  m_longValueBytes.resize(columns.size());
  m_page.resize(file->pageSize);
  m_overflow.bytes.resize(file->pageSize);
  m_longValue.bytes.resize(file->pageSize);
  if (!scan) m_place.bytes.resize(file->pageSize);
  if (scan) {
    collectPages();
  } else {
    m_finished = true;
  }
}

std::uint16_t CursorState::rowExtent(const std::uint8_t* p, std::uint32_t page, std::uint32_t row,
                                     const Message& context, std::uint32_t& start, std::uint32_t& end) const {
  const std::uint32_t pageSize = file->pageSize;
  const std::uint32_t rowTable = file->rowTableOffset();
  const std::uint32_t count = u16(p + file->rowCountOffset());
  const std::uint32_t tableEnd = rowTable + 2 * count;
  if (row >= count || tableEnd > pageSize) file->damaged(page, context);
  const std::uint16_t slot = u16(p + rowTable + 2 * row);
  start = slot & kSlotOffsetMask;
  end = row == 0 ? pageSize : (u16(p + rowTable + 2 * (row - 1)) & kSlotOffsetMask);
  if (start < tableEnd || start > end || end > pageSize) file->damaged(page, context);
  return static_cast<std::uint16_t>(slot & (kSlotDeleted | kSlotPointer));
}

// The table's pages from its usage map, in map order. Two kinds of map exist:
// an inline bitmap with a start page, and a list of bitmap pages.
void CursorState::collectPages() {
  const Message context = message(texts::kTablePageMap, {plainText(table->name())});
  const std::uint32_t mapPage = table->m_usageMap >> 8;
  const std::uint32_t mapRow = table->m_usageMap & 0xFF;
  const std::uint8_t* p = load(m_overflow, mapPage, context);
  if (p[0] != kDataPage) file->damaged(mapPage, context);
  std::uint32_t start, end;
  rowExtent(p, mapPage, mapRow, context, start, end);
  if (end == start) file->damaged(mapPage, context);
  const std::uint32_t pageCount = file->pageCount;
  auto addBits = [&](const std::uint8_t* bits, std::uint32_t size, std::uint64_t first) {
    for (std::uint32_t i = 0; i < size; ++i) {
      std::uint8_t b = bits[i];
      while (b != 0) {
        const int bit = __builtin_ctz(b);
        b = static_cast<std::uint8_t>(b & (b - 1));
        const std::uint64_t page = first + static_cast<std::uint64_t>(i) * 8 + static_cast<std::uint64_t>(bit);
        if (page >= pageCount)
          file->beyondEnd(static_cast<std::uint32_t>(std::min<std::uint64_t>(page, 0xFFFFFFFFu)), m_dataContext);
        m_pages.push_back(static_cast<std::uint32_t>(page));
      }
    }
  };
  if (p[start] == 0) {
    if (end - start < 5) file->damaged(mapPage, context);
    addBits(p + start + 5, end - start - 5, u32(p + start + 1));
  } else if (p[start] == 1) {
    // Copy the list: loading the bitmap pages reuses the buffer.
    const std::vector<std::uint8_t> list(p + start + 1, p + end);
    const std::uint64_t pagesPerMap = static_cast<std::uint64_t>(file->pageSize - 4) * 8;
    for (std::size_t i = 0; i + 4 <= list.size(); i += 4) {
      const std::uint32_t bitmapPage = u32(&list[i]);
      if (bitmapPage == 0) continue;
      const std::uint8_t* m = load(m_overflow, bitmapPage, context);
      if (m[0] != kUsageMapPage) file->damaged(bitmapPage, context);
      addBits(m + 4, file->pageSize - 4, (i / 4) * pagesPerMap);
    }
  } else {
    file->damaged(mapPage, context);
  }
}

bool CursorState::next() {
  if (m_finished) return false;
  const std::uint32_t rowTable = file->rowTableOffset();
  const std::uint32_t pageSize = file->pageSize;
  for (;;) {
    while (m_slot < m_slotCount) {
      const std::uint32_t r = m_slot++;
      const std::uint8_t* p = m_page.data();
      const std::uint16_t raw = u16(p + rowTable + 2 * r);
      if (raw & kSlotDeleted) continue;
      const std::uint32_t start = raw & kSlotOffsetMask;
      const std::uint32_t end = r == 0 ? pageSize : (u16(p + rowTable + 2 * (r - 1)) & kSlotOffsetMask);
      if (start < rowTable + 2 * m_slotCount || start > end || end > pageSize) {
        file->damaged(m_pageNumber, m_dataContext);
      }
      placePage = m_pageNumber;
      placeSlot = static_cast<std::uint16_t>(r);
      if ((raw & kSlotPointer) == 0) {
        keep(p + start, end - start, m_pageNumber, start);
        decodeRow(p + start, end - start, m_pageNumber);
        return true;
      }
      const std::uint8_t* at = p + start;
      std::uint32_t length = end - start, where = m_pageNumber, offset = start;
      followMoved(p, at, length, where, offset);
      keep(at, length, where, offset);
      decodeRow(at, length, where);
      return true;
    }
    if (m_nextPage >= m_pages.size()) {
      m_finished = true;
      keep(nullptr, 0, 0, 0);
      for (Value& v : values) {
        if (v.kind != Value::Kind::Unsupported) v.kind = Value::Kind::Null;
      }
      return false;
    }
    m_pageNumber = m_pages[m_nextPage++];
    std::uint32_t following = 0;  // the table's pages that follow this one without a gap
    while (following < 16 && m_nextPage + following < m_pages.size() &&
           m_pages[m_nextPage + following] == m_pageNumber + following + 1)
      ++following;
    file->readPage(m_pageNumber, m_page.data(), m_dataContext, &m_ahead, following);
    m_slot = 0;
    m_slotCount = 0;
    // Every page the map gives the table is one of its data pages.
    if (m_page[0] != kDataPage || u32(m_page.data() + 4) != table->m_definitionPage) {
      file->damaged(m_pageNumber, m_dataContext);
    }
    const std::uint32_t count = u16(m_page.data() + file->rowCountOffset());
    if (rowTable + 2 * count > pageSize) file->damaged(m_pageNumber, m_dataContext);
    m_slotCount = count;
  }
}

// The row grew and moved to another page; its slot here keeps its place. `at` and `length` hold
// the slot's pointer, `where` its page whose bytes `p` holds; on return, the row itself.
void CursorState::followMoved(const std::uint8_t* p, const std::uint8_t*& at, std::uint32_t& length,
                              std::uint32_t& where, std::uint32_t& offset) {
  const std::uint32_t home = where;
  for (int hop = 0;; ++hop) {
    if (length < 4 || hop >= kMaxOverflowHops) file->damaged(where, m_dataContext);
    const std::uint32_t target = u24(at + 1);
    const std::uint32_t targetRow = at[0];
    const std::uint8_t* q = target == home ? p : load(m_overflow, target, m_dataContext);
    if (q[0] != kDataPage || u32(q + 4) != table->m_definitionPage) file->damaged(target, m_dataContext);
    std::uint32_t s, e;
    const std::uint16_t flags = rowExtent(q, target, targetRow, m_dataContext, s, e);
    at = q + s;
    length = e - s;
    where = target;
    offset = s;
    if ((flags & kSlotPointer) == 0) return;
  }
}

std::string_view CursorState::storedRowAt(std::uint32_t page, std::uint16_t slot, std::uint32_t& where) {
  const std::uint8_t* p = load(m_place, page, m_dataContext);
  if (p[0] != kDataPage || u32(p + 4) != table->m_definitionPage) file->damaged(page, m_dataContext);
  std::uint32_t start, end;
  const std::uint16_t flags = rowExtent(p, page, slot, m_dataContext, start, end);
  if (flags & kSlotDeleted) file->damaged(page, m_dataContext);
  const std::uint8_t* at = p + start;
  std::uint32_t length = end - start, offset = start;
  where = page;
  if (flags & kSlotPointer) followMoved(p, at, length, where, offset);
  return std::string_view(reinterpret_cast<const char*>(at), length);
}

}  // namespace dravelo::access::detail

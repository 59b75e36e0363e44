// The scan over a table: its pages from the usage map, the rows of each page in slot order, a
// moved row followed from its slot. Decoding a row's values is RowDecoding.cpp's.
#include <algorithm>
#include <cstring>

#include "access/Cursor.h"

namespace dravelo::access::detail {

namespace {

constexpr int kMaxOverflowHops = 8;

}  // namespace

CursorState::CursorState(std::shared_ptr<const FileState> f, std::shared_ptr<const Table> t,
                         const std::vector<int>& columnIndexes, bool scan)
    : file(std::move(f)), table(std::move(t)) {
  dataContext_ = "data of " + table->Name();
  longValueContext_ = "long value in " + table->Name();
  columns.reserve(columnIndexes.size());
  for (int i : columnIndexes) columns.push_back(table->layout_[static_cast<std::size_t>(i)]);
  values.resize(columns.size());
  longValueBytes_.resize(columns.size());
  page_.resize(file->pageSize);
  overflow_.bytes.resize(file->pageSize);
  longValue_.bytes.resize(file->pageSize);
  if (!scan) place_.bytes.resize(file->pageSize);
  if (scan) {
    CollectPages();
  } else {
    finished_ = true;
  }
}

std::uint16_t CursorState::RowExtent(const std::uint8_t* p, std::uint32_t page, std::uint32_t row,
                                     const std::string& context, std::uint32_t& start,
                                     std::uint32_t& end) const {
  const std::uint32_t pageSize = file->pageSize;
  const std::uint32_t rowTable = file->RowTableOffset();
  const std::uint32_t count = U16(p + file->RowCountOffset());
  const std::uint32_t tableEnd = rowTable + 2 * count;
  if (row >= count || tableEnd > pageSize) file->Damaged(page, context);
  const std::uint16_t slot = U16(p + rowTable + 2 * row);
  start = slot & kSlotOffsetMask;
  end = row == 0 ? pageSize : (U16(p + rowTable + 2 * (row - 1)) & kSlotOffsetMask);
  if (start < tableEnd || start > end || end > pageSize) file->Damaged(page, context);
  return static_cast<std::uint16_t>(slot & (kSlotDeleted | kSlotPointer));
}

// The table's pages from its usage map, in map order. Two kinds of map exist:
// an inline bitmap with a start page, and a list of bitmap pages.
void CursorState::CollectPages() {
  const std::string context = "page usage map of " + table->Name();
  const std::uint32_t mapPage = table->usageMap_ >> 8;
  const std::uint32_t mapRow = table->usageMap_ & 0xFF;
  const std::uint8_t* p = Load(overflow_, mapPage, context);
  if (p[0] != kDataPage) file->Damaged(mapPage, context);
  std::uint32_t start, end;
  RowExtent(p, mapPage, mapRow, context, start, end);
  if (end == start) file->Damaged(mapPage, context);
  const std::uint32_t pageCount = file->pageCount;
  auto addBits = [&](const std::uint8_t* bits, std::uint32_t size, std::uint64_t first) {
    for (std::uint32_t i = 0; i < size; ++i) {
      std::uint8_t b = bits[i];
      while (b != 0) {
        const int bit = __builtin_ctz(b);
        b = static_cast<std::uint8_t>(b & (b - 1));
        const std::uint64_t page = first + static_cast<std::uint64_t>(i) * 8 + static_cast<std::uint64_t>(bit);
        if (page >= pageCount) file->BeyondEnd(static_cast<std::uint32_t>(std::min<std::uint64_t>(page, 0xFFFFFFFFu)), dataContext_);
        pages_.push_back(static_cast<std::uint32_t>(page));
      }
    }
  };
  if (p[start] == 0) {
    if (end - start < 5) file->Damaged(mapPage, context);
    addBits(p + start + 5, end - start - 5, U32(p + start + 1));
  } else if (p[start] == 1) {
    // Copy the list: loading the bitmap pages reuses the buffer.
    const std::vector<std::uint8_t> list(p + start + 1, p + end);
    const std::uint64_t pagesPerMap = static_cast<std::uint64_t>(file->pageSize - 4) * 8;
    for (std::size_t i = 0; i + 4 <= list.size(); i += 4) {
      const std::uint32_t bitmapPage = U32(&list[i]);
      if (bitmapPage == 0) continue;
      const std::uint8_t* m = Load(overflow_, bitmapPage, context);
      if (m[0] != kUsageMapPage) file->Damaged(bitmapPage, context);
      addBits(m + 4, file->pageSize - 4, (i / 4) * pagesPerMap);
    }
  } else {
    file->Damaged(mapPage, context);
  }
}

bool CursorState::Next() {
  if (finished_) return false;
  const std::uint32_t rowTable = file->RowTableOffset();
  const std::uint32_t pageSize = file->pageSize;
  for (;;) {
    while (slot_ < slotCount_) {
      const std::uint32_t r = slot_++;
      const std::uint8_t* p = page_.data();
      const std::uint16_t raw = U16(p + rowTable + 2 * r);
      if (raw & kSlotDeleted) continue;
      const std::uint32_t start = raw & kSlotOffsetMask;
      const std::uint32_t end = r == 0 ? pageSize : (U16(p + rowTable + 2 * (r - 1)) & kSlotOffsetMask);
      if (start < rowTable + 2 * slotCount_ || start > end || end > pageSize) {
        file->Damaged(pageNumber_, dataContext_);
      }
      placePage = pageNumber_;
      placeSlot = static_cast<std::uint16_t>(r);
      if ((raw & kSlotPointer) == 0) {
        Keep(p + start, end - start, pageNumber_);
        DecodeRow(p + start, end - start, pageNumber_);
        return true;
      }
      const std::uint8_t* at = p + start;
      std::uint32_t length = end - start, where = pageNumber_;
      FollowMoved(p, at, length, where);
      Keep(at, length, where);
      DecodeRow(at, length, where);
      return true;
    }
    if (nextPage_ >= pages_.size()) {
      finished_ = true;
      Keep(nullptr, 0, 0);
      for (Value& v : values) {
        if (v.kind != Value::Kind::Unsupported) v.kind = Value::Kind::Null;
      }
      return false;
    }
    pageNumber_ = pages_[nextPage_++];
    file->ReadPage(pageNumber_, page_.data(), dataContext_);
    slot_ = 0;
    slotCount_ = 0;
    // Every page the map gives the table is one of its data pages.
    if (page_[0] != kDataPage || U32(page_.data() + 4) != table->definitionPage_) {
      file->Damaged(pageNumber_, dataContext_);
    }
    const std::uint32_t count = U16(page_.data() + file->RowCountOffset());
    if (rowTable + 2 * count > pageSize) file->Damaged(pageNumber_, dataContext_);
    slotCount_ = count;
  }
}

// The row grew and moved to another page; its slot here keeps its place. `at` and `length` hold
// the slot's pointer, `where` its page whose bytes `p` holds; on return, the row itself.
void CursorState::FollowMoved(const std::uint8_t* p, const std::uint8_t*& at, std::uint32_t& length,
                              std::uint32_t& where) {
  const std::uint32_t home = where;
  for (int hop = 0;; ++hop) {
    if (length < 4 || hop >= kMaxOverflowHops) file->Damaged(where, dataContext_);
    const std::uint32_t target = U24(at + 1);
    const std::uint32_t targetRow = at[0];
    const std::uint8_t* q = target == home ? p : Load(overflow_, target, dataContext_);
    if (q[0] != kDataPage || U32(q + 4) != table->definitionPage_) file->Damaged(target, dataContext_);
    std::uint32_t s, e;
    const std::uint16_t flags = RowExtent(q, target, targetRow, dataContext_, s, e);
    at = q + s;
    length = e - s;
    where = target;
    if ((flags & kSlotPointer) == 0) return;
  }
}

std::string_view CursorState::StoredRowAt(std::uint32_t page, std::uint16_t slot, std::uint32_t& where) {
  const std::uint8_t* p = Load(place_, page, dataContext_);
  if (p[0] != kDataPage || U32(p + 4) != table->definitionPage_) file->Damaged(page, dataContext_);
  std::uint32_t start, end;
  const std::uint16_t flags = RowExtent(p, page, slot, dataContext_, start, end);
  if (flags & kSlotDeleted) file->Damaged(page, dataContext_);
  const std::uint8_t* at = p + start;
  std::uint32_t length = end - start;
  where = page;
  if (flags & kSlotPointer) FollowMoved(p, at, length, where);
  return std::string_view(reinterpret_cast<const char*>(at), length);
}

}  // namespace dravelo::access::detail

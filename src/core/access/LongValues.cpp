// Memo and OLE values (long values): kept in the row, in one row of their own, or in a chain of
// rows on other pages.
#include <algorithm>
#include <string>

#include "access/Cursor.h"

namespace dravelo::access::detail {

namespace {

constexpr std::uint32_t kLongValueHeader = 12;
constexpr std::uint32_t kLongValueInline = 0x80000000u;
constexpr std::uint32_t kLongValueSinglePage = 0x40000000u;
constexpr std::uint32_t kLongValueLengthMask = 0x3FFFFFFFu;

}  // namespace

// Memo and OLE values: a 12-byte header (length and kind, row pointer) followed
// by the data itself, or the data in one long-value row, or in a chain of rows.
void CursorState::DecodeLongValue(const ColumnLayout& c, const std::uint8_t* p, std::uint32_t size,
                                  std::uint32_t page, Value& v, std::uint64_t& bytesSoFar) {
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  LongValueData(p, size, page, bytesSoFar, data, length);
  if (static_cast<ColumnType>(c.type) == ColumnType::Memo) {
    v.kind = Value::Kind::Text;
    file->DecodeText(data, length, v.bytes);
  } else {
    v.kind = Value::Kind::Binary;
    v.bytes.assign(reinterpret_cast<const char*>(data), length);
  }
}

// The bytes of a long value, wherever they are stored; valid until the next long value is read.
void CursorState::LongValueData(const std::uint8_t* p, std::uint32_t size, std::uint32_t page,
                                std::uint64_t& bytesSoFar, const std::uint8_t*& data, std::uint32_t& length) {
  if (size < kLongValueHeader) file->Damaged(page, longValueContext_);
  const std::uint32_t word = U32(p);
  length = word & kLongValueLengthMask;
  const std::uint32_t kind = word & ~kLongValueLengthMask;
  if (length > file->fileSize) {
    file->Fail("damaged page " + std::to_string(page) + " (" + longValueContext_ +
               "): a value of " + std::to_string(length) + " bytes is larger than the file");
  }
  if (kind != kLongValueInline) {
    bytesSoFar += length;
    if (bytesSoFar > file->fileSize) {
      file->Fail("damaged page " + std::to_string(page) + " (" + longValueContext_ +
                 "): long values share their data");
    }
  }
  if (kind == kLongValueInline) {
    if (length > size - kLongValueHeader) file->Damaged(page, longValueContext_);
    data = p + kLongValueHeader;
  } else if (kind == kLongValueSinglePage) {
    const std::uint32_t pointer = U32(p + 4);
    const std::uint32_t lvPage = pointer >> 8;
    const std::uint8_t* q = Load(longValue_, lvPage, longValueContext_);
    if (q[0] != kDataPage) file->Damaged(lvPage, longValueContext_);
    std::uint32_t s, e;
    RowExtent(q, lvPage, pointer & 0xFF, longValueContext_, s, e);
    if (e - s < length) file->Damaged(lvPage, longValueContext_);
    data = q + s;
  } else if (kind == 0) {
    chain_.clear();
    visited_.clear();
    std::uint32_t pointer = U32(p + 4);
    std::uint32_t remaining = length;
    std::uint32_t from = page;
    while (remaining > 0) {
      const std::uint32_t lvPage = pointer >> 8;
      // A chain enters each page once: its pieces fill whole pages but the last.
      if (pointer == 0 || !visited_.insert(lvPage).second) file->Damaged(from, longValueContext_);
      const std::uint8_t* q = Load(longValue_, lvPage, longValueContext_);
      if (q[0] != kDataPage) file->Damaged(lvPage, longValueContext_);
      std::uint32_t s, e;
      RowExtent(q, lvPage, pointer & 0xFF, longValueContext_, s, e);
      if (e - s <= 4) file->Damaged(lvPage, longValueContext_);
      const std::uint32_t take = std::min(e - s - 4, remaining);
      chain_.append(reinterpret_cast<const char*>(q + s + 4), take);
      remaining -= take;
      pointer = U32(q + s);
      from = lvPage;
    }
    data = reinterpret_cast<const std::uint8_t*>(chain_.data());
  } else {
    file->Damaged(page, longValueContext_);
  }
}

}  // namespace dravelo::access::detail

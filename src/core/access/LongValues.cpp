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
void CursorState::decodeLongValue(const ColumnLayout& c, const std::uint8_t* p, std::uint32_t size, std::uint32_t page,
                                  Value& v, std::uint64_t& bytesSoFar) {
  const std::uint8_t* data = nullptr;
  std::uint32_t length = 0;
  longValueData(p, size, page, bytesSoFar, data, length);
  if (static_cast<ColumnType>(c.type) == ColumnType::Memo) {
    v.kind = Value::Kind::Text;
    file->decodeText(data, length, v.bytes);
  } else {
    v.kind = Value::Kind::Binary;
    v.bytes.assign(reinterpret_cast<const char*>(data), length);
  }
}

// The bytes of a long value, wherever they are stored; valid until the next long value is read.
void CursorState::longValueData(const std::uint8_t* p, std::uint32_t size, std::uint32_t page,
                                std::uint64_t& bytesSoFar, const std::uint8_t*& data, std::uint32_t& length) {
  if (size < kLongValueHeader) file->damaged(page, m_longValueContext);
  const std::uint32_t word = u32(p);
  length = word & kLongValueLengthMask;
  const std::uint32_t kind = word & ~kLongValueLengthMask;
  if (length > file->fileSize) {
    file->damaged(page, m_longValueContext,
                  "hodnota o " + std::to_string(length) + " bajtech je větší než celý soubor");
  }
  if (kind != kLongValueInline) {
    bytesSoFar += length;
    if (bytesSoFar > file->fileSize) {
      file->damaged(page, m_longValueContext, "dlouhé hodnoty sdílejí svá data");
    }
  }
  if (kind == kLongValueInline) {
    if (length > size - kLongValueHeader) file->damaged(page, m_longValueContext);
    data = p + kLongValueHeader;
  } else if (kind == kLongValueSinglePage) {
    const std::uint32_t pointer = u32(p + 4);
    const std::uint32_t lvPage = pointer >> 8;
    const std::uint8_t* q = load(m_longValue, lvPage, m_longValueContext);
    if (q[0] != kDataPage) file->damaged(lvPage, m_longValueContext);
    std::uint32_t s, e;
    rowExtent(q, lvPage, pointer & 0xFF, m_longValueContext, s, e);
    if (e - s < length) file->damaged(lvPage, m_longValueContext);
    data = q + s;
  } else if (kind == 0) {
    m_chain.clear();
    m_visited.clear();
    std::uint32_t pointer = u32(p + 4);
    std::uint32_t remaining = length;
    std::uint32_t from = page;
    while (remaining > 0) {
      const std::uint32_t lvPage = pointer >> 8;
      // A chain enters each page once: its pieces fill whole pages but the last.
      if (pointer == 0 || !m_visited.insert(lvPage).second) file->damaged(from, m_longValueContext);
      const std::uint8_t* q = load(m_longValue, lvPage, m_longValueContext);
      if (q[0] != kDataPage) file->damaged(lvPage, m_longValueContext);
      std::uint32_t s, e;
      rowExtent(q, lvPage, pointer & 0xFF, m_longValueContext, s, e);
      if (e - s <= 4) file->damaged(lvPage, m_longValueContext);
      const std::uint32_t take = std::min(e - s - 4, remaining);
      m_chain.append(reinterpret_cast<const char*>(q + s + 4), take);
      remaining -= take;
      pointer = u32(q + s);
      from = lvPage;
    }
    data = reinterpret_cast<const std::uint8_t*>(m_chain.data());
  } else {
    file->damaged(page, m_longValueContext);
  }
}

}  // namespace dravelo::access::detail

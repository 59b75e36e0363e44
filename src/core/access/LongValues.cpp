// Memo and OLE values (long values): kept in the row, in one row of their own, or in a chain of
// rows on other pages.
#include <algorithm>
#include <string>

#include "access/AccessMessages.h"
#include "access/Cursor.h"

namespace dravelo::access::detail {

namespace {

constexpr std::uint32_t kLongValueHeader = 12;
constexpr std::uint32_t kLongValueInline = 0x80000000u;
constexpr std::uint32_t kLongValueSinglePage = 0x40000000u;
constexpr std::uint32_t kLongValueLengthMask = 0x3FFFFFFFu;

// What one row's long values may take: Access's own rows stay far below it, while a damaged
// row whose columns all point at one long value of several MB would take gigabytes.
constexpr std::uint64_t kRowLongValueBudget = std::uint64_t{64} << 20;
// A chain's memory above this is given back when the next row begins.
constexpr std::size_t kKeptChainCapacity = std::size_t{1} << 20;

}  // namespace

void CursorState::beginRowLongValues() {
  m_rowLongValueBytes = 0;
  m_rowChainCount = 0;
  for (ChainRead& chain : m_rowChains)
    if (chain.bytes.capacity() > kKeptChainCapacity) std::string().swap(chain.bytes);
}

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
    file->damaged(page, m_longValueContext, message(texts::kValueLargerThanFile, {plainText(std::to_string(length))}));
  }
  m_rowLongValueBytes += length;
  if (m_rowLongValueBytes > kRowLongValueBudget) {
    file->fail(message(texts::kLongValuesTooLarge, {plainText(table->name()), plainText(file->name),
                                                    plainText(std::to_string(kRowLongValueBudget >> 20))}));
  }
  if (kind != kLongValueInline) {
    bytesSoFar += length;
    if (bytesSoFar > file->fileSize) {
      file->damaged(page, m_longValueContext, message(texts::kLongValuesShareData));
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
    std::uint32_t pointer = u32(p + 4);
    for (std::size_t i = 0; i < m_rowChainCount; ++i) {
      if (m_rowChains[i].pointer == pointer && m_rowChains[i].length == length) {
        data = reinterpret_cast<const std::uint8_t*>(m_rowChains[i].bytes.data());
        return;
      }
    }
    if (m_rowChainCount == m_rowChains.size()) m_rowChains.emplace_back();
    ChainRead& chain = m_rowChains[m_rowChainCount];
    chain.pointer = pointer;
    chain.length = length;
    chain.bytes.clear();
    m_visited.clear();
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
      chain.bytes.append(reinterpret_cast<const char*>(q + s + 4), take);
      remaining -= take;
      pointer = u32(q + s);
      from = lvPage;
    }
    ++m_rowChainCount;  // only once read whole: a damaged chain is not offered again
    data = reinterpret_cast<const std::uint8_t*>(chain.bytes.data());
  } else {
    file->damaged(page, m_longValueContext);
  }
}

}  // namespace dravelo::access::detail

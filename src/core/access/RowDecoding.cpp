// A stored row's bytes to the selected columns' Values: the row layout, fixed-length values,
// Date/Time Extended values and the results of calculated columns. Long values are
// LongValues.cpp's.
#include <cstring>
#include <string_view>
#include <vector>

#include "access/Cursor.h"
#include "access/TableDefinition.h"

namespace dravelo::access::detail {

namespace {

constexpr std::uint32_t kCalculatedHeader = 16;
constexpr std::uint32_t kCalculatedDecimalSize = 16;
constexpr std::uint8_t kMaxDecimalScale = 28;
constexpr std::uint32_t kExtDateSize = 42;
constexpr std::uint64_t kTicksPerDay = 864000000000ull;
constexpr std::int64_t kDaysTo1899 = 693593;  // 0001-01-01 to 1899-12-30
constexpr std::size_t kKeptValueCapacity = std::size_t{1} << 20;

// "DDDDDDDDDDDDDDDDDDD:TTTTTTTTTTTTTTTTTTT:7": days since 0001-01-01 and 100 ns ticks into the
// day. False when the text is not in that form or out of range.
bool parseExtDate(const std::uint8_t* p, std::uint64_t& ticks) {
  std::uint64_t days = 0, time = 0;
  for (int i = 0; i < 19; ++i) {
    if (p[i] < '0' || p[i] > '9' || p[20 + i] < '0' || p[20 + i] > '9') return false;
    days = days * 10 + (p[i] - '0');
    time = time * 10 + (p[20 + i] - '0');
  }
  if (p[19] != ':' || p[39] != ':') return false;
  if (days > 3652058 || time >= kTicksPerDay) return false;  // 9999-12-31 at most
  ticks = days * kTicksPerDay + time;
  return true;
}

}  // namespace

void CursorState::decodeStored(std::string_view row, std::uint32_t page, bool firstTime) {
  if (row.size() > file->pageSize) file->damaged(page, m_dataContext);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(row.data());
  const auto length = static_cast<std::uint32_t>(row.size());
  if (firstTime) {
    decodeRow(bytes, length, page);
    return;
  }
  // Decoded before: counted against a budget of its own, one value per column, and the
  // budget of first decodings is left as it was.
  std::vector<std::uint64_t> budget(m_longValueBytes.size());
  m_longValueBytes.swap(budget);
  try {
    decodeRow(bytes, length, page);
  } catch (...) {
    m_longValueBytes.swap(budget);
    throw;
  }
  m_longValueBytes.swap(budget);
}

// Row layout (Jet 4; Jet 3 uses one-byte counts and offsets plus a jump table):
//   column count | fixed-length data | variable-length data |
//   end offset | variable offsets (last first) | variable count | null mask
struct RowLayout {
  const std::uint8_t* row;
  bool jet4;
  std::uint32_t columnCount;
  const std::uint8_t* nullMask;
  std::uint32_t fixedStart;
  std::uint32_t varCount = 0;
  std::uint32_t dataEnd;
  std::uint32_t varTableEnd;  // just past the variable offsets
  std::uint32_t jumpCount = 0;

  // Offset of the i-th variable-length value (i == varCount gives the end of the data).
  std::uint32_t varOffset(std::uint32_t i) const {
    if (jet4) return u16(row + varTableEnd - 2 * (i + 1));
    std::uint32_t offset = row[varTableEnd - 1 - i];
    // Jump table: variable index where each further 256-byte segment begins.
    const std::uint8_t* jumps = row + varTableEnd;
    for (std::uint32_t j = 0; j < jumpCount; ++j) {
      if (jumps[j] <= i) offset += 256;
    }
    return offset;
  }
  bool present(std::uint32_t number) const {
    return number < columnCount && ((nullMask[number >> 3] >> (number & 7)) & 1) != 0;
  }
};

RowLayout CursorState::rowLayout(const std::uint8_t* row, std::uint32_t length, std::uint32_t page) const {
  const bool jet4 = file->jet4;
  const std::uint32_t countSize = jet4 ? 2 : 1;
  if (length < countSize) file->damaged(page, m_dataContext);
  const std::uint32_t columnCount = jet4 ? u16(row) : row[0];
  const std::uint32_t nullSize = (columnCount + 7) / 8;
  if (countSize + nullSize > length) file->damaged(page, m_dataContext);
  RowLayout layout{row, jet4, columnCount, row + length - nullSize, countSize, 0, length - nullSize, length - nullSize,
                   0};
  const std::uint32_t fixedStart = layout.fixedStart;
  std::uint32_t& dataEnd = layout.dataEnd;
  // A row stored before the table gained its first variable-length column has no
  // variable-length part: its own column count says so, and its length leaves no room for one.
  const std::size_t countIndex = std::min<std::size_t>(columnCount, table->m_hasVarByCount.size() - 1);
  const std::uint64_t fixedEnd = static_cast<std::uint64_t>(fixedStart) + table->m_fixedEndByCount[countIndex];
  const bool hasVarPart =
      table->m_varColumnCount > 0 && table->m_hasVarByCount[countIndex] && dataEnd >= fixedEnd + (jet4 ? 4 : 2);
  if (!hasVarPart) return layout;
  if (jet4) {
    if (dataEnd < fixedStart + 2) file->damaged(page, m_dataContext);
    layout.varCount = u16(row + dataEnd - 2);
    layout.varTableEnd = dataEnd - 2;
    const std::uint64_t tableSize = 2 * (static_cast<std::uint64_t>(layout.varCount) + 1);
    if (layout.varTableEnd < fixedStart + tableSize) file->damaged(page, m_dataContext);
    dataEnd = layout.varTableEnd - static_cast<std::uint32_t>(tableSize);
  } else {
    // Trailer: offsets (last first), jump table, variable count.
    if (dataEnd < fixedStart + 1) file->damaged(page, m_dataContext);
    layout.varCount = row[dataEnd - 1];
    layout.jumpCount = (length - 1) / 256;
    const std::uint64_t tableSize = static_cast<std::uint64_t>(layout.varCount) + 1;
    if (static_cast<std::uint64_t>(fixedStart) + layout.jumpCount + tableSize > dataEnd - 1) {
      file->damaged(page, m_dataContext);
    }
    layout.varTableEnd = dataEnd - 1 - layout.jumpCount;
    dataEnd = layout.varTableEnd - static_cast<std::uint32_t>(tableSize);
  }
  return layout;
}

// The row's parts once, then each selected column. The column loop stays in this function: a
// call per column made bench_reader's full scan some 7% slower.
void CursorState::decodeRow(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t page) {
  const RowLayout row = rowLayout(bytes, length, page);
  beginRowLongValues();
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const ColumnLayout& c = columns[k];
    Value& v = values[k];
    // A long value of an earlier row gives its memory back, so that rows whose long values lie
    // in different columns do not keep them all.
    if (v.bytes.capacity() > kKeptValueCapacity) std::string().swap(v.bytes);
    if (!c.supported) {
      v.kind = Value::Kind::Unsupported;
      continue;
    }
    const auto type = static_cast<ColumnType>(c.type);
    if (type == ColumnType::Boolean && !c.calculated) {
      v.kind = Value::Kind::Boolean;
      v.boolean = row.present(c.number);
      continue;
    }
    if (!row.present(c.number)) {
      v.kind = Value::Kind::Null;
      v.bytes.clear();
      continue;
    }
    if (c.fixed) {
      const std::uint32_t size = fixedSize(c) != 0 ? fixedSize(c) : c.length;
      const std::uint64_t at = static_cast<std::uint64_t>(row.fixedStart) + c.fixedOffset;
      if (at + size > row.dataEnd) file->damaged(page, m_dataContext);
      if (type == ColumnType::ExtDateTime) {
        if (size < kExtDateSize) file->damaged(page, m_dataContext);
        decodeExtDate(row.row + at, page, v);
        continue;
      }
      decodeFixed(c, row.row + at, size, v);
      continue;
    }
    if (c.varIndex >= row.varCount) {
      v.kind = Value::Kind::Null;
      v.bytes.clear();
      continue;
    }
    const std::uint32_t s = row.varOffset(c.varIndex);
    const std::uint32_t e = row.varOffset(c.varIndex + 1u);
    if (s < row.fixedStart || s > e || e > row.dataEnd) file->damaged(page, m_dataContext);
    const std::uint8_t* value = row.row + s;
    if (c.calculated) {
      decodeCalculated(c, value, e - s, page, v, m_longValueBytes[k]);
      continue;
    }
    switch (type) {
      case ColumnType::Memo:
      case ColumnType::Ole:
        decodeLongValue(c, value, e - s, page, v, m_longValueBytes[k]);
        break;
      case ColumnType::Text:
      case ColumnType::Binary:
        decodeFixed(c, value, e - s, v);
        break;
      default:
        if (e - s < fixedSize(c)) file->damaged(page, m_dataContext);
        decodeFixed(c, value, fixedSize(c), v);
    }
  }
}

void CursorState::decodeFixed(const ColumnLayout& c, const std::uint8_t* p, std::uint32_t size, Value& v) {
  switch (static_cast<ColumnType>(c.type)) {
    case ColumnType::Byte:
      v.kind = Value::Kind::Integer;
      v.integer = p[0];
      break;
    case ColumnType::Integer:
      v.kind = Value::Kind::Integer;
      v.integer = static_cast<std::int16_t>(u16(p));
      break;
    case ColumnType::Long:
      v.kind = Value::Kind::Integer;
      v.integer = static_cast<std::int32_t>(u32(p));
      break;
    case ColumnType::BigInt:
      v.kind = Value::Kind::Integer;
      v.integer = static_cast<std::int64_t>(u64(p));
      break;
    case ColumnType::Currency:
      v.kind = Value::Kind::Currency;
      v.integer = static_cast<std::int64_t>(u64(p));
      break;
    case ColumnType::Single:
      v.kind = Value::Kind::Single;
      std::memcpy(&v.single, p, 4);
      break;
    case ColumnType::Double:
      v.kind = Value::Kind::Double;
      std::memcpy(&v.real, p, 8);
      break;
    case ColumnType::DateTime:
      v.kind = Value::Kind::DateTime;
      v.integer = 0;
      std::memcpy(&v.real, p, 8);
      break;
    case ColumnType::Guid:
      v.kind = Value::Kind::Guid;
      v.bytes.assign(reinterpret_cast<const char*>(p), 16);
      break;
    case ColumnType::Numeric: {
      // Sign byte, then four 32-bit little-endian words, most significant first.
      v.kind = Value::Kind::Numeric;
      v.numeric.negative = (p[0] & 0x80) != 0;
      unsigned __int128 m = 0;
      for (int w = 0; w < 4; ++w) m = (m << 32) | u32(p + 1 + 4 * w);
      v.numeric.mantissa = m;
      v.numeric.scale = c.scale;
      break;
    }
    case ColumnType::Text:
      v.kind = Value::Kind::Text;
      file->decodeText(p, size, v.bytes);
      break;
    case ColumnType::Binary:
      v.kind = Value::Kind::Binary;
      v.bytes.assign(reinterpret_cast<const char*>(p), size);
      break;
    default:
      v.kind = Value::Kind::Unsupported;
  }
}

// A calculated column's result: 16 bytes of header, the result's length, the result as a column
// of its type holds it, 3 bytes of padding. A Long Text result is a long value like any memo,
// and it is the long value that holds the wrapped result.
void CursorState::decodeCalculated(const ColumnLayout& c, const std::uint8_t* p, std::uint32_t size, std::uint32_t page,
                                   Value& v, std::uint64_t& bytesSoFar) {
  const auto type = static_cast<ColumnType>(c.type);
  const Message* context = &m_dataContext;
  if (type == ColumnType::Memo) {
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    longValueData(p, size, page, bytesSoFar, data, length);
    p = data;
    size = length;
    context = &m_longValueContext;
  }
  if (size < kCalculatedHeader + 4) file->damaged(page, *context);
  const std::uint32_t length = u32(p + kCalculatedHeader);
  if (length > size - kCalculatedHeader - 4) file->damaged(page, *context);
  const std::uint8_t* value = p + kCalculatedHeader + 4;
  if (length == 0) {
    v.kind = Value::Kind::Null;
    v.bytes.clear();
    return;
  }
  switch (type) {
    case ColumnType::Memo:
      v.kind = Value::Kind::Text;
      file->decodeText(value, length, v.bytes);
      return;
    case ColumnType::Text:
    case ColumnType::Binary:
      decodeFixed(c, value, length, v);
      return;
    case ColumnType::Boolean:
      // One byte, as Access's True (-1) and False (0).
      if (length != 1) file->damaged(page, *context);
      v.kind = Value::Kind::Boolean;
      v.boolean = value[0] != 0;
      return;
    case ColumnType::Numeric: {
      // Not the 17 bytes of a Decimal column: two reserved bytes, the scale, the sign, then
      // the high 32 and the low 64 bits of the 96-bit mantissa.
      if (length != kCalculatedDecimalSize || value[2] > kMaxDecimalScale) file->damaged(page, *context);
      v.kind = Value::Kind::Numeric;
      v.numeric.scale = value[2];
      v.numeric.negative = (value[3] & 0x80) != 0;
      v.numeric.mantissa = (static_cast<unsigned __int128>(u32(value + 4)) << 64) | u64(value + 8);
      return;
    }
    case ColumnType::ExtDateTime:
      if (length != kExtDateSize) file->damaged(page, *context);
      decodeExtDate(value, page, v);
      return;
    default:
      if (fixedSize(c) == 0 || length != fixedSize(c)) file->damaged(page, *context);
      decodeFixed(c, value, length, v);
  }
}

void CursorState::decodeExtDate(const std::uint8_t* p, std::uint32_t page, Value& v) {
  std::uint64_t ticks = 0;
  if (!parseExtDate(p, ticks)) file->damaged(page, m_dataContext);
  const auto days = static_cast<std::int64_t>(ticks / kTicksPerDay) - kDaysTo1899;
  const double time = static_cast<double>(ticks % kTicksPerDay) / static_cast<double>(kTicksPerDay);
  v.kind = Value::Kind::DateTime;
  v.integer = static_cast<std::int64_t>(ticks);
  // Access day numbers before 1899-12-30 count the time of day away from zero.
  v.real = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

}  // namespace dravelo::access::detail

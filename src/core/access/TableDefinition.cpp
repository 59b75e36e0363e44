// The table-definition parser: a definition's pages to a Table (its columns, and where their
// values lie in a stored row), and the column types the reader can decode.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "access/AccessMessages.h"
#include "access/FileState.h"
#include "access/TableDefinition.h"
#include "access/TextDecoding.h"
#include "common/Utf8.h"

namespace dravelo::access {

namespace detail {

// Sets the type a column is read as, and whether the reader can decode it.
void setColumnType(ColumnInfo& info, std::uint8_t typeCode) {
  info.typeCode = typeCode;
  switch (static_cast<ColumnType>(typeCode)) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::Binary:
    case ColumnType::Text:
    case ColumnType::Guid:
    case ColumnType::Numeric:
    case ColumnType::BigInt:
      info.supported = true;
      break;
    case ColumnType::ExtDateTime:
      // 42 bytes of text: days and 100 ns ticks, both in 19 digits.
      info.supported = info.calculated || (!info.variableLength && info.length == 42);
      break;
    case ColumnType::Ole:
    case ColumnType::Memo:
      // Long values have no fixed-length form; such a definition is not guessed at.
      info.supported = info.variableLength;
      break;
    default:
      info.supported = false;
  }
  // A calculated result is always stored with the variable-length values, and never as OLE.
  if (info.calculated && (!info.variableLength || static_cast<ColumnType>(typeCode) == ColumnType::Ole)) {
    info.supported = false;
  }
}

namespace {

// A definition's bytes: its first page and the pages it continues on, whose 8-byte headers are
// skipped.
std::vector<std::uint8_t> readDefinition(const FileState& file, std::uint32_t page, const Message& context) {
  std::vector<std::uint8_t> def(file.pageSize);
  file.readPage(page, def.data(), context);
  if (def[0] != kTableDefinitionPage) file.damaged(page, context);
  std::vector<std::uint8_t> more(file.pageSize);
  std::unordered_set<std::uint32_t> seen{page};
  std::uint32_t next = u32(&def[4]);
  while (next != 0) {
    if (!seen.insert(next).second) file.damaged(next, context);
    file.readPage(next, more.data(), context);
    if (more[0] != kTableDefinitionPage) file.damaged(next, context);
    def.insert(def.end(), more.begin() + 8, more.end());
    next = u32(&more[4]);
  }
  return def;
}

// Reports the definition as damaged where a stretch of it would run past its end.
struct DefinitionBounds {
  const FileState& file;
  std::size_t size;
  std::uint32_t page;
  const Message& context;
  void need(std::uint64_t offset, std::uint64_t length) const {
    if (offset + length > size) file.damaged(page, context);
  }
};

// One column's entry, as the file's format lays it out.
void readColumnEntry(const FileState& file, const std::uint8_t* e, ColumnInfo& info, ColumnLayout& layout) {
  std::uint8_t flags;
  bool compressed = false;
  bool calculated = false;
  info.typeCode = e[0];
  if (file.jet4) {
    layout.number = u16(e + 5);
    layout.varIndex = u16(e + 7);
    info.precision = e[11];
    info.scale = e[12];
    flags = e[15];
    compressed = (e[16] & 0x01) != 0;
    calculated = file.version != JetVersion::Jet4 && (e[16] & 0xC0) != 0;
    layout.fixedOffset = u16(e + 21);
    layout.length = u16(e + 23);
  } else {
    layout.number = u16(e + 1);
    layout.varIndex = u16(e + 3);
    info.precision = e[9];
    info.scale = e[10];
    flags = e[13];
    layout.fixedOffset = u16(e + 14);
    layout.length = u16(e + 16);
  }
  const auto type = static_cast<ColumnType>(info.typeCode);
  if (type != ColumnType::Numeric) info.precision = info.scale = 0;
  info.number = layout.number;
  info.length = layout.length;
  info.variableLength = (flags & 0x01) == 0;
  info.autoNumber = (flags & 0x44) != 0;
  info.compressedUnicode = compressed && (type == ColumnType::Text || type == ColumnType::Memo);
  info.calculated = calculated;
  // A Long Text result is declared as a text of no length.
  const bool longText = calculated && type == ColumnType::Text && layout.length == 0;
  setColumnType(info, longText ? static_cast<std::uint8_t>(ColumnType::Memo) : info.typeCode);
  layout.calculated = info.calculated;
  layout.type = info.typeCode;
  layout.fixed = !info.variableLength;
  layout.supported = info.supported;
  layout.scale = info.scale;
}

// What a row of n columns holds: rows keep the column count they were stored with.
void planRowEnds(const std::vector<ColumnLayout>& layout, std::vector<std::uint16_t>& fixedEndByCount,
                 std::vector<bool>& hasVarByCount) {
  std::uint32_t highest = 0;
  for (const ColumnLayout& c : layout) highest = std::max<std::uint32_t>(highest, c.number + 1u);
  fixedEndByCount.assign(highest + 1, 0);
  hasVarByCount.assign(highest + 1, false);
  for (const ColumnLayout& c : layout) {
    const std::uint32_t size = c.fixed ? (fixedSize(c) != 0 ? fixedSize(c) : c.length) : 0;
    const auto end = static_cast<std::uint16_t>(std::min<std::uint32_t>(c.fixedOffset + size, 0xFFFF));
    const std::uint32_t n = c.number + 1u;
    if (c.fixed) {
      fixedEndByCount[n] = std::max(fixedEndByCount[n], end);
    } else {
      hasVarByCount[n] = true;
    }
  }
  for (std::uint32_t n = 1; n <= highest; ++n) {
    fixedEndByCount[n] = std::max(fixedEndByCount[n], fixedEndByCount[n - 1]);
    hasVarByCount[n] = hasVarByCount[n] || hasVarByCount[n - 1];
  }
}

// The columns' names, which follow their entries from `at` on.
void readColumnNames(const FileState& file, const std::vector<std::uint8_t>& def, const DefinitionBounds& bounds,
                     std::uint64_t at, std::vector<ColumnInfo>& columns) {
  for (ColumnInfo& column : columns) {
    std::uint32_t length;
    if (file.jet4) {
      bounds.need(at, 2);
      length = u16(&def[at]);
      at += 2;
    } else {
      bounds.need(at, 1);
      length = def[at];
      at += 1;
    }
    bounds.need(at, length);
    if (file.jet4) {
      // Names are plain UTF-16LE, never in the compressed form.
      decodeUtf16(&def[at], length, column.name);
    } else {
      file.decodeText(&def[at], length, column.name);
    }
    at += length;
  }
}

}  // namespace

std::shared_ptr<Table> FileState::readTable(std::uint32_t page, const std::string& tableName) const {
  const Message context = message(texts::kTableDefinition, {plainText(tableName)});
  const std::vector<std::uint8_t> def = readDefinition(*this, page, context);
  const DefinitionBounds bounds{*this, def.size(), page, context};

  auto table = std::make_shared<Table>();
  table->m_name = tableName;
  table->m_definitionPage = page;
  table->m_owner = this;

  std::uint64_t columnsAt;
  std::uint32_t columnCount;
  std::uint32_t entrySize;
  if (jet4) {
    bounds.need(0, 63);
    table->m_rowCount = u32(&def[16]);
    table->m_varColumnCount = u16(&def[43]);
    columnCount = u16(&def[45]);
    const std::uint32_t realIndexes = u32(&def[51]);
    table->m_usageMap = u32(&def[55]);
    columnsAt = 63 + static_cast<std::uint64_t>(realIndexes) * 12;
    entrySize = 25;
  } else {
    bounds.need(0, 43);
    table->m_rowCount = u32(&def[12]);
    table->m_varColumnCount = u16(&def[23]);
    columnCount = u16(&def[25]);
    const std::uint32_t realIndexes = u32(&def[31]);
    table->m_usageMap = u32(&def[35]);
    columnsAt = 43 + static_cast<std::uint64_t>(realIndexes) * 8;
    entrySize = 18;
  }
  bounds.need(columnsAt, static_cast<std::uint64_t>(columnCount) * entrySize);

  table->m_columns.resize(columnCount);
  table->m_layout.resize(columnCount);
  for (std::uint32_t i = 0; i < columnCount; ++i)
    readColumnEntry(*this, &def[columnsAt + static_cast<std::uint64_t>(i) * entrySize], table->m_columns[i],
                    table->m_layout[i]);
  planRowEnds(table->m_layout, table->m_fixedEndByCount, table->m_hasVarByCount);
  readColumnNames(*this, def, bounds, columnsAt + static_cast<std::uint64_t>(columnCount) * entrySize,
                  table->m_columns);
  return table;
}

}  // namespace detail

int Table::findColumn(std::string_view name) const {
  for (std::size_t i = 0; i < m_columns.size(); ++i) {
    if (utf8::equalsIgnoreCase(m_columns[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace dravelo::access

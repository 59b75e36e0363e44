// The catalog: MSysObjects read into the lists of tables and linked tables, table definitions
// looked up by name and read once each, and the result types of calculated columns.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "access/AccessMessages.h"
#include "access/Catalog.h"
#include "access/FileState.h"
#include "access/TableDefinition.h"
#include "common/Utf8.h"

namespace dravelo::access {

namespace {

// Equal keys exactly when utf8::equalsIgnoreCase finds the names equal. UTF-8 rather than
// code points: short names then stay within the string itself.
std::string foldedName(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) utf8::append(key, utf8::foldCase(utf8::decodeNext(name, i)));
  return key;
}

// Follows the continuation pages of the definition on `page`, claiming each for it. A page
// claimed by another definition is damage. Damage within the chain itself is left to
// FileState::readTable, which reads the chain after this and reports it.
void claimContinuation(const detail::FileState& file, std::uint32_t page, const std::string& tableName,
                       std::unordered_map<std::uint32_t, std::uint32_t>& continuedFrom) {
  const Message context = message(texts::kTableDefinition, {plainText(tableName)});
  std::vector<std::uint8_t> buffer(file.pageSize);
  file.readPage(page, buffer.data(), context);
  for (std::uint32_t next = detail::u32(&buffer[4]); buffer[0] == detail::kTableDefinitionPage && next != 0;
       next = detail::u32(&buffer[4])) {
    const auto [owner, fresh] = continuedFrom.try_emplace(next, page);
    if (!fresh) {
      if (owner->second != page) file.damaged(next, context);
      return;  // a loop
    }
    file.readPage(next, buffer.data(), context);
  }
}

}  // namespace

void Database::Definitions::readCatalog(Database& db) {
  const std::shared_ptr<detail::FileState>& file = db.m_file;
  // The catalog: MSysObjects, whose definition is always on page 2.
  auto catalog = file->readTable(detail::kCatalogPage, "MSysObjects");
  const int idColumn = catalog->findColumn("Id");
  const int nameColumn = catalog->findColumn("Name");
  const int typeColumn = catalog->findColumn("Type");
  const int flagsColumn = catalog->findColumn("Flags");
  if (idColumn < 0 || nameColumn < 0 || typeColumn < 0 || flagsColumn < 0) {
    file->damaged(detail::kCatalogPage, message(texts::kTableDefinition, {plainText("MSysObjects")}));
  }
  // Links keep their target in Database (a linked Access table) or connect (ODBC).
  std::vector<int> catalogColumns = {idColumn, nameColumn, typeColumn, flagsColumn};
  for (const char* column : {"Database", "Connect"}) {
    const int index = catalog->findColumn(column);
    const bool text =
        index >= 0 && catalog->columns()[static_cast<std::size_t>(index)].supported &&
        (catalog->columns()[static_cast<std::size_t>(index)].typeCode == static_cast<std::uint8_t>(ColumnType::Memo) ||
         catalog->columns()[static_cast<std::size_t>(index)].typeCode == static_cast<std::uint8_t>(ColumnType::Text));
    catalogColumns.push_back(text ? index : -1);
  }
  const bool hasDatabase = catalogColumns[4] >= 0, hasConnect = catalogColumns[5] >= 0;
  catalogColumns.erase(std::remove(catalogColumns.begin(), catalogColumns.end(), -1), catalogColumns.end());
  RowCursor rows = db.scan(catalog, catalogColumns);
  Definitions& definitions = *db.m_definitions;
  definitions.catalog = catalog;
  const int properties = catalog->findColumn("LvProp");
  if (properties >= 0 && catalog->columns()[static_cast<std::size_t>(properties)].supported &&
      catalog->columns()[static_cast<std::size_t>(properties)].typeCode == static_cast<std::uint8_t>(ColumnType::Ole)) {
    definitions.propertiesColumn = properties;
  }
  std::unordered_map<std::uint32_t, std::size_t> readByPage;
  constexpr std::int64_t kLocalTable = 1;
  constexpr std::int64_t kLinkedOdbc = 4;
  constexpr std::int64_t kLinkedAccess = 6;
  constexpr std::uint32_t kSystemFlags = 0x80000002u;
  while (rows.next()) {
    const Value& id = rows.get(0);
    const Value& name = rows.get(1);
    const Value& type = rows.get(2);
    const Value& flags = rows.get(3);
    if (type.kind == Value::Kind::Integer && (type.integer == kLinkedAccess || type.integer == kLinkedOdbc) &&
        name.kind == Value::Kind::Text) {
      const bool odbc = type.integer == kLinkedOdbc;
      const bool usable = odbc ? hasConnect : hasDatabase;
      const Value* target = usable ? &rows.get(odbc ? (hasDatabase ? 5 : 4) : 4) : nullptr;
      const auto [at, fresh] = definitions.linkedByName.try_emplace(foldedName(name.bytes), db.m_linked.size());
      if (fresh) {
        db.m_linked.push_back({name.bytes, target && target->kind == Value::Kind::Text ? target->bytes : "", odbc});
      }
      continue;
    }
    if (type.kind != Value::Kind::Integer || type.integer != kLocalTable) continue;
    if (id.kind != Value::Kind::Integer || name.kind != Value::Kind::Text) continue;
    // The flags tell system tables from the user's, not the name: some .accdb files hold an
    // ordinary table named MSysAccessStorage.
    const bool system =
        flags.kind == Value::Kind::Integer && (static_cast<std::uint32_t>(flags.integer) & kSystemFlags) != 0;
    const TableInfo info{name.bytes, static_cast<std::uint32_t>(id.integer) & 0xFFFFFFu};
    if (!system) db.m_tables.push_back(info);
    definitions.entries.push_back(info);
    definitions.catalogRows.push_back(rows.place());
    const std::size_t entry = definitions.entries.size() - 1;
    definitions.firstByName.try_emplace(foldedName(name.bytes), entry);
    const auto [read, fresh] = readByPage.try_emplace(info.definitionPage, definitions.reads.size());
    if (fresh) definitions.reads.emplace_back().entry = entry;
    definitions.readOf.push_back(read->second);
  }
}

std::shared_ptr<const Table> Database::findTable(std::string_view name) const {
  const std::lock_guard<std::mutex> lock(m_definitions->reading);
  const auto found = m_definitions->firstByName.find(foldedName(name));
  if (found == m_definitions->firstByName.end()) return nullptr;
  const std::uint32_t page = m_definitions->entries[found->second].definitionPage;
  Definitions::Read& read = m_definitions->reads[m_definitions->readOf[found->second]];
  if (!read.done) {
    const std::string& tableName = m_definitions->entries[read.entry].name;
    try {
      claimContinuation(*m_file, page, tableName, m_definitions->continuedFrom);
      auto table = m_file->readTable(page, tableName);
      applyResultTypes(*table, read.entry);
      read.table = std::move(table);
    } catch (const AccessError& e) {
      read.error = messageOf(e);
    }
    read.done = true;
  }
  if (!read.table) throw AccessError(read.error);
  return read.table;
}

namespace {

// Column properties (MSysObjects.LvProp): "MR2", then blocks of a length and a kind. Kind 0x80
// names the properties; the others hold one object's (the table's, a column's) properties,
// each an entry of a length, a flag, a data type, a name number and a value. A calculated
// column's ResultType is the type of the value it stores, which the definition may not give.
// Returns the result types by folded column name; a malformed list gives what was read before.
std::unordered_map<std::string, std::uint8_t> resultTypes(std::string_view blob) {
  std::unordered_map<std::string, std::uint8_t> types;
  const auto* b = reinterpret_cast<const std::uint8_t*>(blob.data());
  const std::size_t size = blob.size();
  if (size < 4 || std::memcmp(b, "MR2", 4) != 0) return types;
  auto utf16 = [&](std::size_t at, std::size_t length) {
    std::string out;
    for (std::size_t k = 0; k + 1 < length; k += 2) utf8::append(out, detail::u16(b + at + k));
    return out;
  };
  std::vector<std::string> names;
  for (std::size_t at = 4; at + 6 <= size;) {
    const std::uint32_t length = detail::u32(b + at);
    const std::uint16_t kind = detail::u16(b + at + 4);
    if (length < 6 || length > size - at) break;
    const std::size_t end = at + length;
    if (kind == 0x80) {
      for (std::size_t k = at + 6; k + 2 <= end;) {
        const std::uint16_t n = detail::u16(b + k);
        if (n > end - k - 2) break;
        names.push_back(utf16(k + 2, n));
        k += 2 + n;
      }
    } else if (at + 12 <= end) {
      // After the kind: the length of the object's name part, then its name.
      const std::uint16_t n = detail::u16(b + at + 10);
      if (n <= end - at - 12) {
        const std::string object = utf16(at + 12, n);
        for (std::size_t k = at + 12 + n; k + 8 <= end;) {
          const std::uint16_t entry = detail::u16(b + k);
          if (entry < 8 || entry > end - k) break;
          const std::uint16_t nameIndex = detail::u16(b + k + 4);
          const std::uint16_t valueLength = detail::u16(b + k + 6);
          if (valueLength >= 1 && valueLength <= entry - 8 && nameIndex < names.size() &&
              utf8::equalsIgnoreCase(names[nameIndex], "ResultType")) {
            types[foldedName(object)] = b[k + 8];
          }
          k += entry;
        }
      }
    }
    at = end;
  }
  return types;
}

}  // namespace

// A calculated column is read as its ResultType property says, where the catalog gives one:
// Access stores the result as the expression gave it, a Yes/No in a column declared Integer.
void Database::applyResultTypes(Table& table, std::size_t entry) const {
  const Definitions& definitions = *m_definitions;
  if (definitions.propertiesColumn < 0) return;
  if (std::none_of(table.m_columns.begin(), table.m_columns.end(), [](const ColumnInfo& c) { return c.calculated; })) {
    return;
  }
  std::unordered_map<std::string, std::uint8_t> types;
  try {
    RowDecoder rowDecoder = decoder(definitions.catalog, {definitions.propertiesColumn});
    std::uint32_t page = 0;
    const std::string_view stored = rowDecoder.storedRowAt(definitions.catalogRows[entry], page);
    rowDecoder.decode(stored, page);
    const Value& blob = rowDecoder.get(0);
    if (blob.kind == Value::Kind::Binary) types = resultTypes(blob.bytes);
  } catch (const AccessError&) {
    return;  // damaged properties: the definition's types are read
  }
  for (std::size_t i = 0; i < table.m_columns.size(); ++i) {
    ColumnInfo& info = table.m_columns[i];
    if (!info.calculated) continue;
    const auto found = types.find(foldedName(info.name));
    if (found == types.end() || found->second == 0) continue;
    detail::setColumnType(info, found->second);
    table.m_layout[i].type = info.typeCode;
    table.m_layout[i].supported = info.supported;
  }
}

const LinkedTableInfo* Database::findLinkedTable(std::string_view name) const {
  const auto found = m_definitions->linkedByName.find(foldedName(name));
  return found == m_definitions->linkedByName.end() ? nullptr : &m_linked[found->second];
}

}  // namespace dravelo::access

/*
 * Connects to one source file, runs queries over it and lets callers walk the rows of each result.
 * The database object owns the state that queries run on and keeps plain pointers to its data
 * sets, so that closing or destroying it can close them first. A data set is given its query while
 * closed; opening it fetches a result, builds or keeps the fields, and loads the first row. Moving
 * sets one pointer to the current row's values, and the fields read through that pointer, so a
 * field object follows the data set from row to row.
 */
#include "source/SourceDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/FileInUse.h"
#include "platform/FileSystem.h"
#include "source/MeasurementIndex.h"
#include "source/NumberText.h"
#include "source/SourceMessages.h"
#include "source/SourceQueries.h"
#include "source/ValueForms.h"

namespace dravelo::source {

using access::Value;
using Kind = access::Value::Kind;

// ---------------------------------------------------------------------------
// SourceDatabase

SourceDatabase::SourceDatabase() = default;

// Data sets may outlive the connection. Each is closed while its pointer still stands, since
// close() may hand a buffer to the state, and is then unhooked so that its own destructor does not
// touch the list here.
SourceDatabase::~SourceDatabase() {
  for (SourceQuery* dataSet : m_dataSets) {
    dataSet->close();
    dataSet->m_connection = nullptr;
  }
}

bool SourceDatabase::isOpen() const { return m_state != nullptr; }

void SourceDatabase::open(const std::string& path) {
  if (isOpen()) {
    if (path == m_path) return;
    throw SourceError(texts::kOtherDatabaseOpen);
  }
  // The path is recorded before connecting, so sourcePath() names the file even after a failed
  // attempt. The state is adopted only once connect() has returned, which keeps isOpen() false
  // when it throws.
  m_path = path;
  auto state = std::make_unique<detail::SourceState>(m_path);
  state->connect();
  m_state = std::move(state);
}

void SourceDatabase::close() {
  // Data sets go first: a measurement result gives its value buffer to the state as it closes, so
  // the state must still exist.
  for (SourceQuery* dataSet : m_dataSets) dataSet->close();
  m_state.reset();
}

const std::vector<IdValue>& SourceDatabase::planMeasurements(std::vector<IdValue> applianceIds,
                                                             std::uint64_t batchBytes) {
  // Without a connection the list is held just so that the returned reference has something to
  // refer to; open() does not pass it on to the new state.
  if (!m_state) {
    m_planWithoutState = std::move(applianceIds);
    return m_planWithoutState;
  }
  m_planWithoutState.clear();
  m_state->measurementPlan = std::move(applianceIds);
  m_state->measurementBatchBytes = batchBytes;
  // The plan and the batch size must both be in place before the restart. The returned reference
  // points into the state and ends with it at close().
  m_state->restartPlan();
  return m_state->measurementPlan;
}

std::uint64_t SourceDatabase::measurementBatchesRead() const {
  return m_state && m_state->builtIndex() ? m_state->builtIndex()->batchesRead : 0;
}

bool SourceDatabase::isSourceFile(const std::string& path) const {
  FileStatus target;
  int error = 0;
  if (path.empty() || !pathStatus(path, target, error)) return false;
  // The open file is compared first, because its path may by now name another file. If its status
  // cannot be read, the comparison by path below still decides.
  if (m_state && m_state->db) {
    try {
      if (m_state->db->status().sameFileAs(target)) return true;
    } catch (const access::AccessError&) {
    }
  }
  FileStatus named;
  return !m_path.empty() && pathStatus(m_path, named, error) && named.sameFileAs(target);
}

std::string SourceDatabase::lockFileHeldElsewhere() const {
  const std::size_t dot = m_path.find_last_of('.');
  const std::size_t separator = m_path.find_last_of(pathSeparators());
  // A dot before the last separator belongs to a folder: "data.v2/base" has no extension, and so
  // no lock file name can be formed.
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return {};
  std::string extension = m_path.substr(dot);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The extension was lowered in a copy, so the rest of the name keeps its case: "db/Klienti.MDB"
  // gives "db/Klienti.ldb".
  const char* lockEnd = extension == ".mdb" ? ".ldb" : extension == ".accdb" ? ".laccdb" : nullptr;
  if (!lockEnd) return {};
  const std::string lock = m_path.substr(0, dot) + lockEnd;
  int error = 0;
  return pathKind(lock, error) == FileKind::Regular && inUseElsewhere(lock) ? lock : std::string();
}

// ---------------------------------------------------------------------------
// SourceSnapshot

SourceSnapshot::SourceSnapshot(SourceDatabase* connection) {
  // With nothing open the pointer stays null, which makes check() and the destructor do nothing.
  if (!connection || !connection->isOpen()) return;
  connection->m_state->hold();
  m_connection = connection;
}

SourceSnapshot::~SourceSnapshot() {
  // The state is asked for again here because close() may have dropped it during the hold. The
  // database object itself must outlive the snapshot, which keeps just a pointer to it.
  if (m_connection && m_connection->m_state) m_connection->m_state->release();
}

void SourceSnapshot::check() const {
  if (m_connection && m_connection->m_state) m_connection->m_state->checkHeld();
}

// ---------------------------------------------------------------------------
// SourceQuery

struct SourceQuery::Result {
  detail::ResultTable table;
  std::vector<Value> decodedRow;   // the current row of a packed result
  // Points into table.decoded or decodedRow, or at a static placeholder for a row of no columns,
  // so it is good only until the next move or close.
  const Value* current = nullptr;  // the current row's values; nullptr at the end
};

// Finding columns by name; kept from one result to the next while the columns stay the same.
struct SourceQuery::Lookup {
  std::shared_ptr<const detail::ResultColumns> columns;

  // The names asked for most recently, slotted by the address of their text: the export asks
  // for the same names row after row. A hit is confirmed on the text itself, so a buffer that
  // now holds another name is never mistaken for the old one. A name may take any of a few
  // neighbouring slots, so that two names whose addresses share a slot do not push each other
  // out row after row.
  struct NameHit {
    // Null marks a free slot. The address is compared and hashed but not read through, so it may
    // outlive the caller's buffer.
    const char* address = nullptr;
    std::string text;
    int column = -1;
  };
  static constexpr std::size_t kHitSlots = 256;
  static constexpr std::size_t kProbes = 4;
  NameHit hits[kHitSlots];

  int find(std::string_view name) {
    const auto address = reinterpret_cast<std::uintptr_t>(name.data());
    // The top 8 bits of the product give 0 to 255, which matches kHitSlots; changing the slot
    // count means changing this shift too.
    const std::size_t home = static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> 56);
    NameHit* free = nullptr;
    for (std::size_t i = 0; i < kProbes; ++i) {
      // The probe wraps round the end of the array: a home of 254 tries slots 254, 255, 0 and 1.
      NameHit& hit = hits[(home + i) % kHitSlots];
      if (hit.address == name.data() && hit.text == name) return hit.column;
      if (!free && !hit.address) free = &hit;
    }
    const int column = columns->find(name);
    // A missing name is not remembered, so asking for it again goes to the full lookup again.
    if (column < 0) return -1;
    // When the probed slots are all taken, the one at home is overwritten.
    NameHit& hit = free ? *free : hits[home];
    hit.address = name.data();
    hit.text.assign(name);
    hit.column = column;
    return column;
  }
};

SourceQuery::SourceQuery(std::string componentName, SourceDatabase& connection)
    : m_name(std::move(componentName)), m_connection(&connection) {
  // The connection stores this object's address, which is why a data set can be neither copied nor
  // moved.
  connection.m_dataSets.push_back(this);
}

SourceQuery::~SourceQuery() {
  // Null once the connection has been destroyed; there is then no list to leave.
  if (m_connection) {
    auto& list = m_connection->m_dataSets;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void SourceQuery::setQuery(QueryKind query, const std::string& parameter) {
  if (m_active) throw SourceError(message(texts::kQueryOpen, {plainText(m_name)}));
  m_query = query;
  m_parameter = parameter;
  // The Id, the column choice and the streamed flag belong to one query and are reset with it, so
  // setColumns() and setStreamed() have to come after this call.
  m_id = IdValue();
  m_idGiven = false;
  m_columns.clear();
  m_streamed = false;
  m_querySet = true;
}

void SourceQuery::setQuery(QueryKind query, const IdValue& id) {
  // The text form is filled for whole numbers only. The Id is stored after the call, because the
  // other overload clears it.
  setQuery(query, id.isWhole() ? std::to_string(id.whole()) : std::string());
  m_id = id;
  m_idGiven = true;
}

void SourceQuery::setColumns(std::vector<std::string> names) {
  if (m_active) throw SourceError(message(texts::kQueryOpen, {plainText(m_name)}));
  m_columns = std::move(names);
}

void SourceQuery::open() {
  if (m_active) return;
  if (!m_querySet) throw SourceError(message(texts::kNoQuerySet, {plainText(m_name)}));
  if (!m_connection || !m_connection->isOpen())
    throw SourceError(message(texts::kDatabaseNotOpen, {plainText(m_name)}));
  auto result = std::make_unique<Result>();
  // The Id is checked before anything is read.
  const bool byId = m_query == QueryKind::Appliances || m_query == QueryKind::ActiveAppliances ||
                    m_query == QueryKind::CustomerRow || m_query == QueryKind::Measurements;
  // An Id given as a value is used as it is. A text parameter is parsed only for queries that need
  // an Id; the others run with a null one.
  const IdValue id = m_idGiven ? m_id : byId ? IdValue(detail::parseIdParameter(m_parameter)) : IdValue();
  result->table = detail::runQuery(*m_connection->m_state, m_query, id, m_columns, m_streamed);
  // The same shared columns object means the same columns, so fields and remembered names are
  // kept, and references from field() survive a reopening. With other columns m_fields is replaced
  // and such references end.
  if (!m_lookup || m_lookup->columns != result->table.columns) {
    const detail::ResultColumns& columns = *result->table.columns;
    std::vector<SourceField> fields;
    for (std::size_t i = 0; i < columns.names.size(); ++i)
      fields.push_back(SourceField(this, static_cast<int>(i), columns.names[i], columns.types[i]));
    auto lookup = std::make_unique<Lookup>();
    lookup->columns = result->table.columns;
    m_lookup = std::move(lookup);
    m_fields = std::move(fields);
  }
  m_result = std::move(result);
  m_active = true;
  m_row = 0;
  // A streamed first row is read from the file here and may fail; closing again keeps the promise
  // that a failed open leaves the data set closed.
  try {
    loadCurrent();
  } catch (...) {
    close();
    throw;
  }
}

void SourceQuery::close() {
  // The fields and the lookup stay for the next result of the same columns; closed, they
  // read as null and are not found.
  m_active = false;
  // The value buffer of a decoded measurement result is passed to the state instead of being
  // freed, and this must come before the result is reset. On a data set already closed m_result is
  // null and nothing happens.
  if (m_result && m_result->table.isDecoded && m_query == QueryKind::Measurements && m_connection &&
      m_connection->m_state)
    m_connection->m_state->spareMeasurementValues = std::move(m_result->table.decoded);
  m_result.reset();
  m_row = 0;
}

void SourceQuery::checkActive() const {
  if (!m_active) throw SourceError(message(texts::kQueryNotOpen, {plainText(m_name)}));
}

void SourceQuery::loadCurrent() {
  Result& r = *m_result;
  const auto row = static_cast<std::size_t>(m_row);
  if (row >= r.table.rowCount()) {
    r.current = nullptr;
  } else if (r.table.isDecoded) {
    // Decoded values lie row after row: with 3 columns, row 2 starts at index 6. open() must
    // therefore have settled m_fields before the first load.
    r.current = r.table.decoded.data() + row * m_fields.size();
  } else if (r.table.streamed) {
    r.current = nullptr;  // until the row is in: a failed read leaves no row
    try {
      r.table.readRow(row, r.decodedRow);
    } catch (const access::AccessError& e) {
      // A file written while it is read can look damaged: the change is the reason to report.
      m_connection->m_state->checkHeld();
      throw SourceError(messageOf(e));
    }
    r.current = r.decodedRow.data();
  } else {
    r.table.readRow(row, r.decodedRow);
    r.current = r.decodedRow.data();
  }
  // A row of no columns is a row all the same: `current` is null only past the last one.
  static const Value kNoColumns{};
  // data() of an empty vector may be nullptr, which atEnd() would take for the end of the result.
  if (row < r.table.rowCount() && !r.current) r.current = &kNoColumns;
}

int SourceQuery::rowCount() const {
  checkActive();
  return static_cast<int>(m_result->table.rowCount());
}

bool SourceQuery::atEnd() const {
  // Every move sets `current`, nullptr past the last row: no division per call, and every
  // column read asks.
  return !m_active || !m_result->current;
}

void SourceQuery::first() {
  checkActive();
  m_row = 0;
  loadCurrent();
}

void SourceQuery::next() {
  checkActive();
  // Stopping here keeps m_row from passing rowCount().
  if (atEnd()) return;
  // The position moves before the row is loaded. If a streamed read then throws, rowIndex() names
  // the row that failed, atEnd() is true and further calls do nothing until first().
  ++m_row;
  loadCurrent();
}

int SourceQuery::rowIndex() const {
  checkActive();
  return m_row;
}

bool SourceQuery::hasField(std::string_view name) const { return m_active && m_lookup->find(name) >= 0; }

// A closed data set takes the same way out as a missing column, with the same message.
const SourceField& SourceQuery::field(std::string_view name) const {
  const int column = m_active ? m_lookup->find(name) : -1;
  // The component's name means nothing to the user: the column and where it should be.
  if (column < 0) throw SourceError(detail::missingColumnMessage(std::string(name), detail::queryPlace(m_query)));
  return m_fields[static_cast<std::size_t>(column)];
}

int SourceQuery::fieldCount() const { return m_active ? static_cast<int>(m_fields.size()) : 0; }

// The table's own accessors do not check their indexes, so both are checked here before being cast
// to unsigned.
void SourceQuery::checkCell(int row, int column) const {
  checkActive();
  if (column < 0 || column >= fieldCount())
    throw SourceError(message(texts::kNoSuchColumn, {plainText(m_name), plainText(std::to_string(column))}));
  if (row < 0 || static_cast<std::size_t>(row) >= m_result->table.rowCount())
    throw SourceError(message(texts::kNoSuchRow, {plainText(m_name), plainText(std::to_string(row))}));
}

const std::string& SourceQuery::fieldNameAt(int column) const { return fieldAt(column).name(); }

FieldType SourceQuery::fieldTypeAt(int column) const { return fieldAt(column).type(); }

const SourceField& SourceQuery::fieldAt(int column) const {
  checkActive();
  if (column < 0 || column >= fieldCount())
    throw SourceError(message(texts::kNoSuchColumn, {plainText(m_name), plainText(std::to_string(column))}));
  return m_fields[static_cast<std::size_t>(column)];
}

// On a streamed result this may read another row from the file. The current row is not disturbed,
// because its values were already moved into decodedRow.
bool SourceQuery::isNullAt(int row, int column) const {
  checkCell(row, column);
  try {
    return m_result->table.isNull(static_cast<std::size_t>(row), static_cast<std::size_t>(column));
  } catch (const access::AccessError& e) {
    m_connection->m_state->checkHeld();
    throw SourceError(messageOf(e));
  }
}

std::string SourceQuery::textAt(int row, int column) const {
  checkCell(row, column);
  try {
    return detail::textForm(m_result->table.get(static_cast<std::size_t>(row), static_cast<std::size_t>(column)));
  } catch (const access::AccessError& e) {
    // Asked before the read error is reported: if the held file has changed, checkHeld() throws
    // and that becomes the error the caller sees.
    m_connection->m_state->checkHeld();
    throw SourceError(messageOf(e));
  }
}

// ---------------------------------------------------------------------------
// SourceField

namespace {

std::int32_t roundToInt32(long double value, const std::string& field, QueryKind query) {
  // Ties to even, as the engine rounds a number to an integer.
  const long double rounded = std::nearbyint(value);
  // The range is tested after rounding: 2147483647.4 still fits, while 2147483647.5 rounds up and
  // is refused. Written as a negation, the test also refuses NaN, for which both comparisons are
  // false, so the cast below stays defined.
  if (!(rounded >= -2147483648.0L && rounded <= 2147483647.0L)) {
    throw SourceError(message(texts::kTooLargeForInteger, {plainText(field), detail::queryPlace(query)}));
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

Message SourceField::wrongTypeMessage(const MessageText& text) const {
  return message(text, {plainText(m_name), detail::queryPlace(m_owner->m_query)});
}

// atEnd() has to be asked first: it is true for a closed data set, which has no result, and past
// the last row, where `current` is null.
bool SourceField::isNull() const { return m_owner->atEnd() || m_owner->m_result->current[m_column].kind == Kind::Null; }

std::string SourceField::asText() const {
  if (isNull()) return {};
  return detail::textForm(m_owner->m_result->current[m_column]);
}

std::string_view SourceField::asText(std::string& scratch) const {
  if (isNull()) return {};
  const Value& v = m_owner->m_result->current[m_column];
  // Stored text is returned as a view and `scratch` is left untouched, so a caller must use the
  // returned view rather than expect the text in `scratch`.
  if (v.kind == Kind::Text) return v.bytes;
  scratch = detail::textForm(v);
  return scratch;
}

FieldValue SourceField::value(std::string& scratch) const {
  if (isNull()) return {};
  return detail::fieldValueOf(m_owner->m_result->current[m_column], scratch);
}

bool isNumericField(FieldType type) {
  switch (type) {
    case FieldType::Byte:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Decimal:
      return true;
    default:
      return false;
  }
}

std::int32_t SourceField::asInt() const {
  // The type is checked before the value, so a column of the wrong type is reported even when the
  // row is null or there is no row.
  if (!isNumericField(m_type)) throw SourceError(wrongTypeMessage(texts::kNotReadableAsInteger));
  if (isNull()) return 0;
  const Value& v = m_owner->m_result->current[m_column];
  switch (v.kind) {
    case Kind::Boolean:
      return v.boolean ? -1 : 0;
    case Kind::Integer:
      return roundToInt32(static_cast<long double>(v.integer), m_name, m_owner->m_query);
    case Kind::Currency:
      // Currency is held as a whole number of ten-thousandths: 125000 stands for 12.5, which
      // rounds to 12.
      return roundToInt32(static_cast<long double>(v.integer) / 10000.0L, m_name, m_owner->m_query);
    case Kind::Single:
      return roundToInt32(v.single, m_name, m_owner->m_query);
    case Kind::Double:
      return roundToInt32(v.real, m_name, m_owner->m_query);
    case Kind::Numeric: {
      // The mantissa carries no sign and `scale` counts its decimal places: 12345 with scale 2
      // becomes 123.45 and rounds to 123, negated first when the negative flag is set.
      long double m = static_cast<long double>(v.numeric.mantissa);
      for (int i = 0; i < v.numeric.scale; ++i) m /= 10;
      return roundToInt32(v.numeric.negative ? -m : m, m_name, m_owner->m_query);
    }
    default:
      throw SourceError(wrongTypeMessage(texts::kNotReadableAsInteger));
  }
}

IdValue SourceField::asId() const {
  // Binary and unsupported columns are turned away, since rows cannot be asked for by such a
  // value.
  const bool usable = isNumericField(m_type) || m_type == FieldType::Boolean || m_type == FieldType::DateTime ||
                      m_type == FieldType::Text || m_type == FieldType::Memo || m_type == FieldType::Guid;
  if (!usable) throw SourceError(wrongTypeMessage(texts::kNotReadableAsNumberOrText));
  if (isNull()) return {};
  return detail::idOf(m_owner->m_result->current[m_column]);
}

bool SourceField::asBool() const {
  if (m_type != FieldType::Boolean) throw SourceError(wrongTypeMessage(texts::kNotReadableAsBoolean));
  // Null and a stored No both give false; isNull() tells them apart.
  if (isNull()) return false;
  return m_owner->m_result->current[m_column].boolean;
}

double SourceField::asDayNumber() const {
  if (m_type != FieldType::DateTime) throw SourceError(wrongTypeMessage(texts::kNotReadableAsDate));
  // Day 0 is itself a date in Access, 30 December 1899, so a caller who must tell it from a
  // missing date has to ask isNull() first.
  if (isNull()) return 0;
  return m_owner->m_result->current[m_column].real;
}

}  // namespace dravelo::source

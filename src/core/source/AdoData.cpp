/*
 * Connects to an Access source file and serves query results row by row. A connection owns the
 * source state and lists the data sets bound to it, so that it can close them before the state
 * goes. Opening a data set runs its query on that state and keeps the whole result; moving points
 * `current` at one row's values, and the fields read through that pointer. The connection must be
 * open and a query set before a data set opens. Fields and name lookup outlast a result and are
 * reused while the same columns follow.
 */
#include "source/AdoData.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "source/MeasurementIndex.h"
#include "source/NumberText.h"
#include "source/SourceQueries.h"
#include "source/ValueForms.h"

namespace dravelo::source {

using access::Value;
using Kind = access::Value::Kind;

// ---------------------------------------------------------------------------
// TADOConnection

TADOConnection::TADOConnection() = default;

TADOConnection::~TADOConnection() {
  for (TADODataSet* dataSet : dataSets_) {
    dataSet->Close();
    // A data set may outlive its connection; with the pointer cleared, its destructor no longer
    // reaches for the list that goes away here.
    dataSet->connection_ = nullptr;
  }
}

bool TADOConnection::Connected() const { return state_ != nullptr; }

void TADOConnection::Open(const std::string& path) {
  if (Connected()) {
    if (path == path_) return;
    throw EDatabaseError("Operation is not allowed when the object is open.");
  }
  // Set before connecting, so SourcePath names the requested file even when the connect fails.
  path_ = path;
  auto state = std::make_unique<detail::SourceState>(path_);
  state->Connect();
  // The state is kept only after Connect returned; when it throws, `state_` stays null and
  // Connected stays false.
  state_ = std::move(state);
}

void TADOConnection::Close() {
  // Data sets go first because their results were read through the state that is dropped next.
  // They stay in the list and can open again after a new Open.
  for (TADODataSet* dataSet : dataSets_) dataSet->Close();
  state_.reset();
}

void TADOConnection::PlanMeasurements(std::vector<std::int64_t> applianceIds, std::uint64_t batchBytes) {
  if (!state_) return;
  state_->measurementPlan = std::move(applianceIds);
  state_->measurementBatchBytes = batchBytes;
  // Comes after both assignments, so that the restart finds the new order and batch size in place.
  state_->RestartPlan();
}

std::uint64_t TADOConnection::MeasurementBatchesRead() const {
  return state_ && state_->index ? state_->index->batchesRead : 0;
}

bool TADOConnection::IsSourceFile(const std::string& path) const {
  struct stat target {};
  if (path.empty() || ::stat(path.c_str(), &target) != 0) return false;
  const auto same = [&target](std::uint64_t device, std::uint64_t inode) {
    return static_cast<std::uint64_t>(target.st_dev) == device && static_cast<std::uint64_t>(target.st_ino) == inode;
  };
  // The open file and the file its path names can differ once the path has been replaced, so both
  // are compared. If the status of the open file can't be read, the comparison by name below still
  // decides.
  if (state_ && state_->db) {
    try {
      const access::Database::FileStatus open = state_->db->Status();
      if (same(open.device, open.inode)) return true;
    } catch (const access::AccessError&) {
    }
  }
  struct stat named {};
  return !path_.empty() && ::stat(path_.c_str(), &named) == 0 &&
         same(static_cast<std::uint64_t>(named.st_dev), static_cast<std::uint64_t>(named.st_ino));
}

// ---------------------------------------------------------------------------
// TSourceHold

TSourceHold::TSourceHold(TADOConnection* connection) {
  if (!connection || !connection->Connected()) return;
  connection->state_->Hold();
  // Stays null when there was nothing to hold, which turns Check and the destructor into no-ops.
  // The hold keeps a plain pointer, so the connection object must outlive it.
  connection_ = connection;
}

TSourceHold::~TSourceHold() {
  // The connection may have been closed during the hold; its state is then gone and there is
  // nothing left to release.
  if (connection_ && connection_->state_) connection_->state_->Release();
}

void TSourceHold::Check() const {
  if (connection_ && connection_->state_) connection_->state_->CheckHeld();
}

// ---------------------------------------------------------------------------
// TADODataSet

struct TADODataSet::Result {
  detail::ResultTable table;
  std::vector<Value> decodedRow;  // the current row of a packed result
  // Points into `table` or `decodedRow`, so it has to be set again whenever either changes.
  const Value* current = nullptr; // the current row's values; nullptr at Eof
};

// Finding columns by name; kept from one result to the next while the columns stay the same.
struct TADODataSet::Lookup {
  // Shared with the result it came from. Holding it keeps the address from being reused, which
  // lets Open recognise the same columns by comparing pointers.
  std::shared_ptr<const detail::ResultColumns> columns;

  // The names asked for most recently, slotted by the address of their text: the export asks
  // for the same names row after row. A hit is confirmed on the text itself, so a buffer that
  // now holds another name is never mistaken for the old one. A name may take any of a few
  // neighbouring slots, so that two names whose addresses share a slot do not push each other
  // out row after row.
  struct TNameHit {
    const char* address = nullptr;
    std::string text;
    int column = -1;
  };
  static constexpr std::size_t kHitSlots = 256;
  static constexpr std::size_t kProbes = 4;
  TNameHit hits[kHitSlots];

  int Find(std::string_view name) {
    const auto address = reinterpret_cast<std::uintptr_t>(name.data());
    // The multiplication spreads nearby addresses, and the top 8 of 64 bits give a slot from 0 to
    // 255. The shift is tied to kHitSlots being 256.
    const std::size_t home = static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> 56);
    TNameHit* free = nullptr;
    for (std::size_t i = 0; i < kProbes; ++i) {
      // Probing wraps at the end of the table: home 254 tries slots 254, 255, 0 and 1.
      TNameHit& hit = hits[(home + i) % kHitSlots];
      if (hit.address == name.data() && hit.text == name) return hit.column;
      if (!free && !hit.address) free = &hit;
    }
    const int column = columns->Find(name);
    // A name that isn't found takes no slot, so each further request for it searches the columns
    // again.
    if (column < 0) return -1;
    // With all four slots taken, the entry in the home slot gives way; it costs its name only a
    // new search.
    TNameHit& hit = free ? *free : hits[home];
    hit.address = name.data();
    hit.text.assign(name);
    hit.column = column;
    return column;
  }
};

TADODataSet::TADODataSet(std::string componentName, TADOConnection& connection)
    : name_(std::move(componentName)), connection_(&connection) {
  // The connection stores this address, so a data set must stay where it was built.
  connection.dataSets_.push_back(this);
}

TADODataSet::~TADODataSet() {
  if (connection_) {
    auto& list = connection_->dataSets_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TADODataSet::SetQuery(Query query, const std::string& parameter) {
  if (active_) throw EDatabaseError(name_ + ": Cannot perform this operation on an open dataset");
  query_ = query;
  parameter_ = parameter;
  querySet_ = true;
}

void TADODataSet::Open() {
  if (active_) return;
  if (!querySet_) throw EDatabaseError(name_ + ": No query has been set");
  if (!connection_ || !connection_->Connected())
    throw EDatabaseError(name_ + ": Cannot perform this operation on a closed database");
  // The query fills a local result, so an error or an exception from the yield callback leaves the
  // data set closed with its old fields.
  auto result = std::make_unique<Result>();
  result->table = detail::RunQuery(*connection_->state_, query_, parameter_, connection_->yield_);
  // Only the identity of the column set counts. While it stays the same, references obtained from
  // FieldByName remain valid across Close and Open; a rebuild replaces the fields and ends them.
  if (!lookup_ || lookup_->columns != result->table.columns) {
    const detail::ResultColumns& columns = *result->table.columns;
    std::vector<TField> fields;
    for (std::size_t i = 0; i < columns.names.size(); ++i)
      fields.push_back(TField(this, static_cast<int>(i), columns.names[i], columns.types[i]));
    // Fields and lookup are both complete before either member changes, so they can't end up
    // describing different columns.
    auto lookup = std::make_unique<Lookup>();
    lookup->columns = result->table.columns;
    lookup_ = std::move(lookup);
    fields_ = std::move(fields);
  }
  result_ = std::move(result);
  active_ = true;
  row_ = 0;
  // Needs `fields_` and `result_` in place, since it takes the row width from the field count.
  LoadCurrent();
}

void TADODataSet::Close() {
  // The fields and the lookup stay for the next result of the same columns; closed, they
  // read as null and are not found.
  active_ = false;
  result_.reset();
  row_ = 0;
}

void TADODataSet::CheckActive() const {
  if (!active_) throw EDatabaseError(name_ + ": Cannot perform this operation on a closed dataset");
}

void TADODataSet::LoadCurrent() {
  Result& r = *result_;
  const auto row = static_cast<std::size_t>(row_);
  if (row >= r.table.RowCount()) {
    r.current = nullptr;
  } else if (r.table.isDecoded) {
    // Decoded values lie row after row in one array: with 14 columns, row 2 starts at index 28.
    r.current = r.table.decoded.data() + row * fields_.size();
  } else {
    // The buffer is reused for each row, so a text view taken from the previous row is no longer
    // valid after a move.
    r.table.ReadRow(row, r.decodedRow);
    r.current = r.decodedRow.data();
  }
}

int TADODataSet::RecordCount() const {
  CheckActive();
  return static_cast<int>(result_->table.RowCount());
}

bool TADODataSet::Eof() const {
  // Every move sets `current`, nullptr past the last row: no division per call, and every
  // column read asks.
  return !active_ || !result_->current;
}

void TADODataSet::First() {
  CheckActive();
  row_ = 0;
  LoadCurrent();
}

void TADODataSet::Next() {
  CheckActive();
  // Stopping here keeps `row_` from growing past RecordCount, however often Next is called.
  if (Eof()) return;
  ++row_;
  LoadCurrent();
}

int TADODataSet::RecNo() const {
  CheckActive();
  return row_;
}

// The lookup survives Close, so `active_` has to be tested first. Find updates the hit table even
// from this const method, so concurrent lookups on one data set need a lock.
bool TADODataSet::HasField(std::string_view name) const { return active_ && lookup_->Find(name) >= 0; }

const TField& TADODataSet::FieldByName(std::string_view name) const {
  const int column = active_ ? lookup_->Find(name) : -1;
  if (column < 0) throw EDatabaseError(name_ + ": Field '" + std::string(name) + "' not found");
  return fields_[static_cast<std::size_t>(column)];
}

int TADODataSet::FieldCount() const { return active_ ? static_cast<int>(fields_.size()) : 0; }

void TADODataSet::CheckCell(int row, int column) const {
  CheckActive();
  if (column < 0 || column >= FieldCount())
    throw EDatabaseError(name_ + ": Field index out of range");
  if (row < 0 || static_cast<std::size_t>(row) >= result_->table.RowCount())
    throw EDatabaseError(name_ + ": Record index out of range");
}

const std::string& TADODataSet::FieldNameAt(int column) const { return FieldAt(column).FieldName(); }

FieldType TADODataSet::FieldTypeAt(int column) const { return FieldAt(column).DataType(); }

const TField& TADODataSet::FieldAt(int column) const {
  CheckActive();
  if (column < 0 || column >= FieldCount()) throw EDatabaseError(name_ + ": Field index out of range");
  return fields_[static_cast<std::size_t>(column)];
}

bool TADODataSet::IsNullAt(int row, int column) const {
  CheckCell(row, column);
  return result_->table.IsNull(static_cast<std::size_t>(row), static_cast<std::size_t>(column));
}

std::string TADODataSet::TextAt(int row, int column) const {
  CheckCell(row, column);
  // Reads the cell from the table itself and leaves `current` alone, so a grid can repaint while a
  // loop stands on another row.
  return detail::TextForm(result_->table.Get(static_cast<std::size_t>(row), static_cast<std::size_t>(column)));
}

// ---------------------------------------------------------------------------
// TField

namespace {

std::int32_t RoundToInt32(long double value, const std::string& field) {
  // Ties to even, as the engine rounds a number to an integer.
  const long double rounded = std::nearbyint(value);
  // The range is tested after rounding: 2147483647.4 passes as 2147483647, while 2147483647.5
  // rounds up and fails. The negated form also catches NaN, for which both comparisons are false.
  if (!(rounded >= -2147483648.0L && rounded <= 2147483647.0L)) {
    throw EDatabaseError("Cannot access field '" + field + "' as type Integer: the value is out of range");
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

bool TField::IsNull() const {
  // Eof is also true on a closed data set, so `result_` is not touched when it is null. The other
  // readers rely on this by asking IsNull first.
  return owner_->Eof() || owner_->result_->current[column_].kind == Kind::Null;
}

std::string TField::AsString() const {
  if (IsNull()) return {};
  return detail::TextForm(owner_->result_->current[column_]);
}

std::string_view TField::AsString(std::string& scratch) const {
  if (IsNull()) return {};
  const Value& v = owner_->result_->current[column_];
  if (v.kind == Kind::Text) return v.bytes;
  scratch = detail::TextForm(v);
  return scratch;
}

std::int32_t TField::AsInteger() const {
  // The declared type is checked before the value, so a wrong column type fails on every row, null
  // or not.
  switch (type_) {
    case FieldType::Byte: case FieldType::SmallInt: case FieldType::Integer: case FieldType::LargeInt:
    case FieldType::Currency: case FieldType::Single: case FieldType::Double: case FieldType::Decimal:
      break;
    default:
      throw EDatabaseError("Cannot access field '" + name_ + "' as type Integer");
  }
  if (IsNull()) return 0;
  const Value& v = owner_->result_->current[column_];
  // Goes by the kind of the stored value, which need not match the declared type one to one.
  switch (v.kind) {
    case Kind::Boolean: return v.boolean ? -1 : 0;
    case Kind::Integer: return RoundToInt32(static_cast<long double>(v.integer), name_);
    // Currency holds ten-thousandths: 25000 stands for 2.5 and gives 2, 35000 for 3.5 and gives 4.
    case Kind::Currency: return RoundToInt32(static_cast<long double>(v.integer) / 10000.0L, name_);
    case Kind::Single: return RoundToInt32(v.single, name_);
    case Kind::Double: return RoundToInt32(v.real, name_);
    case Kind::Numeric: {
      long double m = static_cast<long double>(v.numeric.mantissa);
      // Moves the decimal point by the scale: mantissa 12345 with scale 2 becomes 123.45 and
      // rounds to 123.
      for (int i = 0; i < v.numeric.scale; ++i) m /= 10;
      return RoundToInt32(v.numeric.negative ? -m : m, name_);
    }
    default: throw EDatabaseError("Cannot access field '" + name_ + "' as type Integer");
  }
}

bool TField::AsBoolean() const {
  if (type_ != FieldType::Boolean) throw EDatabaseError("Cannot access field '" + name_ + "' as type Boolean");
  if (IsNull()) return false;
  return owner_->result_->current[column_].boolean;
}

double TField::AsDateTime() const {
  if (type_ != FieldType::DateTime) throw EDatabaseError("Cannot access field '" + name_ + "' as type DateTime");
  if (IsNull()) return 0;
  return owner_->result_->current[column_].real;
}

}  // namespace dravelo::source

#pragma once
// Internal: the opened source file and the six queries carried out over table reads.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "access/AccessFile.h"
#include "source/AdoData.h"
#include "source/PackedRows.h"

namespace dravelo::source::detail {

// Column names compared as FieldByName compares them: code points folded to one letter case.
struct FoldedHash {
  std::size_t operator()(std::string_view s) const noexcept;
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// The columns of a result, with the lookup by name. Results of one query over one state of
// the file share them, so that opening a data set again does not rebuild them.
struct ResultColumns {
  ResultColumns(std::vector<std::string> columnNames, std::vector<FieldType> columnTypes);
  ResultColumns(const ResultColumns&) = delete;
  ResultColumns& operator=(const ResultColumns&) = delete;

  int Find(std::string_view name) const;  // the first of equal names; -1 when missing

  const std::vector<std::string> names;
  const std::vector<FieldType> types;

 private:
  std::unordered_map<std::string_view, int, FoldedHash, FoldedEqual> byName_;  // views `names`
};

// A materialised query result. Large results (the customer list, a customer's appliances)
// are kept packed; the few rows of one appliance's measurements stay decoded, since each is
// read exactly once right after the query.
struct ResultTable {
  std::shared_ptr<const ResultColumns> columns;
  PackedRows rows;
  std::vector<access::Value> decoded;  // row after row, one value per column each
  bool isDecoded = false;

  // Long values of packed rows are kept as their row's place and read again when asked for, so
  // that a result of many long notes is not held whole. Only for results of one table's columns.
  struct LongValues {
    access::RowDecoder decoder;  // every column of the table, in result order
    bool valid = false;          // decoder holds the row at `at`
    access::RowPlace at;
    const access::Value& Read(access::RowPlace place, std::size_t column);
  };
  std::shared_ptr<LongValues> longValues;

  std::size_t Width() const { return columns->names.size(); }
  std::size_t RowCount() const { return isDecoded ? decoded.size() / Width() : rows.RowCount(); }
  access::Value Get(std::size_t row, std::size_t column) const {
    if (isDecoded) return decoded[row * Width() + column];
    if (longValues)
      if (const auto place = rows.Deferred(row, column)) return longValues->Read(*place, column);
    return rows.Get(row, column);
  }
  bool IsNull(std::size_t row, std::size_t column) const {
    return isDecoded ? decoded[row * Width() + column].kind == access::Value::Kind::Null
                     : rows.IsNull(row, column);
  }
  // A packed row's values, long values read again.
  void ReadRow(std::size_t row, std::vector<access::Value>& out) const;
};

// What identifies one state of the file on disk.
using FileStamp = access::Database::FileStatus;

struct MeasurementIndex;

// The connected source: the reader over the file as it was when last looked at, and the
// measurement index built from that same state.
struct SourceState {
  explicit SourceState(std::string path);
  ~SourceState();

  // Opens the file (first connect). Throws EDatabaseError with the engine's reason.
  void Connect();
  // The reader for the file as it is now: reopened, and the index dropped, when the file has
  // changed since it was opened. While held, the reader of the file that was open then, checked
  // now and then for changes of that file itself.
  const access::Database& Current();

  // Holding: every query reads the open file, whatever its path names meanwhile; a change of
  // that file (size, modification time) fails the next query, or CheckHeld, with kSourceChanged.
  void Hold();
  void Release() { held = false; }
  void CheckHeld();  // at once, not only now and then

  std::string path;
  std::unique_ptr<access::Database> db;
  FileStamp stamp;  // of the file db reads, when it was opened
  std::unique_ptr<MeasurementIndex> index;
  std::vector<std::int64_t> measurementPlan;  // see TADOConnection::PlanMeasurements
  std::uint64_t measurementBatchBytes = 0;
  void RestartPlan();                          // the index follows the plan from its start
  bool held = false;
  FileStamp heldStamp;
  std::chrono::steady_clock::time_point lastCheck;
};

// A held source whose file changed.
extern const char* const kSourceChanged;

// Calls a yield hook from a long read: the clock is looked at every few hundred rows, and
// the hook runs when 20 ms have passed since the read started or the hook last returned.
class Yielder {
 public:
  explicit Yielder(const std::function<void()>& hook)
      : hook_(hook ? &hook : nullptr), last_(std::chrono::steady_clock::now()) {}
  void Row() {
    if (!hook_ || ++rows_ < kRowsPerCheck) return;
    rows_ = 0;
    if (std::chrono::steady_clock::now() - last_ < kInterval) return;
    (*hook_)();
    last_ = std::chrono::steady_clock::now();
  }

 private:
  static constexpr unsigned kRowsPerCheck = 256;
  static constexpr std::chrono::milliseconds kInterval{20};
  const std::function<void()>* hook_;
  std::chrono::steady_clock::time_point last_;
  unsigned rows_ = 0;
};

// Runs a query; `parameter` as the data set holds it; `yield` is called during long reads.
// Throws EDatabaseError.
ResultTable RunQuery(SourceState& source, Query query, const std::string& parameter,
                     const std::function<void()>& yield = {});

// A customer or appliance Id given as text: optional "-", then decimal digits.
std::int64_t ParseIdParameter(const std::string& text);

FieldType FieldTypeOf(const access::ColumnInfo& column);

// The text form of a value (empty for null).
std::string TextForm(const access::Value& value);

// The value as a whole number when it is one (for comparisons with an integer Id).
std::optional<std::int64_t> WholeValue(const access::Value& value);

// Messages in the style of the database engine.
std::string MissingTableMessage(const std::string& table);
// A table the queries need is a link to another database: the link is not followed (its path
// is that of the computer that made it), the user is told which file to open instead.
std::string LinkedTableMessage(const access::LinkedTableInfo& link);
std::string MissingColumnMessage(const std::string& column, const std::string& table);
extern const char* const kCriteriaTypeMismatch;
extern const char* const kExpressionTypeMismatch;
extern const char* const kJoinTypeMismatch;
extern const char* const kOverflow;

}  // namespace dravelo::source::detail

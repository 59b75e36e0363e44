#pragma once
// The connection to an Access source file and the data sets that run Dravelo's six source
// queries over it: one connection per source file, data sets that fetch their whole result on
// opening, columns found by name with letter case ignored, and error texts that name the data
// set and the column, as the window and the command-line tool show them.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dravelo::source {

class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The source file changed while an export held it (TSourceHold).
class ESourceChanged : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

enum class Query {
  CustomerList,      // SELECT * FROM Zakaznik
  Appliances,        // every column of Spotrebic, rows of one customer (parameter: customer Id)
  ActiveAppliances,  // as Appliances, only rows whose DatumVyrazeni holds no value
  ColumnProbe,       // SELECT Top 1 * FROM Spotrebic
  Measurements,      // the measurement query (parameter: appliance Id)
  CustomerRow        // every column of the Zakaznik row with the customer Id
};

// The declared type of a result column; it decides which value forms a column offers.
enum class FieldType {
  Text, Memo, Boolean, Byte, SmallInt, Integer, LargeInt, Currency, Single, Double, Decimal,
  DateTime, Guid, Binary, Unsupported
};

class TADODataSet;
namespace detail {
struct SourceState;
}

class TADOConnection {
 public:
  TADOConnection();
  ~TADOConnection();
  TADOConnection(const TADOConnection&) = delete;
  TADOConnection& operator=(const TADOConnection&) = delete;

  // Opens the file at `path`, taken as it stands. Throws EDatabaseError when the file is missing
  // or unreadable, is no Access database we can read, or has a database password. A failed
  // connect leaves the connection disconnected. When already connected: nothing for the same
  // path, EDatabaseError for another.
  void Open(const std::string& path);
  bool Connected() const;
  // Closes every data set bound to this connection, then disconnects.
  void Close();
  // The path last given to Open.
  const std::string& SourcePath() const { return path_; }

  // The measurement queries that follow will ask for these appliances, in this order: their
  // rows are then read from the file in batches of about `batchBytes` stored bytes (0: a size
  // that suits the file), in file order. Only a hint; any appliance may still be asked for.
  // Until the next plan or Close.
  void PlanMeasurements(std::vector<std::int64_t> applianceIds, std::uint64_t batchBytes = 0);
  // Batches of measurement rows read from the file since it was last (re)read: one per query
  // without a plan, fewer with one.
  std::uint64_t MeasurementBatchesRead() const;

  // Whether `path` names the file this connection reads (links followed; the same device and
  // inode), or the file its path names now. False when not connected or no such file.
  bool IsSourceFile(const std::string& path) const;

  // Called from inside long reads (opening a data set) about every 20 ms, so that a caller
  // can let its window process pending events; none by default. An exception it throws ends
  // the read like a failed one.
  void SetYield(std::function<void()> yield) { yield_ = std::move(yield); }
  const std::function<void()>& Yield() const { return yield_; }

 private:
  friend class TADODataSet;
  friend class TSourceHold;
  std::string path_;
  std::function<void()> yield_;
  std::unique_ptr<detail::SourceState> state_;
  std::vector<TADODataSet*> dataSets_;
};

// A column of the current row of an open data set. With no current row (empty result, or
// moved past the last row) every column reads as null.
class TField {
 public:
  const std::string& FieldName() const { return name_; }
  FieldType DataType() const { return type_; }
  bool IsNull() const;
  // Text form, UTF-8, empty when null: text as stored; whole numbers in decimal; Double with at
  // most 15 significant digits; Single as the shortest text that reads back; Currency and
  // Decimal exact; all with the process decimal separator and no grouping. Yes/No gives
  // "True"/"False", a date "d.m.yyyy h:mm:ss" (the date alone at midnight), a GUID
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", binary and OLE data "(Binary)".
  std::string AsString() const;
  // The same text without a copy: a view of the stored text, or of `scratch` holding the
  // formatted form. Valid until the data set moves or `scratch` changes.
  std::string_view AsString(std::string& scratch) const;
  // 0 when null; number columns only (fractions rounded, ties to even); a value outside the
  // 32-bit range is an error.
  std::int32_t AsInteger() const;
  bool AsBoolean() const;            // false when null; Yes/No columns only
  double AsDateTime() const;         // Access day number, 0 when null; Date/Time columns only

 private:
  friend class TADODataSet;
  TField(const TADODataSet* owner, int column, std::string name, FieldType type)
      : owner_(owner), column_(column), name_(std::move(name)), type_(type) {}
  const TADODataSet* owner_;
  int column_;
  std::string name_;
  FieldType type_;
};

class TADODataSet {
 public:
  TADODataSet(std::string componentName, TADOConnection& connection);
  ~TADODataSet();
  TADODataSet(const TADODataSet&) = delete;
  TADODataSet& operator=(const TADODataSet&) = delete;

  const std::string& Name() const { return name_; }
  // The connection the data set is bound to; nullptr once that connection is gone.
  TADOConnection* Connection() const { return connection_; }

  bool Active() const { return active_; }
  // Runs the query and fetches its whole result; stands at the first row. On any error the
  // data set stays closed. Does nothing when already open.
  void Open();
  void Close();

  // Only while closed. `parameter`: the customer Id (Appliances, ActiveAppliances,
  // CustomerRow) or the appliance Id (Measurements) as decimal text; checked when opening.
  void SetQuery(Query query, const std::string& parameter = {});
  Query CurrentQuery() const { return query_; }
  const std::string& Parameter() const { return parameter_; }

  int RecordCount() const;  // exact; open data sets only
  bool Eof() const;         // true when no current row is left (also when closed)
  void First();
  void Next();              // past the last row sets Eof; at Eof does nothing
  int RecNo() const;        // 0-based current row; RecordCount() when at Eof

  bool HasField(std::string_view name) const;  // letter case ignored; false when closed
  // "<component>: Field 'X' not found" when the result has no such column.
  const TField& FieldByName(std::string_view name) const;

  // The whole result by position, for the grid. FieldAt reads the current row; IsNullAt and
  // TextAt read any row (0-based) without moving. Indexes out of range are errors.
  int FieldCount() const;
  const std::string& FieldNameAt(int column) const;
  FieldType FieldTypeAt(int column) const;
  const TField& FieldAt(int column) const;       // column of the current row
  bool IsNullAt(int row, int column) const;      // any row, no moving
  std::string TextAt(int row, int column) const; // text form of any row, no moving

 private:
  friend class TField;
  friend class TADOConnection;
  struct Result;
  struct Lookup;
  void CheckActive() const;
  void LoadCurrent();
  void CheckCell(int row, int column) const;

  std::string name_;
  TADOConnection* connection_;
  Query query_ = Query::CustomerList;
  bool querySet_ = false;
  std::string parameter_;
  bool active_ = false;
  std::unique_ptr<Result> result_;
  std::unique_ptr<Lookup> lookup_;  // kept while results of the same columns follow
  std::vector<TField> fields_;
  int row_ = 0;
};

// One state of the source for the length of an export run: every query reads the file that was
// open when the hold began, whatever its path names meanwhile (a file replaced or deleted does
// not change what the run reads). When that file itself changes, the next query, or Check,
// fails with "Zdrojová databáze se během exportu změnila." Does nothing on a connection that is
// not connected; its queries fail as they would.
class TSourceHold {
 public:
  explicit TSourceHold(TADOConnection* connection);
  ~TSourceHold();
  TSourceHold(const TSourceHold&) = delete;
  TSourceHold& operator=(const TSourceHold&) = delete;

  void Check() const;

 private:
  TADOConnection* connection_ = nullptr;
};

// Closes a data set when leaving a scope, on every way out.
class TDataSetCloser {
 public:
  explicit TDataSetCloser(TADODataSet& dataSet) : dataSet_(dataSet) {}
  ~TDataSetCloser() { dataSet_.Close(); }
  TDataSetCloser(const TDataSetCloser&) = delete;
  TDataSetCloser& operator=(const TDataSetCloser&) = delete;

 private:
  TADODataSet& dataSet_;
};

}  // namespace dravelo::source

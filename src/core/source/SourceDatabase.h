#pragma once
// The connection to an Access source file and the data sets that run Dravelo's six source
// queries over it: one connection per source file, data sets that fetch their whole result on
// opening, columns found by name with letter case ignored, and error texts (in Czech and English)
// that name the file, table and column and say what to do, as the window and the command-line
// tool show them.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/Message.h"
#include "source/FieldValue.h"
#include "source/IdValue.h"

namespace dravelo::source {

class SourceError : public std::runtime_error, public MessageCarrier {
 public:
  using std::runtime_error::runtime_error;
  // what() is the Czech rendering; the front ends render the message in the user's language.
  explicit SourceError(Message message)
      : std::runtime_error(render(message, Language::Czech)), MessageCarrier(std::move(message)) {}
  explicit SourceError(const MessageText& text) : SourceError(dravelo::message(text)) {}
};

// The source file changed while an export held it (SourceSnapshot).
class SourceChangedError : public SourceError {
 public:
  using SourceError::SourceError;
};

enum class QueryKind {
  CustomerList,      // SELECT * FROM Zakaznik
  Appliances,        // every column of Spotrebic, rows of one customer (parameter: customer Id)
  ActiveAppliances,  // as Appliances, only rows whose DatumVyrazeni holds no value
  ColumnProbe,       // SELECT Top 1 * FROM Spotrebic
  Measurements,      // the measurement query (parameter: appliance Id)
  CustomerRow        // every column of the Zakaznik row with the customer Id
};

// The declared type of a result column; it decides which value forms a column offers.
enum class FieldType {
  Text,
  Memo,
  Boolean,
  Byte,
  SmallInt,
  Integer,
  LargeInt,
  Currency,
  Single,
  Double,
  Decimal,
  DateTime,
  Guid,
  Binary,
  Unsupported
};

// A number of any width or kind (not Yes/No, not a date).
bool isNumericField(FieldType type);

class SourceQuery;
namespace detail {
struct SourceState;
}

class SourceDatabase {
 public:
  SourceDatabase();
  ~SourceDatabase();
  SourceDatabase(const SourceDatabase&) = delete;
  SourceDatabase& operator=(const SourceDatabase&) = delete;

  // Opens the file at `path`, taken as it stands. Throws SourceError when the file is missing
  // or unreadable, is no Access database we can read, or has a database password. A failed
  // connect leaves the connection disconnected. When already connected: nothing for the same
  // path, SourceError for another.
  void open(const std::string& path);
  bool isOpen() const;
  // Closes every data set bound to this connection, then disconnects.
  void close();
  // The path last given to open().
  const std::string& sourcePath() const { return m_path; }

  // The measurement queries that follow will ask for these appliances, in this order: their
  // rows are then read from the file in batches of about `batchBytes` stored bytes (0: a size
  // that suits the file), in file order. Only a hint; any appliance may still be asked for.
  // Until the next plan or close(). Returns the plan as held, so that a caller who asks in that
  // order needs no copy of its own.
  const std::vector<IdValue>& planMeasurements(std::vector<IdValue> applianceIds, std::uint64_t batchBytes = 0);
  // Batches of measurement rows read from the file since it was last (re)read: one per query
  // without a plan, fewer with one.
  std::uint64_t measurementBatchesRead() const;

  // Whether `path` names the file this connection reads (links followed; the same device and
  // inode), or the file its path names now. False when not connected or no such file.
  bool isSourceFile(const std::string& path) const;
  // The lock file Access keeps beside a database it has open ("X.ldb" beside "X.mdb", "X.laccdb"
  // beside "X.accdb"), when another program holds it: Access has the database open. Empty
  // otherwise. Reading goes on: nothing is ever written to the source.
  std::string lockFileHeldElsewhere() const;

 private:
  friend class SourceQuery;
  friend class SourceSnapshot;
  std::string m_path;
  std::unique_ptr<detail::SourceState> m_state;
  std::vector<IdValue> m_planWithoutState;  // a plan given while not connected
  std::vector<SourceQuery*> m_dataSets;
};

// A column of the current row of an open data set. With no current row (empty result, or
// moved past the last row) every column reads as null.
class SourceField {
 public:
  const std::string& name() const { return m_name; }
  FieldType type() const { return m_type; }
  bool isNull() const;
  // Text form, UTF-8, empty when null: text as stored; whole numbers in decimal; Double with at
  // most 15 significant digits; Single as the shortest text that reads back; Currency and
  // Decimal exact; all with the process decimal separator and no grouping. Yes/No gives
  // "True"/"False", a date "d.m.yyyy h:mm:ss" (the date alone at midnight), a GUID
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", binary and OLE data "(Binary)".
  std::string asText() const;
  // The same text without a copy: a view of the stored text, or of `scratch` holding the
  // formatted form. Valid until the data set moves or `scratch` changes.
  std::string_view asText(std::string& scratch) const;
  // The value itself, typed (FieldValue.h); a text is a view of the stored text, or of `scratch`
  // holding a formatted form. Valid until the data set moves or `scratch` changes.
  FieldValue value(std::string& scratch) const;
  // 0 when null; number columns only (fractions rounded, ties to even); a value outside the
  // 32-bit range is an error.
  std::int32_t asInt() const;
  // The exact value, for asking for the rows that refer to it (IdValue); null when null.
  // Number, Yes/No, date, text and GUID columns only.
  IdValue asId() const;
  bool asBool() const;         // false when null; Yes/No columns only
  double asDayNumber() const;  // Access day number, 0 when null; Date/Time columns only

 private:
  friend class SourceQuery;
  SourceField(const SourceQuery* owner, int column, std::string name, FieldType type)
      : m_owner(owner), m_column(column), m_name(std::move(name)), m_type(type) {}
  // This column cannot be read as `asWhat`; the user is told which Access type it needs.
  Message wrongTypeMessage(const MessageText& text) const;
  const SourceQuery* m_owner;
  int m_column;
  std::string m_name;
  FieldType m_type;
};

class SourceQuery {
 public:
  SourceQuery(std::string componentName, SourceDatabase& connection);
  ~SourceQuery();
  SourceQuery(const SourceQuery&) = delete;
  SourceQuery& operator=(const SourceQuery&) = delete;

  const std::string& name() const { return m_name; }
  // The connection the data set is bound to; nullptr once that connection is gone.
  SourceDatabase* connection() const { return m_connection; }

  bool isOpen() const { return m_active; }
  // Runs the query and fetches its whole result (see setStreamed); stands at the first row. On any error the
  // data set stays closed. Does nothing when already open.
  void open();
  void close();

  // Only while closed. `parameter`: the customer Id (Appliances, ActiveAppliances,
  // CustomerRow) or the appliance Id (Measurements) as decimal text; checked when opening.
  void setQuery(QueryKind query, const std::string& parameter = {});
  // The same with the Id itself, as SourceField::asId gives it: rows are matched by its exact
  // value, also when it is no whole number or is text.
  void setQuery(QueryKind query, const IdValue& id);
  // Only while closed; cleared by setQuery(). The columns a query of one table reads (every
  // query but Measurements, whose columns are its own), by name, letter case ignored: the
  // result has those of them the table has, in the table's order, and no others, so that the
  // columns nobody reads are never decoded. None named: every column.
  void setColumns(std::vector<std::string> names);
  // Only while closed; cleared by setQuery(). Appliances and ActiveAppliances: the rows are read
  // from the file as the data set moves to them rather than fetched whole on opening, so that a
  // customer of any size costs a few bytes per row; every other call works as before, a row read
  // again when asked for again. For the export, which reads its rows once in order: the
  // measurement index is read meanwhile, for the measurement queries that follow.
  void setStreamed() { m_streamed = true; }
  QueryKind currentQuery() const { return m_query; }
  const std::string& parameter() const { return m_parameter; }

  int rowCount() const;  // exact; open data sets only
  bool atEnd() const;    // true when no current row is left (also when closed)
  void first();
  void next();           // past the last row sets atEnd; at the end does nothing
  int rowIndex() const;  // 0-based current row; rowCount() when at the end

  bool hasField(std::string_view name) const;  // letter case ignored; false when closed
  // SourceError naming the column and its table (or the measurement query) when the result
  // has no such column.
  const SourceField& field(std::string_view name) const;

  // The whole result by position, for the grid. fieldAt() reads the current row; isNullAt() and
  // textAt() read any row (0-based) without moving. Indexes out of range are errors.
  int fieldCount() const;
  const std::string& fieldNameAt(int column) const;
  FieldType fieldTypeAt(int column) const;
  const SourceField& fieldAt(int column) const;   // column of the current row
  bool isNullAt(int row, int column) const;       // any row, no moving
  std::string textAt(int row, int column) const;  // text form of any row, no moving

 private:
  friend class SourceField;
  friend class SourceDatabase;
  struct Result;
  struct Lookup;
  void checkActive() const;
  void loadCurrent();
  void checkCell(int row, int column) const;

  std::string m_name;
  SourceDatabase* m_connection;
  QueryKind m_query = QueryKind::CustomerList;
  bool m_querySet = false;
  std::string m_parameter;
  IdValue m_id;
  bool m_idGiven = false;  // m_id rather than m_parameter
  bool m_streamed = false;
  std::vector<std::string> m_columns;
  bool m_active = false;
  std::unique_ptr<Result> m_result;
  std::unique_ptr<Lookup> m_lookup;  // kept while results of the same columns follow
  std::vector<SourceField> m_fields;
  int m_row = 0;
};

// One state of the source for the length of an export run: every query reads the file that was
// open when the hold began, whatever its path names meanwhile (a file replaced or deleted does
// not change what the run reads). When that file itself changes, the next query, or check(),
// fails with "Zdrojová databáze se během exportu změnila." Does nothing on a connection that is
// not connected; its queries fail as they would.
class SourceSnapshot {
 public:
  explicit SourceSnapshot(SourceDatabase* connection);
  ~SourceSnapshot();
  SourceSnapshot(const SourceSnapshot&) = delete;
  SourceSnapshot& operator=(const SourceSnapshot&) = delete;

  void check() const;

 private:
  SourceDatabase* m_connection = nullptr;
};

// Closes a data set when leaving a scope, on every way out.
class QueryCloser {
 public:
  explicit QueryCloser(SourceQuery& dataSet) : m_dataSet(dataSet) {}
  ~QueryCloser() { m_dataSet.close(); }
  QueryCloser(const QueryCloser&) = delete;
  QueryCloser& operator=(const QueryCloser&) = delete;

 private:
  SourceQuery& m_dataSet;
};

}  // namespace dravelo::source

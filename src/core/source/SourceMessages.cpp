/*
 * Builds the query layer's error messages by putting table, column and file names into the
 * templates, and looks up tables and columns for the queries. Places are messages themselves and
 * are nested as arguments. The message functions only return a Message; requireTable and
 * requireColumn are the ones that throw it, as SourceError.
 */
#include "source/SourceMessages.h"

#include "common/CommonMessages.h"
#include "common/Utf8.h"
#include "source/SourceDatabase.h"

namespace dravelo::source::detail {

// The table names repeat those runQuery scans for each kind, so a query moved to another table
// needs its case changed here too.
Message queryPlace(QueryKind query) {
  switch (query) {
    case QueryKind::CustomerList:
    case QueryKind::CustomerRow:
      return tablePlace("Zakaznik");
    case QueryKind::Appliances:
    case QueryKind::ActiveAppliances:
    case QueryKind::ColumnProbe:
      return tablePlace("Spotrebic");
    case QueryKind::Measurements:
      return message(texts::kInMeasurementQuery);
  }
  return message(texts::kInQuery);
}

Message tablePlace(const std::string& table) { return message(texts::kInTable, {plainText(table)}); }

Message missingTableMessage(const std::string& table, const std::string& fileName) {
  return message(texts::kMissingTable, {plainText(table), plainText(fileName)});
}

Message linkedTableMessage(const access::LinkedTableInfo& link) {
  if (link.odbc) return message(texts::kLinkedTableOdbc, {plainText(link.name)});
  // A link may record no target; the general phrase then keeps %2 from being blank.
  Message target = link.target.empty() ? message(texts::kOtherDatabase) : plainText(link.target);
  return message(texts::kLinkedTableFile, {plainText(link.name), std::move(target)});
}

Message missingColumnMessage(const std::string& column, Message place) {
  return message(texts::kMissingColumn, {plainText(column), std::move(place)});
}

Message criteriaColumnMessage(const std::string& column, const std::string& table) {
  return message(texts::kCriteriaColumn, {plainText(column), tablePlace(table)});
}

Message textNotANumberMessage(const std::string& text) { return message(texts::kTextNotANumber, {plainText(text)}); }

Message notAnIntegerMessage(const std::string& text) { return message(texts::kNotAnInteger, {plainText(text)}); }

Message cannotFindFileMessage(const std::string& path) {
  // An empty path would leave a gap where the file's name belongs, so it gets a sentence without
  // one.
  if (path.empty()) return message(dravelo::texts::kThenOpenAccessFile, {message(texts::kNoFileGiven)});
  return message(texts::kFileNotFound, {plainText(utf8::visiblePath(path))});
}

Message cannotOpenFileMessage(const std::string& path, int error) {
  return message(texts::kCannotOpenFile, {plainText(utf8::visiblePath(path)), systemReasonText(error)});
}

Message notAFileMessage(const std::string& path) {
  return message(dravelo::texts::kThenOpenAccessFile,
                 {message(texts::kNotAFile, {plainText(utf8::visiblePath(path))})});
}

std::shared_ptr<const access::Table> requireTable(const access::Database& db, const std::string& name) {
  auto table = db.findTable(name);
  if (!table) {
    // Links are searched only after findTable fails, so a table stored in this file wins over a
    // link. Either throw ends the call, hence the returned pointer is never null.
    if (const access::LinkedTableInfo* link = db.findLinkedTable(name)) throw SourceError(linkedTableMessage(*link));
    throw SourceError(missingTableMessage(name, db.fileName()));
  }
  return table;
}

int requireColumn(const access::Table& table, const std::string& column, const std::string& tableName) {
  const int index = table.findColumn(column);
  // A negative index means not found; callers can use the result to index columns() without
  // checking it.
  if (index < 0) throw SourceError(missingColumnMessage(column, tablePlace(tableName)));
  return index;
}

}  // namespace dravelo::source::detail

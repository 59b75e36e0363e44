/*
 * Opens a SQLite file, runs single statements on it and turns library failures into exceptions
 * with a composed message. The constructor either leaves an open handle or throws, so the other
 * methods can rely on FHandle. Execute prepares and steps a statement under a guard, and on
 * failure hands over to ReportFailure, which reads the error still recorded on the connection.
 * That order matters: the error must be read before another library call on the same connection
 * replaces it. Messages are built by Fill from the patterns in kTexts.
 */
#include "sqlite/SQLiteWrap.h"

#include <sqlite3.h>

#include <initializer_list>
#include <string_view>

namespace dravelo {

namespace {

// The layer's fixed texts, kept together. "%s" marks where a value goes.
struct TSQLiteTexts {
  const char* OpenFailed;         // file name, library message
  const char* UnknownError;
  const char* PrepareFailed;
  const char* NoStatement;
  const char* StepFailed;
  const char* UnknownDescription;
  const char* FailureDetail;      // message, code, code text, SQL, library message
};

// Initialised by position, so these strings must stay in the order of the fields above.
constexpr TSQLiteTexts kTexts = {
    "Failed to open database \"%s\" : %s",
    "Unknown error",
    "Error executing SQL",
    "Could not prepare SQL statement",
    "Error executing SQL statement",
    "Unknown error description",
    "%s.\r\nError [%s]: %s.\r\n\"%s\": %s",
};

// Fills the "%s" places of `pattern` in order. Only the pattern is scanned, so a percent
// sign inside a value comes through unchanged.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Once the values run out, a further "%s" is copied as it stands: "%s and %s" with the single
    // value "x" gives "x and %s". The length test stops a final '%' from reading past the end.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && value != values.end()) {
      out += *value++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Finalises the statement of one Execute on every way out, after the message is composed.
struct TStatementGuard {
  // Stays null when preparing fails or the SQL holds no statement, and the destructor then has
  // nothing to finalise.
  sqlite3_stmt* Statement = nullptr;
  ~TStatementGuard() {
    if (Statement) sqlite3_finalize(Statement);
  }
};

}  // namespace

std::string ResultCodeText(std::int32_t code) {
  switch (code) {
    case 0: return "Successful result";
    case 1: return "SQL error or missing database";
    case 2: return "An internal logic error in SQLite";
    case 3: return "Access permission denied";
    case 4: return "Callback routine requested an abort";
    case 5: return "The database file is locked";
    case 6: return "A table in the database is locked";
    case 7: return "A malloc() failed";
    case 8: return "Attempt to write a readonly database";
    case 9: return "Operation terminated by sqlite3_interrupt()";
    case 10: return "Some kind of disk I/O error occurred";
    case 11: return "The database disk image is malformed";
    case 12: return "(Internal Only) Table or record not found";
    case 13: return "Insertion failed because database is full";
    case 14: return "Unable to open the database file";
    case 15: return "Database lock protocol error";
    case 16: return "Database is empty";
    case 17: return "The database schema changed";
    case 18: return "Too much data for one row of a table";
    case 19: return "Abort due to contraint violation";
    case 20: return "Data type mismatch";
    case 21: return "Library used incorrectly";
    case 22: return "Uses OS features not supported on host";
    case 23: return "Authorization denied";
    case 24: return "Auxiliary database format error";
    case 25: return "2nd parameter to sqlite3_bind out of range";
    case 26: return "File opened that is not a database file";
    case 100: return "sqlite3_step() has another row ready";
    case 101: return "sqlite3_step() has finished executing";
    // Code 27, for example, has no case and gives: Unknown SQLite Error Code "27".
    default: return "Unknown SQLite Error Code \"" + std::to_string(code) + "\"";
  }
}

void SQLiteInitialize() { sqlite3_initialize(); }

void SQLiteShutdown() { sqlite3_shutdown(); }

TSQLiteDatabase::TSQLiteDatabase(const std::string& fileName) {
  FHandle = nullptr;
  const int rc = sqlite3_open(fileName.c_str(), &FHandle);
  if (rc == SQLITE_OK) return;
  // This text remains when SQLite could not even allocate a handle, since there is then no
  // connection to ask.
  std::string libraryMessage = kTexts.UnknownError;
  if (FHandle) {
    {
      // The text belongs to the connection, so it is copied into libraryMessage before the handle
      // is closed below.
      const char* text = sqlite3_errmsg(FHandle);
      if (text && *text) libraryMessage = text;
    }
  }
  // The destructor does not run for a failed constructor: close here so no handle stays open.
  if (FHandle) {
    // SQLite usually hands back a handle even when opening fails, and it has to be closed like any
    // other.
    sqlite3_close(FHandle);
    FHandle = nullptr;
  }
  throw ESQLiteException(Fill(kTexts.OpenFailed, {fileName, libraryMessage}));
}

TSQLiteDatabase::~TSQLiteDatabase() {
  // Execute finalises each statement before it returns or throws, so none is left to make
  // sqlite3_close refuse with a busy result.
  if (FHandle) sqlite3_close(FHandle);
}

void TSQLiteDatabase::Execute(const std::string& sql) {
  TStatementGuard guard;
  const char* rest = nullptr;
  // The length -1 makes SQLite read up to the first zero byte, so SQL containing one is cut there.
  if (sqlite3_prepare_v2(FHandle, sql.c_str(), -1, &guard.Statement, &rest) != SQLITE_OK)
    ReportFailure(kTexts.PrepareFailed, sql);
  // Empty or comment-only SQL prepares without an error but yields no statement. The connection
  // then reports code 0, so the message reads "Error [0]: Successful result" with the unknown
  // description.
  if (!guard.Statement) ReportFailure(kTexts.NoStatement, sql);
  const int rc = sqlite3_step(guard.Statement);
  // A first row counts as success too, so a SELECT passes here and the guard drops its remaining
  // rows.
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  // Ends the failed run. The reset leaves the step's error on the connection, where ReportFailure
  // picks it up.
  sqlite3_reset(guard.Statement);
  ReportFailure(kTexts.StepFailed, sql);
}

void TSQLiteDatabase::ReportFailure(const std::string& message, const std::string& sql) {
  const int code = sqlite3_errcode(FHandle);
  std::string libraryMessage = kTexts.UnknownDescription;
  if (code != 0) {
    {
      const char* text = sqlite3_errmsg(FHandle);
      if (text && *text) libraryMessage = text;
    }
  }
  // The values follow the order of the places in FailureDetail; a locked file gives "Error [5]:
  // The database file is locked." The temporary strings outlive the call to Fill, so its views
  // stay valid, and the SQL is quoted in full.
  throw ESQLiteException(Fill(kTexts.FailureDetail, {message, std::to_string(code), ResultCodeText(code),
                                                     sql, libraryMessage}));
}

}  // namespace dravelo

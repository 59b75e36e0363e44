#include "sqlite/SqliteDatabase.h"

#include <sqlite3.h>

#include <initializer_list>
#include <string_view>

#include "common/Utf8.h"
#include "platform/FileSystem.h"
#include "platform/SqliteWriteErrors.h"

namespace dravelo {

namespace {

// The layer's fixed texts, kept together. "%s" marks where a value goes.
struct SqliteTexts {
  const char* openFailed;  // file name, library message
  const char* unknownError;
  const char* prepareFailed;
  const char* noStatement;
  const char* stepFailed;
  const char* unknownDescription;
  const char* failureDetail;  // message, code, code text, SQL, library message
};

constexpr SqliteTexts kTexts = {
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
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && value != values.end()) {
      out += *value++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// How much of a statement text a message quotes: a row carrying a large memo would otherwise
// put megabytes into the error box.
constexpr std::size_t kQuotedSqlLength = 2000;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

// Finalises the statement of one execute() on every way out, after the message is composed.
struct StatementGuard {
  sqlite3_stmt* statement = nullptr;
  ~StatementGuard() {
    if (statement) sqlite3_finalize(statement);
  }
};

}  // namespace

std::string resultCodeText(std::int32_t code) {
  switch (code) {
    case 0:
      return "Successful result";
    case 1:
      return "SQL error or missing database";
    case 2:
      return "An internal logic error in SQLite";
    case 3:
      return "Access permission denied";
    case 4:
      return "Callback routine requested an abort";
    case 5:
      return "The database file is locked";
    case 6:
      return "A table in the database is locked";
    case 7:
      return "A malloc() failed";
    case 8:
      return "Attempt to write a readonly database";
    case 9:
      return "Operation terminated by sqlite3_interrupt()";
    case 10:
      return "Some kind of disk I/O error occurred";
    case 11:
      return "The database disk image is malformed";
    case 12:
      return "(Internal Only) Table or record not found";
    case 13:
      return "Insertion failed because database is full";
    case 14:
      return "Unable to open the database file";
    case 15:
      return "Database lock protocol error";
    case 16:
      return "Database is empty";
    case 17:
      return "The database schema changed";
    case 18:
      return "Too much data for one row of a table";
    case 19:
      return "Abort due to contraint violation";
    case 20:
      return "Data type mismatch";
    case 21:
      return "Library used incorrectly";
    case 22:
      return "Uses OS features not supported on host";
    case 23:
      return "Authorization denied";
    case 24:
      return "Auxiliary database format error";
    case 25:
      return "2nd parameter to sqlite3_bind out of range";
    case 26:
      return "File opened that is not a database file";
    case 100:
      return "sqlite3_step() has another row ready";
    case 101:
      return "sqlite3_step() has finished executing";
    default:
      return "Unknown SQLite Error Code \"" + std::to_string(code) + "\"";
  }
}

void sqliteInitialize() {
  // Nothing reads SQLite's memory statistics; keeping them costs a global lock per allocation.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  sqlite3_initialize();
  sqlite_write_errors::install();
}

void sqliteShutdown() { sqlite3_shutdown(); }

std::string sqliteVersion() { return sqlite3_libversion(); }

bool SqliteError::isDiskFailure() const noexcept {
  return m_code == SQLITE_FULL || (m_code == SQLITE_IOERR && m_systemError != 0);
}

SqliteDatabase::SqliteDatabase(const std::string& fileName, const char* fileLayer) {
  m_handle = nullptr;
  // Without the connection's own mutex: one connection is never used by two threads at once
  // (the export's commit thread runs while the window thread leaves the connection alone).
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(longPathForm(fileName).c_str(), &m_handle, flags, fileLayer);
  if (rc == SQLITE_OK) {
    // Another program reading the file for a moment (a preview, the sqlite3 shell) then
    // delays a statement or the COMMIT instead of failing it with "database is locked".
    sqlite3_busy_timeout(m_handle, kBusyTimeoutMs);
    return;
  }
  std::string libraryMessage = kTexts.unknownError;
  if (m_handle) {
    {
      const char* text = sqlite3_errmsg(m_handle);
      if (text && *text) libraryMessage = text;
    }
  }
  // The destructor does not run for a failed constructor: close here so no handle stays open.
  if (m_handle) {
    sqlite3_close(m_handle);
    m_handle = nullptr;
  }
  throw SqliteError(fill(kTexts.openFailed, {fileName, libraryMessage}), rc & 0xFF);
}

SqliteDatabase::~SqliteDatabase() {
  if (m_handle) sqlite3_close(m_handle);
}

void SqliteDatabase::execute(const std::string& sql) {
  StatementGuard guard;
  const char* rest = nullptr;
  if (sqlite3_prepare_v2(m_handle, sql.c_str(), -1, &guard.statement, &rest) != SQLITE_OK)
    reportFailure(kTexts.prepareFailed, sql);
  if (!guard.statement) reportFailure(kTexts.noStatement, sql);
  const int rc = sqlite3_step(guard.statement);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  sqlite3_reset(guard.statement);
  reportFailure(kTexts.stepFailed, sql);
}

std::string SqliteDatabase::queryText(const std::string& sql) {
  StatementGuard guard;
  if (sqlite3_prepare_v2(m_handle, sql.c_str(), -1, &guard.statement, nullptr) != SQLITE_OK)
    reportFailure(kTexts.prepareFailed, sql);
  if (!guard.statement) reportFailure(kTexts.noStatement, sql);
  const int rc = sqlite3_step(guard.statement);
  if (rc == SQLITE_DONE) return {};
  if (rc != SQLITE_ROW) {
    sqlite3_reset(guard.statement);
    reportFailure(kTexts.stepFailed, sql);
  }
  const unsigned char* text = sqlite3_column_text(guard.statement, 0);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

SqliteError SqliteDatabase::stepFailure(const std::string& shownSql) const {
  return SqliteError(failureText(kTexts.stepFailed, shownSql), failureCode(), failureSystemError());
}

double SqliteDatabase::realOf(std::string_view number) {
  StatementGuard guard;
  const std::string sql = "SELECT CAST(? AS REAL)";
  if (sqlite3_prepare_v2(m_handle, sql.c_str(), -1, &guard.statement, nullptr) != SQLITE_OK)
    reportFailure(kTexts.prepareFailed, sql);
  sqlite3_bind_text64(guard.statement, 1, number.data(), number.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (sqlite3_step(guard.statement) != SQLITE_ROW) reportFailure(kTexts.stepFailed, sql);
  return sqlite3_column_double(guard.statement, 0);
}

bool SqliteDatabase::inTransaction() const { return sqlite3_get_autocommit(m_handle) == 0; }

void SqliteDatabase::reportFailure(const std::string& message, const std::string& sql) {
  throw SqliteError(failureText(message, sql), failureCode(), failureSystemError());
}

int SqliteDatabase::failureCode() const { return sqlite3_errcode(m_handle) & 0xFF; }

int SqliteDatabase::failureSystemError() const {
  const int code = failureCode();
  const int write = sqlite_write_errors::takeLast();
  if (code != SQLITE_IOERR && code != SQLITE_FULL && code != SQLITE_CANTOPEN) return 0;
  return write != 0 ? write : sqlite3_system_errno(m_handle);
}

std::string SqliteDatabase::failureText(const std::string& message, const std::string& sql) const {
  const int code = sqlite3_errcode(m_handle);
  std::string libraryMessage = kTexts.unknownDescription;
  if (code != 0) {
    {
      const char* text = sqlite3_errmsg(m_handle);
      if (text && *text) libraryMessage = text;
    }
  }
  std::string quoted = utf8::left(sql, kQuotedSqlLength);
  if (quoted.size() < sql.size()) quoted += kEllipsis;
  return fill(kTexts.failureDetail, {message, std::to_string(code), resultCodeText(code), quoted, libraryMessage});
}

}  // namespace dravelo

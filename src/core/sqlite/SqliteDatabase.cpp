#include "sqlite/SqliteDatabase.h"

#include <sqlite3.h>

#include <charconv>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string_view>

#include "common/Utf8.h"
#include "platform/FileSystem.h"
#include "platform/SqliteWriteErrors.h"
#include "sqlite/Statement.h"

namespace dravelo {

namespace {

// The layer's fixed texts, kept together. "%s" marks where a value goes.
struct SqliteTexts {
  const char* OpenFailed;  // file name, library message
  const char* UnknownError;
  const char* PrepareFailed;
  const char* NoStatement;
  const char* StepFailed;
  const char* UnknownDescription;
  const char* FailureDetail;  // message, code, code text, SQL, library message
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

// Finalises the statement of one Execute on every way out, after the message is composed.
struct StatementGuard {
  sqlite3_stmt* Statement = nullptr;
  ~StatementGuard() {
    if (Statement) sqlite3_finalize(Statement);
  }
};

// How many templates keep their prepared statement; the export uses five.
constexpr std::size_t kMaxCachedStatements = 8;

// A literal that can be bound instead of spliced, as SQLite reads it in a statement text.
enum class LiteralKind { Null, Text, Integer, Other };

// `text` receives a quoted literal's value: a view into `literal` when no doubled quote needs
// undoing, else into `scratch`.
LiteralKind classifyLiteral(std::string_view literal, std::string& scratch, std::string_view& text,
                            std::int64_t& integer) {
  if (literal == std::string_view("NULL", 4)) return LiteralKind::Null;
  const std::size_t n = literal.size();
  if (n >= 2 && literal[0] == '\'' && literal[n - 1] == '\'') {
    const std::string_view inner(literal.data() + 1, n - 2);
    std::size_t quote = inner.find('\'');
    if (quote == std::string_view::npos) {
      text = inner;
      return LiteralKind::Text;
    }
    scratch.assign(inner.data(), quote);
    while (quote != std::string_view::npos) {
      // Inside, a quote only stands doubled; a single one would end the literal early.
      if (quote + 1 >= inner.size() || inner[quote + 1] != '\'') return LiteralKind::Other;
      scratch += '\'';
      const std::size_t from = quote + 2;
      quote = inner.find('\'', from);
      scratch.append(inner.substr(from, (quote == std::string_view::npos ? inner.size() : quote) - from));
    }
    text = scratch;
    return LiteralKind::Text;
  }
  const std::size_t digits = (n > 0 && literal[0] == '-') ? 1 : 0;
  if (n == digits) return LiteralKind::Other;
  for (std::size_t i = digits; i < n; ++i)
    if (literal[i] < '0' || literal[i] > '9') return LiteralKind::Other;
  // "-9223372036854775808" is an integer to SQLite as well; beyond the 64-bit range SQLite
  // makes a REAL by its own conversion, which the plain route reproduces exactly.
  std::int64_t value = 0;
  const auto result = std::from_chars(literal.data(), literal.data() + n, value);
  if (result.ec != std::errc() || result.ptr != literal.data() + n) return LiteralKind::Other;
  integer = value;
  return LiteralKind::Integer;
}

std::size_t countPlaceholders(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += c == '?';
  return count;
}

// The full statement text: each "?" of the template replaced by its literal.
std::string splice(const std::string& textWithPlaceholders, std::span<const std::string_view> literals) {
  std::size_t size = textWithPlaceholders.size();
  for (std::string_view literal : literals) size += literal.size();
  std::string out;
  out.reserve(size);
  std::size_t next = 0;
  for (char c : textWithPlaceholders) {
    if (c == '?') {
      out += literals[next++];
    } else {
      out += c;
    }
  }
  return out;
}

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
  std::string libraryMessage = kTexts.UnknownError;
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
  throw SqliteError(fill(kTexts.OpenFailed, {fileName, libraryMessage}), rc & 0xFF);
}

SqliteDatabase::~SqliteDatabase() {
  // A statement left unfinalised would keep the connection, and the file, open.
  for (CachedStatement& cached : m_statements)
    if (cached.Statement) sqlite3_finalize(cached.Statement);
  m_statements.clear();
  if (m_handle) sqlite3_close(m_handle);
}

void SqliteDatabase::execute(const std::string& sql) {
  StatementGuard guard;
  const char* rest = nullptr;
  if (sqlite3_prepare_v2(m_handle, sql.c_str(), -1, &guard.Statement, &rest) != SQLITE_OK)
    reportFailure(kTexts.PrepareFailed, sql);
  if (!guard.Statement) reportFailure(kTexts.NoStatement, sql);
  const int rc = sqlite3_step(guard.Statement);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  sqlite3_reset(guard.Statement);
  reportFailure(kTexts.StepFailed, sql);
}

std::string SqliteDatabase::queryText(const std::string& sql) {
  StatementGuard guard;
  if (sqlite3_prepare_v2(m_handle, sql.c_str(), -1, &guard.Statement, nullptr) != SQLITE_OK)
    reportFailure(kTexts.PrepareFailed, sql);
  if (!guard.Statement) reportFailure(kTexts.NoStatement, sql);
  const int rc = sqlite3_step(guard.Statement);
  if (rc == SQLITE_DONE) return {};
  if (rc != SQLITE_ROW) {
    sqlite3_reset(guard.Statement);
    reportFailure(kTexts.StepFailed, sql);
  }
  const unsigned char* text = sqlite3_column_text(guard.Statement, 0);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

SqliteDatabase::CachedStatement& SqliteDatabase::cachedStatement(const std::string& text, std::size_t rows) {
  CachedStatement* entry = nullptr;
  for (CachedStatement& cached : m_statements)
    if (cached.Rows == rows && cached.Text == text) entry = &cached;
  if (!entry) {
    if (m_statements.size() >= kMaxCachedStatements) {
      if (m_statements.front().Statement) sqlite3_finalize(m_statements.front().Statement);
      m_statements.erase(m_statements.begin());
    }
    entry = &m_statements.emplace_back(CachedStatement{text, rows, nullptr, rows * countPlaceholders(text)});
  }
  // A template that cannot be prepared (yet), or not with one parameter per "?", has no
  // statement: the plain route then reports its failure as it would for the full text.
  if (!entry->Statement) {
    const std::string statementText = rows == 1 ? text : repeatedRows(text, rows);
    sqlite3_stmt* statement = nullptr;
    if (!statementText.empty() &&
        sqlite3_prepare_v2(m_handle, statementText.c_str(), -1, &statement, nullptr) == SQLITE_OK && statement &&
        sqlite3_bind_parameter_count(statement) == static_cast<int>(entry->Placeholders)) {
      entry->Statement = statement;
    } else if (statement) {
      sqlite3_finalize(statement);
    }
  }
  return *entry;
}

bool SqliteDatabase::bindLiterals(sqlite3_stmt* statement, std::span<const std::string_view> literals) {
  // Every literal is classified before anything is bound.
  if (m_texts.size() < literals.size()) m_texts.resize(literals.size());
  m_kinds.resize(literals.size());
  m_bound.resize(literals.size());
  m_integers.resize(literals.size());
  for (std::size_t i = 0; i < literals.size(); ++i) {
    m_kinds[i] = static_cast<int>(classifyLiteral(literals[i], m_texts[i], m_bound[i], m_integers[i]));
    if (m_kinds[i] == static_cast<int>(LiteralKind::Other)) return false;
  }

  for (std::size_t i = 0; i < literals.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    switch (static_cast<LiteralKind>(m_kinds[i])) {
      case LiteralKind::Null:
        rc = sqlite3_bind_null(statement, index);
        break;
      case LiteralKind::Text:
        // By byte length, so a U+0000 inside is stored as it stands.
        rc = sqlite3_bind_text64(statement, index, m_bound[i].data(), m_bound[i].size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      case LiteralKind::Integer:
        rc = sqlite3_bind_int64(statement, index, m_integers[i]);
        break;
      case LiteralKind::Other:
        break;
    }
    if (rc != SQLITE_OK) {
      // A value SQLite refuses to bind (too long).
      sqlite3_clear_bindings(statement);
      return false;
    }
  }
  return true;
}

void SqliteDatabase::executeLiterals(const std::string& textWithPlaceholders,
                                     const std::vector<std::string>& literals) {
  m_views.assign(literals.begin(), literals.end());
  executeLiterals(textWithPlaceholders, std::span<const std::string_view>(m_views));
}

void SqliteDatabase::executeLiterals(const std::string& textWithPlaceholders,
                                     std::span<const std::string_view> literals) {
  const CachedStatement& cached = cachedStatement(textWithPlaceholders);
  if (cached.Placeholders != literals.size())
    throw std::invalid_argument("ExecuteLiterals: " + std::to_string(cached.Placeholders) + " placeholders for " +
                                std::to_string(literals.size()) + " literals");
  sqlite3_stmt* statement = cached.Statement;
  // A literal that cannot be bound sends the whole statement the plain way, which gives SQLite's
  // own outcome for it.
  if (!statement || !bindLiterals(statement, literals)) return execute(splice(textWithPlaceholders, literals));
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
    // The bindings stay: the next row binds every parameter again before its step.
    sqlite3_reset(statement);
    return;
  }
  sqlite3_reset(statement);
  SqliteError failure(failureText(kTexts.StepFailed, splice(textWithPlaceholders, literals)), failureCode(),
                      failureSystemError());
  sqlite3_clear_bindings(statement);
  throw failure;
}

bool SqliteDatabase::executeLiteralRows(const std::string& rowTemplate, std::span<const std::string_view> literals,
                                        std::size_t rows) {
  const CachedStatement& cached = cachedStatement(rowTemplate, rows);
  sqlite3_stmt* statement = cached.Statement;
  if (!statement || cached.Placeholders != literals.size() || !bindLiterals(statement, literals)) return false;
  const bool inTransaction = sqlite3_get_autocommit(m_handle) == 0;
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
  if (inTransaction && sqlite3_get_autocommit(m_handle) != 0) {
    // SQLite gave up the whole transaction (a full disk, an I/O error): one by one would only
    // write outside it.
    SqliteError failure(failureText(kTexts.StepFailed, splice(repeatedRows(rowTemplate, rows), literals)),
                        failureCode(), failureSystemError());
    sqlite3_clear_bindings(statement);
    throw failure;
  }
  sqlite3_clear_bindings(statement);
  return false;
}

SqliteError SqliteDatabase::stepFailure(const std::string& shownSql) const {
  return SqliteError(failureText(kTexts.StepFailed, shownSql), failureCode(), failureSystemError());
}

double SqliteDatabase::realOf(std::string_view number) {
  StatementGuard guard;
  const std::string sql = "SELECT CAST(? AS REAL)";
  if (sqlite3_prepare_v2(m_handle, sql.c_str(), -1, &guard.Statement, nullptr) != SQLITE_OK)
    reportFailure(kTexts.PrepareFailed, sql);
  sqlite3_bind_text64(guard.Statement, 1, number.data(), number.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (sqlite3_step(guard.Statement) != SQLITE_ROW) reportFailure(kTexts.StepFailed, sql);
  return sqlite3_column_double(guard.Statement, 0);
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
  std::string libraryMessage = kTexts.UnknownDescription;
  if (code != 0) {
    {
      const char* text = sqlite3_errmsg(m_handle);
      if (text && *text) libraryMessage = text;
    }
  }
  std::string quoted = utf8::left(sql, kQuotedSqlLength);
  if (quoted.size() < sql.size()) quoted += kEllipsis;
  return fill(kTexts.FailureDetail, {message, std::to_string(code), resultCodeText(code), quoted, libraryMessage});
}

}  // namespace dravelo

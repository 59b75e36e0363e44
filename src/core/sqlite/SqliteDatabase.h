#pragma once
// The one place where Dravelo talks to the SQLite library. Every failure of the
// library becomes an SqliteError carrying a complete, readable message.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dravelo {

class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;  // code 0: not known
  SqliteError(const std::string& message, int code, int systemError = 0)
      : std::runtime_error(message), m_code(code), m_systemError(systemError) {}

  // The primary SQLite result code of the failure (SQLITE_CONSTRAINT, SQLITE_BUSY ...), 0 when
  // not known, so callers can tell a locked target from a broken statement without the text.
  int code() const noexcept { return m_code; }
  // The errno of the system call that failed under an I/O, disk-full or cannot-open failure
  // (EFBIG, ENOSPC, EACCES ...), 0 when none is known.
  int systemError() const noexcept { return m_systemError; }
  // The disk refused the file: full (with or without the system's reason), or an I/O failure whose
  // system reason is known (a file too large, a medium or share gone).
  bool isDiskFailure() const noexcept;

 private:
  int m_code = 0;
  int m_systemError = 0;
};

// English name of a primary SQLite result code; unknown codes get a generic text with the number.
std::string resultCodeText(std::int32_t code);

// Library life: call sqliteInitialize() once before the first connection (and before the
// main window), sqliteShutdown() once after the last connection is gone. Results are not examined.
void sqliteInitialize();
// The SQLite library's version ("3.40.1"), for the program's "About" box.
std::string sqliteVersion();
void sqliteShutdown();

// One open connection to one SQLite file, from construction to destruction.
class SqliteDatabase {
 public:
  // Opens (or creates) the file; `fileName` is UTF-8 and reaches the library unchanged. The
  // connection has no mutex of its own: it must not be used by two threads at the same time.
  // A statement that finds the file locked by another connection retries for up to
  // kBusyTimeoutMs before it fails with SQLITE_BUSY.
  // Throws SqliteError and leaves no open connection when the file cannot be opened.
  // `fileLayer` names the SQLite file layer (VFS) to use, the default one when null.
  explicit SqliteDatabase(const std::string& fileName, const char* fileLayer = nullptr);
  virtual ~SqliteDatabase();

  static constexpr int kBusyTimeoutMs = 5000;

  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Prepares, steps once and finalises the first statement of `sql`; anything after it is
  // ignored and rows are not read. Throws SqliteError on failure; the connection stays usable.
  void execute(const std::string& sql);

  // The first column of the first row of `sql` as text ("" when it gives no row or NULL), for
  // checks such as "PRAGMA quick_check" and "SELECT count(*) ...". Throws like execute().
  std::string queryText(const std::string& sql);

  // The failure of the statement that just failed (Statement::step), in execute()'s three-line
  // form, with `shownSql` as the statement it quotes.
  SqliteError stepFailure(const std::string& shownSql) const;
  // The REAL that SQLite makes of `number` as a literal or a CAST: by its own conversion, which
  // need not round as the C library does.
  double realOf(std::string_view number);
  // Whether a transaction is open (BEGIN without its COMMIT or ROLLBACK yet).
  bool inTransaction() const;

 private:
  friend class Statement;
  // The message execute() gives for the connection's current error; the statement text is
  // quoted up to its first 2000 characters, a longer one then ends in "…".
  std::string failureText(const std::string& message, const std::string& sql) const;
  // The connection's current primary result code.
  int failureCode() const;
  // The errno behind the connection's current failure, when it is one of the file's.
  int failureSystemError() const;
  // Turns the connection's current error into an SqliteError.
  [[noreturn]] void reportFailure(const std::string& message, const std::string& sql);

  sqlite3* m_handle = nullptr;
};

}  // namespace dravelo

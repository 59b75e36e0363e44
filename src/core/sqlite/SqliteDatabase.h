#pragma once
// The one place where Dravelo talks to the SQLite library. Every failure of the
// library becomes an SqliteError carrying a complete, readable message.
#include <cstdint>
#include <span>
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

  // Executes the statement that `textWithPlaceholders` becomes when each "?" in it (it holds no
  // other "?") is replaced by the literal of the same position, with the outcome and messages
  // of Execute on that full text. The statement of each template is prepared once and kept;
  // NULL, quoted text and integer literals are bound to it as the values SQLite would make of
  // them (a text holding U+0000 is stored whole), any other literal takes the plain route.
  // Throws std::invalid_argument when the number of "?" and of literals differ.
  void executeLiterals(const std::string& textWithPlaceholders, const std::vector<std::string>& literals);
  // The same with the literals as views, e.g. into one buffer of many rows' literals.
  void executeLiterals(const std::string& textWithPlaceholders, std::span<const std::string_view> literals);

  // Executes `rows` rows of the one-row template `rowTemplate` ("INSERT ... VALUES(...);") as
  // one statement, `literals` holding each row's literals in turn: SQLite's work per statement
  // (its cursors, the AUTOINCREMENT counter) is then done once for all of them. Returns false,
  // having changed nothing, when the rows must go one by one through ExecuteLiterals instead: a
  // template of another form, a literal that cannot be bound, or a failing statement, which
  // SQLite undoes (this takes a rollback journal, in memory or on disk); one by one, the failing
  // row then gives its own message. Throws when the failure also ended the transaction.
  bool executeLiteralRows(const std::string& rowTemplate, std::span<const std::string_view> literals, std::size_t rows);

  // The first column of the first row of `sql` as text ("" when it gives no row or NULL), for
  // checks such as "PRAGMA quick_check" and "SELECT count(*) ...". Throws like Execute.
  std::string queryText(const std::string& sql);

  // The failure of the statement that just failed (Statement::step), in Execute's three-line
  // form, with `shownSql` as the statement it quotes.
  SqliteError stepFailure(const std::string& shownSql) const;
  // The REAL that SQLite makes of `number` as a literal or a CAST: by its own conversion, which
  // need not round as the C library does.
  double realOf(std::string_view number);
  // Whether a transaction is open (BEGIN without its COMMIT or ROLLBACK yet).
  bool inTransaction() const;

 private:
  friend class Statement;
  struct CachedStatement {
    std::string Text;
    std::size_t Rows;          // the statement holds Text's VALUES row this many times
    sqlite3_stmt* Statement;   // nullptr when the template cannot take bound values
    std::size_t Placeholders;  // the "?" in the statement
  };

  // The kept entry of a template (repeated `rows` times), made on first use; prepared again
  // while it has no statement.
  CachedStatement& cachedStatement(const std::string& text, std::size_t rows = 1);
  // Binds each literal as the value SQLite makes of it in a statement text; false, with nothing
  // bound, when one of them cannot be bound.
  bool bindLiterals(sqlite3_stmt* statement, std::span<const std::string_view> literals);
  // The message Execute gives for the connection's current error; the statement text is
  // quoted up to its first 2000 characters, a longer one then ends in "…".
  std::string failureText(const std::string& message, const std::string& sql) const;
  // The connection's current primary result code.
  int failureCode() const;
  // The errno behind the connection's current failure, when it is one of the file's.
  int failureSystemError() const;
  // Turns the connection's current error into an SqliteError.
  [[noreturn]] void reportFailure(const std::string& message, const std::string& sql);

  sqlite3* m_handle = nullptr;
  std::vector<CachedStatement> m_statements;  // finalised before the connection is closed
  // One statement's literals as classified, reused from row to row.
  std::vector<std::string> m_texts;       // unquoted texts, alive until the step is done
  std::vector<std::string_view> m_bound;  // the text bound for each literal
  std::vector<int> m_kinds;
  std::vector<std::int64_t> m_integers;
  std::vector<std::string_view> m_views;  // the literals of the vector form
};

}  // namespace dravelo

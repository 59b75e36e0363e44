#pragma once
// The one place where Dravelo talks to the SQLite library. Every failure of the
// library becomes an ESQLiteException carrying a complete, readable message.
#include <cstdint>
#include <stdexcept>
#include <string>

struct sqlite3;

namespace dravelo {

class ESQLiteException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// English name of a primary SQLite result code; unknown codes get a generic text with the number.
std::string ResultCodeText(std::int32_t code);

// Library life: call SQLiteInitialize once before the first connection (and before the
// main window), SQLiteShutdown once after the last connection is gone. Results are not examined.
void SQLiteInitialize();
void SQLiteShutdown();

// One open connection to one SQLite file, from construction to destruction.
class TSQLiteDatabase {
 public:
  // Opens (or creates) the file; `fileName` is UTF-8 and reaches the library unchanged.
  // Throws ESQLiteException and leaves no open connection when the file cannot be opened.
  explicit TSQLiteDatabase(const std::string& fileName);
  virtual ~TSQLiteDatabase();

  TSQLiteDatabase(const TSQLiteDatabase&) = delete;
  TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

  // Prepares, steps once and finalises the first statement of `sql`; anything after it is
  // ignored and rows are not read. Throws ESQLiteException on failure; the connection stays usable.
  void Execute(const std::string& sql);

 private:
  // Turns the connection's current error into an ESQLiteException.
  [[noreturn]] void ReportFailure(const std::string& message, const std::string& sql);

  sqlite3* FHandle = nullptr;
};

}  // namespace dravelo

#pragma once
// One prepared statement of a connection: prepared once, then bound, stepped and reset for each
// use. Values are bound with their types, never spliced into the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace dravelo {

class SqliteDatabase;

class Statement {
 public:
  // Prepares the first statement of `sql`. A text that cannot be prepared gives a statement
  // that is not valid(); the caller then takes the plain route (SqliteDatabase::execute), which
  // reports the failure in its own words.
  Statement(SqliteDatabase& database, const std::string& sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool valid() const { return m_statement != nullptr; }
  int parameterCount() const;

  // Parameters count from 1. False when SQLite refuses the value (a text too long); the
  // connection's error then tells why.
  bool bindNull(int index);
  bool bindInteger(int index, std::int64_t value);
  bool bindDouble(int index, double value);
  // By byte length, so a U+0000 inside is stored as it stands. The bytes must stay where they
  // are until the step is done.
  bool bindText(int index, std::string_view text);

  // Steps once and resets. False when the statement failed: the connection's error describes
  // it (SqliteDatabase::stepFailure) until the next statement runs.
  bool step();
  void clearBindings();

 private:
  sqlite3_stmt* m_statement = nullptr;
};

// "INSERT ... VALUES(row);" with its row `rows` times, "" when the template is of another form.
std::string repeatedRows(const std::string& rowTemplate, std::size_t rows);

}  // namespace dravelo

#include "sqlite/Statement.h"

#include <sqlite3.h>

#include "sqlite/SqliteDatabase.h"

namespace dravelo {

Statement::Statement(SqliteDatabase& database, const std::string& sql) {
  if (sqlite3_prepare_v2(database.m_handle, sql.c_str(), static_cast<int>(sql.size()) + 1, &m_statement, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
  }
}

Statement::~Statement() {
  if (m_statement) sqlite3_finalize(m_statement);
}

int Statement::parameterCount() const { return m_statement ? sqlite3_bind_parameter_count(m_statement) : 0; }

bool Statement::bindNull(int index) { return sqlite3_bind_null(m_statement, index) == SQLITE_OK; }

bool Statement::bindInteger(int index, std::int64_t value) {
  return sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

bool Statement::bindDouble(int index, double value) {
  return sqlite3_bind_double(m_statement, index, value) == SQLITE_OK;
}

bool Statement::bindText(int index, std::string_view text) {
  return sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
}

bool Statement::step() {
  const int rc = sqlite3_step(m_statement);
  sqlite3_reset(m_statement);
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

void Statement::clearBindings() { sqlite3_clear_bindings(m_statement); }

std::string repeatedRows(const std::string& rowTemplate, std::size_t rows) {
  const std::size_t values = rowTemplate.find("VALUES(");
  const std::size_t close = rowTemplate.rfind(')');
  if (values == std::string::npos || close == std::string::npos || close < values) return {};
  for (std::size_t i = close + 1; i < rowTemplate.size(); ++i)
    if (rowTemplate[i] != ';' && rowTemplate[i] != ' ') return {};
  const std::size_t open = values + 6;
  const std::string_view row(rowTemplate.data() + open, close + 1 - open);
  std::string text(rowTemplate, 0, open);
  text.reserve(open + rows * (row.size() + 1) + 1);
  for (std::size_t i = 0; i < rows; ++i) {
    if (i > 0) text += ',';
    text += row;
  }
  return text + ';';
}

}  // namespace dravelo

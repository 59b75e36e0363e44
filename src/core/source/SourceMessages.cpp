#include "source/SourceMessages.h"

#include "source/SourceDatabase.h"

namespace dravelo::source::detail {

const char* const kCriteriaTypeMismatch = "Data type mismatch in criteria expression.";
const char* const kExpressionTypeMismatch = "Type mismatch in expression.";
const char* const kJoinTypeMismatch = "Type mismatch in JOIN expression.";
const char* const kOverflow = "Overflow";
const char* const kKalListMissing =
    "The Microsoft Jet database engine cannot find the field 'KalList' in any of the tables 'Mereni', "
    "'RevTechnik' and 'MerPristroj'.";
const char* const kKalListAmbiguous =
    "The specified field 'KalList' could refer to more than one table listed in the FROM clause of your SQL "
    "statement.";
const char* const kUnknownQuery = "Unknown query";
const char* const kNotAValidPassword = "Not a valid password.";
const char* const kSourceChanged = "Zdrojová databáze se během exportu změnila.";

std::string missingTableMessage(const std::string& table) {
  return "The Microsoft Jet database engine cannot find the input table or query '" + table +
         "'.  Make sure it exists and that its name is spelled correctly.";
}

std::string linkedTableMessage(const access::LinkedTableInfo& link) {
  if (link.odbc) {
    return "Tabulka " + link.name + " je propojená se zdrojem dat ODBC; otevřete databázi, ve které je uložena.";
  }
  const std::string target = link.target.empty() ? "jiné databáze" : link.target;
  return "Tabulka " + link.name + " je propojená se souborem " + target + "; otevřete přímo ten soubor.";
}

std::string missingColumnMessage(const std::string& column, const std::string& table) {
  return "The Microsoft Jet database engine cannot find the field '" + column + "' in the table '" + table + "'.";
}

std::string notAnIntegerMessage(const std::string& text) { return "'" + text + "' is not a valid integer value"; }

std::string cannotFindFileMessage(const std::string& path) { return "Could not find file '" + path + "'."; }

std::string cannotOpenFileMessage(const std::string& path) {
  return "The Microsoft Jet database engine cannot open the file '" + path +
         "'.  It is already opened exclusively by another user, or you need permission to view its data.";
}

std::string notAFileMessage(const std::string& path) {
  return "The Microsoft Jet database engine cannot open the file '" + path +
         "'.  It is not a file (a device or a pipe).";
}

std::string unrecognizedFormatMessage(const std::string& path, const std::string& reason) {
  return "Unrecognized database format '" + path + "'. (" + reason + ")";
}

std::shared_ptr<const access::Table> requireTable(const access::Database& db, const std::string& name) {
  auto table = db.findTable(name);
  if (!table) {
    if (const access::LinkedTableInfo* link = db.findLinkedTable(name)) throw SourceError(linkedTableMessage(*link));
    throw SourceError(missingTableMessage(name));
  }
  return table;
}

int requireColumn(const access::Table& table, const std::string& column, const std::string& tableName) {
  const int index = table.findColumn(column);
  if (index < 0) throw SourceError(missingColumnMessage(column, tableName));
  return index;
}

}  // namespace dravelo::source::detail

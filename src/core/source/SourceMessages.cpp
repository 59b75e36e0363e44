#include "source/SourceMessages.h"

#include "source/AdoData.h"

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

std::string MissingTableMessage(const std::string& table) {
  return "The Microsoft Jet database engine cannot find the input table or query '" + table +
         "'.  Make sure it exists and that its name is spelled correctly.";
}

std::string LinkedTableMessage(const access::LinkedTableInfo& link) {
  if (link.odbc) {
    return "Tabulka " + link.name + " je propojená se zdrojem dat ODBC; otevřete databázi, ve které je uložena.";
  }
  const std::string target = link.target.empty() ? "jiné databáze" : link.target;
  return "Tabulka " + link.name + " je propojená se souborem " + target + "; otevřete přímo ten soubor.";
}

std::string MissingColumnMessage(const std::string& column, const std::string& table) {
  return "The Microsoft Jet database engine cannot find the field '" + column + "' in the table '" + table + "'.";
}

std::string NotAnIntegerMessage(const std::string& text) { return "'" + text + "' is not a valid integer value"; }

std::string CannotFindFileMessage(const std::string& path) { return "Could not find file '" + path + "'."; }

std::string CannotOpenFileMessage(const std::string& path) {
  return "The Microsoft Jet database engine cannot open the file '" + path +
         "'.  It is already opened exclusively by another user, or you need permission to view its data.";
}

std::string NotAFileMessage(const std::string& path) {
  return "The Microsoft Jet database engine cannot open the file '" + path +
         "'.  It is not a file (a device or a pipe).";
}

std::string UnrecognizedFormatMessage(const std::string& path, const std::string& reason) {
  return "Unrecognized database format '" + path + "'. (" + reason + ")";
}

std::shared_ptr<const access::Table> RequireTable(const access::Database& db, const std::string& name) {
  auto table = db.FindTable(name);
  if (!table) {
    if (const access::LinkedTableInfo* link = db.FindLinkedTable(name)) throw EDatabaseError(LinkedTableMessage(*link));
    throw EDatabaseError(MissingTableMessage(name));
  }
  return table;
}

int RequireColumn(const access::Table& table, const std::string& column, const std::string& tableName) {
  const int index = table.FindColumn(column);
  if (index < 0) throw EDatabaseError(MissingColumnMessage(column, tableName));
  return index;
}

}  // namespace dravelo::source::detail

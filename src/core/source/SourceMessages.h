#pragma once
// Internal: the errors the query layer raises, worded as the database engine words them, and
// the two look-ups of a table or column the queries need that raise them.
#include <memory>
#include <string>

#include "access/AccessFile.h"

namespace dravelo::source::detail {

std::string missingTableMessage(const std::string& table);
// A table the queries need is a link to another database: the link is not followed (its path
// is that of the computer that made it), the user is told which file to open instead.
std::string linkedTableMessage(const access::LinkedTableInfo& link);
std::string missingColumnMessage(const std::string& column, const std::string& table);
extern const char* const kCriteriaTypeMismatch;
extern const char* const kExpressionTypeMismatch;
extern const char* const kJoinTypeMismatch;
extern const char* const kOverflow;
// KalList stands in the measurement query without a table name.
extern const char* const kKalListMissing;
extern const char* const kKalListAmbiguous;
std::string notAnIntegerMessage(const std::string& text);
extern const char* const kUnknownQuery;

// Opening the source file.
std::string cannotFindFileMessage(const std::string& path);
std::string cannotOpenFileMessage(const std::string& path);
std::string notAFileMessage(const std::string& path);
std::string unrecognizedFormatMessage(const std::string& path, const std::string& reason);
extern const char* const kNotAValidPassword;
// A held source whose file changed.
extern const char* const kSourceChanged;

// The table or column, or SourceError with the engine's message (a linked table names its file).
std::shared_ptr<const access::Table> requireTable(const access::Database& db, const std::string& name);
int requireColumn(const access::Table& table, const std::string& column, const std::string& tableName);

}  // namespace dravelo::source::detail

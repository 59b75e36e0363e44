#pragma once
// Internal: the errors the query layer raises, in Czech, each saying what to do, and the two
// look-ups of a table or column the queries need that raise them.
#include <memory>
#include <string>

#include "access/AccessFile.h"

namespace dravelo::source {
enum class QueryKind;
}

namespace dravelo::source::detail {

// Where a result's columns come from, as a Czech place: "v tabulce Spotrebic".
std::string queryPlace(QueryKind query);
std::string tablePlace(const std::string& table);

std::string missingTableMessage(const std::string& table, const std::string& fileName);
// A table the queries need is a link to another database: the link is not followed (its path
// is that of the computer that made it), the user is told which file to open instead.
std::string linkedTableMessage(const access::LinkedTableInfo& link);
// `place` as queryPlace or tablePlace give it.
std::string missingColumnMessage(const std::string& column, const std::string& place);
// A column a query selects rows by is not a number.
std::string criteriaColumnMessage(const std::string& column, const std::string& table);
// A text the measurement query adds to a number is no number.
std::string textNotANumberMessage(const std::string& text);
extern const char* const kExpressionTypeMismatch;
extern const char* const kJoinTypeMismatch;
// An appliance's Id is text and Mereni.Spotrebic_id a number, or the other way round.
extern const char* const kApplianceIdTypeMismatch;
extern const char* const kOverflow;
// KalList stands in the measurement query without a table name.
extern const char* const kKalListMissing;
extern const char* const kKalListAmbiguous;
std::string notAnIntegerMessage(const std::string& text);
extern const char* const kUnknownQuery;

// Opening the source file; `error` is the errno of the failed call.
std::string cannotFindFileMessage(const std::string& path);
std::string cannotOpenFileMessage(const std::string& path, int error);
std::string notAFileMessage(const std::string& path);
extern const char* const kNotAValidPassword;
// A held source whose file changed.
extern const char* const kSourceChanged;

// The table or column, or SourceError with its message (a linked table names its file).
std::shared_ptr<const access::Table> requireTable(const access::Database& db, const std::string& name);
int requireColumn(const access::Table& table, const std::string& column, const std::string& tableName);

}  // namespace dravelo::source::detail

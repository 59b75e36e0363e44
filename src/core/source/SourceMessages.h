#pragma once
// Internal: the errors the query layer raises (source/SourceMessageTexts.h), each saying what to do, and the two
// look-ups of a table or column the queries need that raise them.
#include <memory>
#include <string>

#include "access/AccessFile.h"
#include "common/Message.h"
#include "source/SourceMessageTexts.h"

namespace dravelo::source {
enum class QueryKind;
}

namespace dravelo::source::detail {

// Where a result's columns come from, as a place: "v tabulce Spotrebic".
Message queryPlace(QueryKind query);
Message tablePlace(const std::string& table);

Message missingTableMessage(const std::string& table, const std::string& fileName);
// A table the queries need is a link to another database: the link is not followed (its path
// is that of the computer that made it), the user is told which file to open instead.
Message linkedTableMessage(const access::LinkedTableInfo& link);
// `place` as queryPlace or tablePlace give it.
Message missingColumnMessage(const std::string& column, Message place);
// A column a query selects rows by is not a number.
Message criteriaColumnMessage(const std::string& column, const std::string& table);
// A text the measurement query adds to a number is no number.
Message textNotANumberMessage(const std::string& text);
using texts::kExpressionTypeMismatch;
using texts::kJoinTypeMismatch;
// An appliance's Id is text and Mereni.Spotrebic_id a number, or the other way round.
using texts::kApplianceIdTypeMismatch;
using texts::kOverflow;
// KalList stands in the measurement query without a table name.
using texts::kKalListAmbiguous;
using texts::kKalListMissing;
Message notAnIntegerMessage(const std::string& text);
using texts::kUnknownQuery;

// Opening the source file; `error` is the errno of the failed call.
Message cannotFindFileMessage(const std::string& path);
Message cannotOpenFileMessage(const std::string& path, int error);
Message notAFileMessage(const std::string& path);
inline constexpr const MessageText& kNotAValidPassword = texts::kPasswordProtected;
// A held source whose file changed.
using texts::kSourceChanged;

// The table or column, or SourceError with its message (a linked table names its file).
std::shared_ptr<const access::Table> requireTable(const access::Database& db, const std::string& name);
int requireColumn(const access::Table& table, const std::string& column, const std::string& tableName);

}  // namespace dravelo::source::detail

#pragma once
// A reference for what SQLite stores of a literal in a statement text: the literal rows the
// typed export must match, written the way the program once wrote them.
#include <string>
#include <vector>

#include "sqlite/SqliteDatabase.h"

namespace dravelo::testsupport {

// Executes the statement that `textWithPlaceholders` becomes with each "?" replaced by the
// literal of the same position. NULL, quoted texts and integers within 64 bits are bound as the
// values SQLite makes of them (so a text holding U+0000 is stored whole, which a statement text
// cannot hold); with any other literal the whole text is executed as it reads. Throws
// SqliteError as SqliteDatabase::execute does.
void executeLiterals(SqliteDatabase& db, const std::string& textWithPlaceholders,
                     const std::vector<std::string>& literals);

}  // namespace dravelo::testsupport

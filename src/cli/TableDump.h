#pragma once
// --tables and --dump: the source file's user tables read straight through the Access reader,
// values encoded as JSON the way the reference readings of real Access files are.
#include <ostream>
#include <string>

#include "access/AccessFile.h"

namespace dravelo::cli {

// One line per user table, catalog order: "name<TAB>rows read".
void listTables(const access::Database& db, std::ostream& out);

// Every row of `table` (letter case ignored) as one JSON object per line, columns in
// definition order. Throws std::runtime_error when the table does not exist.
void dumpTable(const access::Database& db, const std::string& table, std::ostream& out);

}  // namespace dravelo::cli

#pragma once
// The schema of the SQLite file that a customer export writes.
#include <array>

namespace dravelo {

// The three CREATE TABLE statements, in the order the export runs them:
// spotrebice (appliances), mereni (measurements), nastaveni (settings).
extern const std::array<const char*, 3> kCreateTableStatements;

}  // namespace dravelo

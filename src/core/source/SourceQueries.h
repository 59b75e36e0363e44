#pragma once
// Internal: the six queries carried out over table reads of the connected source.
#include <cstdint>
#include <string>
#include <vector>

#include "source/ResultTable.h"
#include "source/SourceDatabase.h"
#include "source/SourceState.h"

namespace dravelo::source::detail {

// Runs a query; `id` is the customer or appliance Id it selects by, `columns` the columns it
// reads (SourceQuery::setColumns); `streamed` asks for an appliances result read as it is moved
// through (SourceQuery::setStreamed). Throws SourceError.
ResultTable runQuery(SourceState& source, QueryKind query, const IdValue& id, const std::vector<std::string>& columns,
                     bool streamed = false);

// A customer or appliance Id given as text: optional "-", then decimal digits.
std::int64_t parseIdParameter(const std::string& text);

}  // namespace dravelo::source::detail

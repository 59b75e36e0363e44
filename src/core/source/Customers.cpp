#include "source/Customers.h"

namespace dravelo::source {

std::vector<Customer> listCustomers(SourceDatabase& connection) {
  // Named as the front ends' own data set was named, so that an error reads as it always read.
  SourceQuery dataSet("work", connection);
  dataSet.setQuery(QueryKind::CustomerList);
  dataSet.open();
  QueryCloser closer(dataSet);
  std::vector<Customer> list;
  for (; !dataSet.atEnd(); dataSet.next()) {
    // One expression, as the front ends wrote it, so that a missing column is reported as before.
    const std::string line = dataSet.field("Id").asText() + "=" + dataSet.field("Firma").asText();
    const std::size_t eq = line.find('=');
    list.push_back({line.substr(0, eq), line.substr(eq + 1)});
  }
  return list;
}

}  // namespace dravelo::source

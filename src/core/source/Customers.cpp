#include "source/Customers.h"

#include <utility>

namespace dravelo::source {

std::vector<Customer> listCustomers(SourceDatabase& connection) {
  // Named as the front ends' own data set was named, so that an error reads as it always read.
  SourceQuery dataSet("work", connection);
  dataSet.setQuery(QueryKind::CustomerList);
  dataSet.open();
  QueryCloser closer(dataSet);
  std::vector<Customer> list;
  for (; !dataSet.atEnd(); dataSet.next()) {
    std::string id = dataSet.field("Id").asText();
    std::string company = dataSet.field("Firma").asText();
    // The list line "Id=Firma" is read up to its first "=": an Id text that holds one ends there.
    const std::size_t eq = id.find('=');
    if (eq != std::string::npos) {
      company = id.substr(eq + 1).append("=").append(company);
      id.resize(eq);
    }
    list.push_back({std::move(id), std::move(company)});
  }
  return list;
}

}  // namespace dravelo::source

#include "source/Customers.h"

namespace dravelo::source {

std::vector<Customer> ListCustomers(TADOConnection& connection) {
  // Named as the front ends' own data set was named, so that an error reads as it always read.
  TADODataSet dataSet("ADODataSet_Funkce", connection);
  dataSet.SetQuery(Query::CustomerList);
  dataSet.Open();
  TDataSetCloser closer(dataSet);
  std::vector<Customer> list;
  for (; !dataSet.Eof(); dataSet.Next()) {
    // One expression, as the front ends wrote it, so that a missing column is reported as before.
    const std::string line = dataSet.FieldByName("Id").AsString() + "=" + dataSet.FieldByName("Firma").AsString();
    const std::size_t eq = line.find('=');
    list.push_back({line.substr(0, eq), line.substr(eq + 1)});
  }
  return list;
}

}  // namespace dravelo::source

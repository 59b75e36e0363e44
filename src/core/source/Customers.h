#pragma once
// The customer list as both front ends offer it: one entry per row of the customer list query.
#include <string>
#include <vector>

#include "source/SourceDatabase.h"

namespace dravelo::source {

struct Customer {
  std::string id;    // the "Id=Firma" line before its first "="
  std::string name;  // after it
};

// The rows of QueryKind::CustomerList in its order, Id and Firma read as text. An Id whose text holds
// "=" splits there, as the list line always split. Throws SourceError as the query does; its
// errors name the data set "work".
std::vector<Customer> listCustomers(SourceDatabase& connection);

}  // namespace dravelo::source

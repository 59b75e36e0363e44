#pragma once
// Small source databases for the window tests, written with the project's Access writer.
#include <cstdint>
#include <string>
#include <vector>

namespace dravelo::uitest {

struct FixtureCustomer {
  std::int64_t id;
  std::string company;  // Firma; empty writes NULL
  int appliances = 0;   // each with one measurement
  int retired = 0;      // of these, the first ones have DatumVyrazeni set: taken out of service
};

struct FixtureSource {
  std::vector<FixtureCustomer> customers;
  bool noZakaznik = false;   // no Zakaznik table: the customer list query fails
  bool noSpotrebic = false;  // no Spotrebic table: the appliance query fails
  bool noMereni = false;     // no Mereni table: the export fails in its measurement phase
};

// The shared fixture schema's tables (tests/support/SourceSchema.h), Spotrebic with DatumNakupu,
// a date the grid shows, and Zaruka, a Yes/No column, true for even appliance ids, at its end.
void WriteSource(const std::string& path, const FixtureSource& source);

// The columns of Spotrebic in the order the file holds them.
std::vector<std::string> SpotrebicColumns();

}  // namespace dravelo::uitest

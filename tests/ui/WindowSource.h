#pragma once
// Small source databases for the window tests, written with the project's Access writer.
#include <cstdint>
#include <string>
#include <vector>

namespace dravelo::uitest {

struct TZakaznik {
  std::int64_t id;
  std::string firma;
  int spotrebice = 0;  // appliances, each with one measurement
};

struct TZdroj {
  std::vector<TZakaznik> zakaznici;
  bool bezZakaznik = false;  // no Zakaznik table: the customer list query fails
  bool bezSpotrebic = false;  // no Spotrebic table: the appliance query fails
  bool bezMereni = false;     // no Mereni table: the export fails in its measurement phase
};

// Zakaznik, Spotrebic (its export columns plus DatumNakupu, a date the grid shows),
// Mereni, RevTechnik and MerPristroj.
void WriteSource(const std::string& path, const TZdroj& zdroj);

// The columns of Spotrebic in the order the file holds them.
std::vector<std::string> SpotrebicColumns();

}  // namespace dravelo::uitest

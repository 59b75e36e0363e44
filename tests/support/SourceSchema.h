#pragma once
// The five tables of the inspection program (Zakaznik, RevTechnik, MerPristroj, Spotrebic,
// Mereni) as the sample and benchmark databases hold them, and small helpers for their rows.
#include <string>
#include <vector>

#include "AccessWriter.h"

namespace dravelo::testsupport {

// The tables in the order they are written, without rows.
std::vector<TableData> SourceSchema();

// Access day number (days since 1899-12-30) of a Gregorian date.
double DayNumber(int year, int month, int day);

// A kind of appliance the generated databases draw from: name, type, maker, rated voltage,
// current and power, protection class and the type of a non-fixed appliance.
struct ApplianceKind {
  const char* nazev;
  const char* typ;
  const char* vyrobce;
  int napeti;
  double proud;
  int prikon;
  const char* trida;
  int nepripev;
};
const std::vector<ApplianceKind>& ApplianceKinds();

// Text, or null for an empty string.
Cell TextOrNull(const std::string& s);

}  // namespace dravelo::testsupport

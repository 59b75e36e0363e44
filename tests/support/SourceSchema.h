#pragma once
// The five tables of the inspection program (Zakaznik, RevTechnik, MerPristroj, Spotrebic,
// Mereni) as the sample and benchmark databases hold them, and small helpers for their rows.
#include <string>
#include <vector>

#include "AccessWriter.h"

namespace dravelo::testsupport {

// The tables in the order they are written, without rows: the sample and benchmark databases.
std::vector<TableData> sourceSchema();

// The same tables as the test fixtures write them: in the order the export queries them
// (Zakaznik, Spotrebic, Mereni, RevTechnik, MerPristroj), which the tool's list of tables shows;
// every text as long as Access allows, so that any value a test gives fits; the supply cord's
// length a Single and the two small codes of an appliance Bytes, as the inspection program
// stores them.
std::vector<TableData> fixtureSchema();

// Access day number (days since 1899-12-30) of a Gregorian date.
double dayNumber(int year, int month, int day);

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
const std::vector<ApplianceKind>& applianceKinds();

// Text, or null for an empty string.
Cell textOrNull(const std::string& s);

}  // namespace dravelo::testsupport

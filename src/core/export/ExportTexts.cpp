/*
 * Formats a count for the user in Czech, grouping its digits and choosing the noun form.
 */
#include "export/ExportTexts.h"

namespace dravelo::exporter {

std::string groupedNumber(std::int64_t number) {
  const std::string digits = std::to_string(number);
  const std::size_t first = number < 0 ? 1 : 0;  // after the minus sign
  std::string grouped = digits.substr(0, first);
  for (std::size_t i = first; i < digits.size(); ++i) {
    // With 18987 the remaining digits number 3 at i = 2, giving "18", the space, "987"; `i >
    // first` keeps 123456 from starting with one.
    if (i > first && (digits.size() - i) % 3 == 0) grouped += "\xC2\xA0";  // U+00A0 in UTF-8
    grouped += digits[i];
  }
  return grouped;
}

std::string applianceCountText(std::int64_t count) {
  // Zero and negative counts take the last form, as five and more do.
  const char* form = count == 1 ? "spotřebič" : count >= 2 && count <= 4 ? "spotřebiče" : "spotřebičů";
  return groupedNumber(count) + " " + form;
}

}  // namespace dravelo::exporter

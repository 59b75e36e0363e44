#include "export/ExportTexts.h"

namespace dravelo::exporter {

std::string applianceCountText(std::int64_t count) {
  const char* form = count == 1 ? "spotřebič" : count >= 2 && count <= 4 ? "spotřebiče" : "spotřebičů";
  return std::to_string(count) + " " + form;
}

}  // namespace dravelo::exporter

#include "export/ProposedFileName.h"

#include "common/Dialogy.h"
#include "common/Utf8.h"

namespace dravelo::exporter {

std::string proposedFileName(const std::string& companyName) {
  std::string name = BezDiakritiky(companyName);
  name = OdstranitZnak(name, U'.');
  name = OdstranitZnak(name, U' ');
  return utf8::CutToBytes(NahraditNepovolene(name), kMaxProposedNameBytes);
}

}  // namespace dravelo::exporter

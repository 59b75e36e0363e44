#include "export/ProposedFileName.h"

#include "common/FileNameText.h"
#include "common/Utf8.h"

namespace dravelo::exporter {

std::string proposedFileName(const std::string& companyName) {
  std::string name = withoutDiacritics(companyName);
  name = withoutCharacter(name, U'.');
  name = withoutCharacter(name, U' ');
  name = utf8::cutToBytes(replaceForbiddenCharacters(name), kMaxProposedNameBytes);
  // "CON.sqlite" would be the console on Windows, not a file.
  if (isWindowsDeviceName(name)) name += "_";
  return name;
}

}  // namespace dravelo::exporter

/*
 * Reduces a company name to a file name; the byte cut comes last, so the limit holds for the text
 * after all replacements.
 */
#include "export/ProposedFileName.h"

#include "common/FileNameText.h"
#include "common/Utf8.h"

namespace dravelo::exporter {

std::string proposedFileName(const std::string& companyName) {
  std::string name = withoutDiacritics(companyName);
  name = withoutCharacter(name, U'.');
  name = withoutCharacter(name, U' ');
  return utf8::cutToBytes(replaceForbiddenCharacters(name), kMaxProposedNameBytes);
}

}  // namespace dravelo::exporter

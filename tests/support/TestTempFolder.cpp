#include "TestTempFolder.h"

#include <stdlib.h>

#include <stdexcept>

namespace dravelo::testsupport {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dravelo-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  m_path = pattern;
}

TempFolder::~TempFolder() {
  // Tests may take the rights away to make writes fail; give them back so that removal works.
  std::error_code ignored;
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(m_path, ignored);
}

}  // namespace dravelo::testsupport

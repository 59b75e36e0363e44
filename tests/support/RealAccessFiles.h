#pragma once
// The real Access files the tests read (DRAVELO_REAL_ACCESS_DIR, ../shared/real-access/files),
// named here rather than found in the folder, so that their tests exist, and are skipped with a
// reason, also in a checkout without it. ReferenceFiles.AreThere checks the folder against this.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The real files live outside the repository (cmake -DDRAVELO_REAL_ACCESS_DIR): without their
// folder, a test that reads them is skipped with that reason, not failed.
#define SKIP_WITHOUT_REAL_FILES(folder)                                                \
  if (!std::filesystem::is_directory(folder))                                          \
  GTEST_SKIP() << "no real Access files in " << std::filesystem::path(folder).string() \
               << " (cmake -DDRAVELO_REAL_ACCESS_DIR=FOLDER)"

namespace dravelo::realfiles {

struct RealFile {
  const char* name;
  // The reference reader reads it; it cannot read the RC4-encoded and the encrypted files.
  bool referenceOpened;
};

inline const std::vector<RealFile>& all() {
  static const std::vector<RealFile> kFiles = {
      {"accdb2007-test.accdb", true},
      {"accdb2010-emoji.accdb", true},
      {"accdb2010-encrypted.accdb", false},
      {"accdb2019-ext-date.accdb", true},
      {"jet3-encoded.mdb", false},
      {"jet3-index-codes.mdb", true},
      {"jet3-many-rows.mdb", true},
      {"jet3-ole-memo.mdb", true},
      {"jet3-sparse-nulls.mdb", true},
      {"jet3-test.mdb", true},
      {"jet4-2003-no-password.mdb", true},
      {"jet4-2003-password.mdb", true},
      {"jet4-adox-no-tables.mdb", true},
      {"jet4-deleted-columns.mdb", true},
      {"jet4-deleted-rows.mdb", true},
      {"jet4-encoded.mdb", false},
      {"jet4-fixed-text.mdb", true},
      {"jet4-many-deleted-rows.mdb", true},
      {"jet4-many-rows.mdb", true},
      {"jet4-no-password.mdb", true},
      {"jet4-numeric.mdb", true},
      {"jet4-ole-memo.mdb", true},
      {"jet4-overflow.mdb", true},
      {"jet4-password.mdb", true},
      {"jet4-test.mdb", true},
      {"jet4-unicode-compressed.mdb", true},
  };
  return kFiles;
}

// The names of the files whose name ends in the extension (".mdb", ".accdb"), in the list's order.
inline std::vector<std::string> withExtension(const std::string& extension, bool onlyReferenceOpened = false) {
  std::vector<std::string> names;
  for (const RealFile& file : all()) {
    const std::string name = file.name;
    if (name.size() > extension.size() && name.ends_with(extension) && (file.referenceOpened || !onlyReferenceOpened))
      names.push_back(name);
  }
  return names;
}

}  // namespace dravelo::realfiles

/*
 * Registers a copy of SQLite's "unix-none" file layer under a name of its own, with the full-path
 * step replaced by a plain copy of the given name.
 */
#include "platform/SqliteOwnFiles.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace dravelo::sqlite_own_files {

namespace {

sqlite3_vfs ownFiles;

int pathAsGiven(sqlite3_vfs*, const char* name, int size, char* out) {
  const std::size_t length = std::strlen(name);
  // The terminating zero must fit too: a name of 512 bytes needs a size of 513.
  if (length + 1 > static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
  std::memcpy(out, name, length + 1);
  return SQLITE_OK;
}

}  // namespace

const char* layerName() {
  static std::once_flag registered;
  static const char* name = nullptr;
  std::call_once(registered, [] {
    sqlite3_vfs* unlocked = sqlite3_vfs_find("unix-none");
    // The name then stays null for good, since call_once does not run this again.
    if (!unlocked) return;
    ownFiles = *unlocked;
    ownFiles.zName = "dravelo-own-file";
    ownFiles.pNext = nullptr;
    ownFiles.xFullPathname = pathAsGiven;
    if (sqlite3_vfs_register(&ownFiles, 0) == SQLITE_OK) name = ownFiles.zName;
  });
  return name;
}

}  // namespace dravelo::sqlite_own_files

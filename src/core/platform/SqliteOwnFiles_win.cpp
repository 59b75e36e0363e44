#include "platform/SqliteOwnFiles.h"

namespace dravelo::sqlite_own_files {

// Windows' file layer without locking; paths there are plain paths within the held folder.
const char* layerName() { return "win32-none"; }

}  // namespace dravelo::sqlite_own_files

// Dravelo: start-up and shut-down. The SQLite library is initialised before the window
// exists and shut down only after the window and the application object are gone.
#include "DisplayCheck.h"
#include "WindowProgram.h"
#include "platform/MemoryArenas.h"
#include "platform/StopSignals.h"
#include "sqlite/SqliteDatabase.h"

int main(int argc, char** argv) {
  if (!dravelo::app::displayAvailable(argc, argv)) return dravelo::app::kNoDisplayStatus;
  dravelo::app::reportPlatformFailure();
  dravelo::limitMemoryArenas();
  dravelo::stop_signals::install();
  dravelo::sqliteInitialize();
  const int result = dravelo::ui::runWindowProgram(argc, argv);
  dravelo::sqliteShutdown();
  if (const int signal = dravelo::stop_signals::received()) return dravelo::stop_signals::exitStatus(signal);
  return result;
}

// The window tests share one application object, as the program does.
#include <gtest/gtest.h>

#include <QByteArray>

#include "Application.h"
#include "common/NumberFormat.h"
#include "sqlite/SqliteDatabase.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  dravelo::setDecimalSeparator(",");
  dravelo::sqliteInitialize();
  int result = 0;
  {
    dravelo::ui::Application application(argc, argv);
    // Tests close windows outside the event loop; that must not end a later loop.
    application.setQuitOnLastWindowClosed(false);
    result = RUN_ALL_TESTS();
  }
  dravelo::sqliteShutdown();
  return result;
}

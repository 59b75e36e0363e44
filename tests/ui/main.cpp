// The window tests share one application object, as the program does.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include "Application.h"
#include "common/NumberFormat.h"
#include "sqlite/SqliteDatabase.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // What the window remembers goes to a folder of this run, never to the user's own settings.
  const QTemporaryDir config;
  if (!config.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  // Without a login session (CI, the build listing these tests) Qt has no runtime folder and says
  // so at every start: a private one of this run (QTemporaryDir makes it 0700, as Qt wants it).
  const QTemporaryDir runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
#ifdef Q_OS_WIN
  // There it goes to the registry: a key of this run, removed at its end.
  const QString runKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
  qputenv("DRAVELO_SETTINGS_KEY", ("HKEY_CURRENT_USER\\Software\\Dravelo-tests\\" + runKey).toUtf8());
#endif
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
#ifdef Q_OS_WIN
  QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Dravelo-tests"), QSettings::NativeFormat).remove(runKey);
#endif
  return result;
}

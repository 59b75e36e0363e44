// Dravelo: start-up and shut-down. The SQLite library is initialised before the window
// exists and shut down only after the window and the application object are gone.
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include "Application.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "common/MemoryArenas.h"
#include "common/StopSignals.h"
#include "sqlite/SqliteDatabase.h"

int main(int argc, char** argv) {
  dravelo::limitMemoryArenas();
  dravelo::stop_signals::install();
  dravelo::sqliteInitialize();
  int result = 0;
  {
    dravelo::ui::Application application(argc, argv);
    // Matches the desktop entry, so that the desktop shows the entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("cz.dravelo.Dravelo"));
    // Drawn by Qt's SVG image plugin (libqt6svg6).
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/dravelo.svg")));
    dravelo::ui::QtDialogs dialogs;
    application.setDialogs(&dialogs);
    {
      dravelo::ui::MainWindow window(dialogs);
      window.show();
      // "dravelo SOUBOR.mdb" (a file manager, the menu's %f): opened once the loop runs, so that
      // a failed connection can end it.
      const QStringList arguments = QCoreApplication::arguments();
      if (arguments.size() > 1) {
        const QString& path = arguments.at(1);
        QTimer::singleShot(0, &window,
                           [&window, path] { dravelo::ui::runHandler([&window, &path] { window.openFile(path); }); });
      }
      result = application.exec();
      application.setDialogs(nullptr);
    }
  }
  dravelo::sqliteShutdown();
  if (const int signal = dravelo::stop_signals::received()) return dravelo::stop_signals::exitStatus(signal);
  return result;
}

#include "WindowProgram.h"

#include <QFile>
#include <QIcon>
#include <QSessionManager>
#include <QStringList>
#include <QTimer>

#include "Application.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "platform/StopSignals.h"

namespace dravelo::ui {

namespace {
// The number of SIGTERM, which the end of a session sends on Linux.
[[maybe_unused]] constexpr int kSessionEndSignal = 15;
}  // namespace

int runWindowProgram(int& argc, char** argv, const std::function<void(MainWindow&)>& started) {
  Application application(argc, argv);
  // Matches the desktop entry, so that the desktop shows the entry's name and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("cz.dravelo.Dravelo"));
  // Built into the program: the SVG drawn by Qt's SVG image plugin (libqt6svg6); a Windows build,
  // which has no such plugin, carries it drawn as PNG.
  QGuiApplication::setWindowIcon(QIcon(QFile::exists(QStringLiteral(":/dravelo.svg"))
                                           ? QStringLiteral(":/dravelo.svg")
                                           : QStringLiteral(":/dravelo.png")));
#ifdef Q_OS_WIN
  // Log-off and shut-down end the program as SIGTERM does on Linux: a running export stops and
  // removes its unfinished file, then the window closes.
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &application,
                   [](QSessionManager&) { stop_signals::request(kSessionEndSignal); });
#endif
  QtDialogs dialogs;
  application.setDialogs(&dialogs);
  int result = 0;
  {
    MainWindow window(dialogs);
    window.show();
    const QStringList arguments = QCoreApplication::arguments();
    QTimer::singleShot(0, &window, [&window, &started, arguments] {
      if (arguments.size() > 1) runHandler([&window, &arguments] { window.openFile(arguments.at(1)); });
      if (started) started(window);
    });
    result = QCoreApplication::exec();
    application.setDialogs(nullptr);
  }
  return result;
}

}  // namespace dravelo::ui

#include "WindowProgram.h"

#include <QIcon>
#include <QStringList>
#include <QTimer>

#include "Application.h"
#include "Dialogs.h"
#include "MainWindow.h"

namespace dravelo::ui {

int runWindowProgram(int& argc, char** argv, const std::function<void(MainWindow&)>& started) {
  Application application(argc, argv);
  // Matches the desktop entry, so that the desktop shows the entry's name and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("cz.dravelo.Dravelo"));
  // Built into the program; drawn by Qt's SVG image plugin (libqt6svg6).
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/dravelo.svg")));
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

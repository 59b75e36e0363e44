// The window's start-up on a database named on the command line, as the program does it, up
// to the moment the window shows the database's customers; then the process ends. It is timed
// from outside, as a whole process (bench/run runs it under hyperfine), so that loading the
// libraries, Qt's platform and fonts count as a user waits for them.
//
//   bench_startup <database.mdb>      exit status 0 once the customers are shown, 1 otherwise
#include <QComboBox>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "MainWindow.h"
#include "WindowProgram.h"
#include "platform/MemoryArenas.h"
#include "sqlite/SqliteDatabase.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_startup <database.mdb>\n");
    return 2;
  }
  dravelo::limitMemoryArenas();
  dravelo::sqliteInitialize();
  int result = 1;
  // The program's own start, which opens the database named on the command line.
  dravelo::ui::runWindowProgram(argc, argv, [&result](dravelo::ui::MainWindow& window) {
    // The file opens beside the window: the start ends once its customers are listed.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, &result, poll] {
      if (window.isLoading()) return;
      poll->stop();
      const auto* customers = window.findChild<QComboBox*>(QStringLiteral("customerBox"));
      result = customers != nullptr && customers->count() > 0 ? 0 : 1;
      // Ends once the window has drawn the list: the paint requests are already queued.
      QTimer::singleShot(0, &QCoreApplication::quit);
    });
    poll->start(1);
  });
  dravelo::sqliteShutdown();
  return result;
}

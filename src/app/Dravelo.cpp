// Dravelo: start-up and shut-down. The SQLite library is initialised before the window
// exists and shut down only after the window and the application object are gone.
#include "Aplikace.h"
#include "DialogSeam.h"
#include "Hlavni_f.h"
#include "sqlite/SQLiteWrap.h"

int main(int argc, char** argv) {
  dravelo::SQLiteInitialize();
  int result = 0;
  {
    dravelo::ui::TAplikace application(argc, argv);
    dravelo::ui::TQtDialogy dialogy;
    application.SetDialogy(&dialogy);
    {
      dravelo::ui::THlavni hlavni(dialogy);
      hlavni.show();
      result = application.exec();
      application.SetDialogy(nullptr);
    }
  }
  dravelo::SQLiteShutdown();
  return result;
}

#pragma once
// The window program from its application object to the end of its event loop, shared by main
// and the start-up benchmark so that both start exactly alike.
#include <functional>

namespace dravelo::ui {

class MainWindow;

// Makes the application object (texts in the user's language, fonts, the error box) with the desktop's name and
// icon for the program, shows the main window and runs the event loop. Once the loop runs, the
// database named on the command line ("dravelo SOUBOR.mdb", as a file manager starts it) is
// opened, so that a failed connection can end the loop, and then `started` is called. Returns
// the loop's exit code.
int runWindowProgram(int& argc, char** argv, const std::function<void(MainWindow&)>& started = {});

}  // namespace dravelo::ui

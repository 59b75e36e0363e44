// Whether the window can reach a display, asked before the application object exists: without
// one, Qt's platform plugin fails with an English advice to reinstall and aborts.
#pragma once

namespace dravelo::app {

// False, after a Czech message on stderr, when the window system Qt would use has no display in
// the environment (Linux: xcb needs DISPLAY, wayland WAYLAND_DISPLAY; a -platform argument or
// QT_QPA_PLATFORM chooses, as in Qt). Always true elsewhere.
bool displayAvailable(int argc, char** argv);

// Until the platform plugin is up, Qt's fatal failure to load one ends the program with a Czech
// message and status 1 instead of an abort.
void reportPlatformFailure();

// The status of a program that found no display.
inline constexpr int kNoDisplayStatus = 1;

}  // namespace dravelo::app

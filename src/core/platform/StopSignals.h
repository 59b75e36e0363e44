#pragma once
// The signals that ask a program to stop (Ctrl+C, the end of a session, a closed terminal):
// caught, so that a running export can remove its unfinished file before the program ends.
// Linux: SIGINT, SIGTERM and SIGHUP. Windows: the console's Ctrl+C and Ctrl+Break (as SIGINT),
// its closing (SIGHUP), log-off and shut-down (SIGTERM), told by the console's control handler.
namespace dravelo::stop_signals {

// Catches the stop signals from now on; each only records that it came.
void install();
// Records `signal` as if it had come: a window told by its own system that the session ends.
void request(int signal) noexcept;
// The first stop signal received since install, 0 when none came.
int received() noexcept;
// Forgets the signal received and empties the notifier, for a program that handled it and goes
// on (the tests).
void forget() noexcept;
// A descriptor that becomes readable when a stop signal comes, for an event loop; -1 before
// install, and always on Windows, where an event loop looks at received() now and then.
int notifierDescriptor() noexcept;
// Empties the notifier once its event loop has seen it; the signal stays received.
void drainNotifier() noexcept;
// Holds the program where it is, for a test to act at a known moment: on Linux it stops
// (SIGSTOP) until continued; on Windows, which has no such stop, it waits until a stop signal
// comes (at most a minute).
void holdForTest();
// The exit status of a program that ends because of `signal`: 128 plus its number.
inline int exitStatus(int signal) { return 128 + signal; }

}  // namespace dravelo::stop_signals

#pragma once
// The signals that ask a program to stop (Ctrl+C, the end of a session, a closed terminal):
// caught, so that a running export can remove its unfinished file before the program ends.
namespace dravelo::stop_signals {

// Catches SIGINT, SIGTERM and SIGHUP from now on; each only records that it came.
void install();
// The first stop signal received since Install, 0 when none came.
int received() noexcept;
// Forgets the signal received and empties the notifier, for a program that handled it and goes
// on (the tests).
void forget() noexcept;
// A descriptor that becomes readable when a stop signal comes, for an event loop; -1 before
// Install.
int notifierDescriptor() noexcept;
// The exit status of a program that ends because of `signal`: 128 plus its number.
inline int exitStatus(int signal) { return 128 + signal; }

}  // namespace dravelo::stop_signals

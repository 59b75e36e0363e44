#pragma once
// SQLite reports a failed write as "disk I/O error" or "database or disk is full" and keeps the
// system's reason to itself. Its file layers (Unix and Windows) let a program wrap the system
// calls they make: the write calls are wrapped so that the reason (a full disk, a file too large, a medium gone)
// can be told to the user.
namespace dravelo::sqlite_write_errors {

// Wraps the write calls of SQLite's default file layer. Call once, before the first connection.
void install();
// The system's error code of the last failed write on this thread since the last call, then forgets it; 0
// when no write failed.
int takeLast() noexcept;

}  // namespace dravelo::sqlite_write_errors

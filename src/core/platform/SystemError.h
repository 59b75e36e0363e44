#pragma once
// The system's reason for a failed call, in Czech, for messages the user reads.
#include <string>

namespace dravelo {

// The common error codes of the system (errno on Linux, GetLastError on Windows) in Czech
// ("Přístup odepřen"), the system's own text for the rest; no full stop at the end.
std::string systemReason(int error);

// The error says the disk has no room for the file: no space, a quota, a file too large for it.
bool isOutOfSpaceError(int error);

}  // namespace dravelo

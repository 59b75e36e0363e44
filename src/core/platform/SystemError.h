#pragma once
// The system's reason for a failed call, in the user's words, for messages the user reads.
#include <string>

#include "platform/UserLanguage.h"

namespace dravelo {

// The common error codes of the system (errno on Linux, GetLastError on Windows) in `language`
// ("Přístup odepřen", "Access denied"), the system's own text for the rest; no full stop at the end.
std::string systemReason(int error, Language language = Language::Czech);

// The text of `language` of a pair.
inline const char* inLanguage(Language language, const char* czech, const char* english) {
  return language == Language::English ? english : czech;
}

// The error says the disk has no room for the file: no space, a quota, a file too large for it.
bool isOutOfSpaceError(int error);

}  // namespace dravelo

#pragma once
// Text utilities that turn a company name into a proposed file name, and cut a file's name out
// of its path. They work on characters (code points) of UTF-8 text; malformed bytes pass through
// unchanged.
#include <string>
#include <string_view>

#include "common/Message.h"

namespace dravelo {

// The text without every occurrence of `c` (case matters).
std::string withoutCharacter(std::string_view text, char32_t c);

// Every character not allowed in a file name (* / \ : ; < = > ? [ ] | " and the double
// quotation marks U+201C, U+201D, U+201E) and every control character (U+0000-U+001F,
// U+007F-U+009F) becomes "_"; nothing else changes.
std::string replaceForbiddenCharacters(std::string_view text);

// A name Windows gives a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, case ignored),
// alone or before an extension: a file of that name would be the device.
bool isWindowsDeviceName(std::string_view name);

// Why Windows' disks (NTFS, FAT, exFAT, a share) refuse `name` as a file name, a sentence; empty
// when they take it. The second is its Czech rendering.
Message windowsNameProblemMessage(std::string_view name);
std::string windowsNameProblem(std::string_view name);

// The Czech (and a few other) accented letters of the table become plain letters;
// every other character, among them the capitals Ä Ë Ő Ö Ů Ű Ü, stays.
std::string withoutDiacritics(std::string_view text);

// The part of `path` after its last separator ("/", on Windows also "\\"): the file's own name;
// the whole path when it has no separator, empty when it ends in one.
std::string fileNameOf(std::string_view path);

}  // namespace dravelo

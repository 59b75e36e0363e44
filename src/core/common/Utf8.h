#pragma once
// UTF-8 helpers shared by the core: text inside Dravelo is UTF-8 everywhere,
// and lengths that users see are counted in characters (code points).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dravelo::utf8 {

// Decodes UTF-8 into code points. Malformed bytes become U+FFFD, one per byte,
// so decoding never fails and never loses the rest of the text.
std::u32string decode(std::string_view text);

// Reads the code point at byte `pos` and advances `pos` past it; a malformed byte yields
// U+FFFD and advances by one, so callers can copy malformed bytes through unchanged.
char32_t decodeNext(std::string_view text, std::size_t& pos);

// Encodes code points as UTF-8. Surrogates and values above U+10FFFF become U+FFFD.
std::string encode(std::u32string_view codePoints);
void append(std::string& out, char32_t codePoint);

// Number of code points (a malformed byte counts as one).
std::size_t length(std::string_view text);

// The first `count` code points of `text`.
std::string left(std::string_view text, std::size_t count);

// The longest start of `text` that has at most `maxBytes` bytes and ends at a character
// boundary: a multi-byte sequence is never split (a malformed byte counts as one character).
// Used to keep a file name within the file system's limit in bytes.
std::string cutToBytes(std::string_view text, std::size_t maxBytes);

// `text` shown on exactly one line, e.g. a company name in a list printed line by line: a
// backslash becomes "\\", newline, carriage return and tab "\n", "\r" and "\t", every other
// control character (U+0000-U+001F, U+007F-U+009F) and the line and paragraph separators
// U+2028 and U+2029 "\xHH" (code points below 0x100) or "\uHHHH", in uppercase hex. A malformed
// byte becomes "\xHH" of the byte, so the result is valid UTF-8. Every other character stays.
std::string oneLine(std::string_view text);
// A path as messages and the window show it: as oneLine, but a backslash stays (Windows'
// separator), and the characters that reorder text (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) become "\uHHHH" too, so that a name cannot show itself as another.
std::string visiblePath(std::string_view path);
// A message as an error box or the console shows it: a full stop added when its last character
// sorts after "." (a letter, a digit, a closing quote; every character beyond ASCII too).
std::string withFullStop(std::string message);

// Simple case folding for the scripts Dravelo meets (ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic basics): used to match table and column names with letter case ignored.
char32_t foldCase(char32_t c);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// The text with every character folded so; a malformed byte passes as it came.
std::string foldedCase(std::string_view text);

}  // namespace dravelo::utf8

#include "common/FileNameText.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/CommonMessages.h"
#include "common/Utf8.h"
#include "platform/FileSystem.h"

namespace dravelo {

namespace {

constexpr char32_t kDrop = 0xFFFFFFFF;

// Calls `map` for each character; its result replaces it, kDrop removes it. Characters
// are kept as their original bytes, so a malformed byte is never turned into U+FFFD.
template <typename Map>
std::string mapCharacters(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = utf8::decodeNext(text, i);
    const char32_t mapped = map(c);
    if (mapped == kDrop) continue;
    if (mapped == c)
      out.append(text.substr(start, i - start));
    else
      utf8::append(out, mapped);
  }
  return out;
}

// The quotation marks and the backslash too: Windows' disks, where the files travel, refuse
// them (the curly quotes are folded to '"' by some of them).
constexpr std::array<char32_t, 16> kNotAllowed = {U'*', U'/', U':', U';',      U'<',      U'=',      U'>', U'?',
                                                  U'[', U']', U'|', U'\u201E', U'\u201C', U'\u201D', U'"', U'\\'};

// The accented letters that lose their accent, sorted by code point.
constexpr std::array<std::pair<char32_t, char32_t>, 35> kPlainLetters = {{
    {U'\u00C1', U'A'}, {U'\u00C9', U'E'}, {U'\u00CD', U'I'}, {U'\u00D3', U'O'}, {U'\u00DA', U'U'}, {U'\u00DD', U'Y'},
    {U'\u00E1', U'a'}, {U'\u00E4', U'a'}, {U'\u00E9', U'e'}, {U'\u00EB', U'e'}, {U'\u00ED', U'i'}, {U'\u00F3', U'o'},
    {U'\u00F6', U'o'}, {U'\u00FA', U'u'}, {U'\u00FC', U'u'}, {U'\u00FD', U'y'}, {U'\u010C', U'C'}, {U'\u010D', U'c'},
    {U'\u010E', U'D'}, {U'\u010F', U'd'}, {U'\u011A', U'E'}, {U'\u011B', U'e'}, {U'\u0147', U'N'}, {U'\u0148', U'n'},
    {U'\u0151', U'o'}, {U'\u0158', U'R'}, {U'\u0159', U'r'}, {U'\u0160', U'S'}, {U'\u0161', U's'}, {U'\u0164', U'T'},
    {U'\u0165', U't'}, {U'\u016F', U'u'}, {U'\u0171', U'u'}, {U'\u017D', U'Z'}, {U'\u017E', U'z'},
}};

}  // namespace

std::string withoutCharacter(std::string_view text, char32_t c) {
  return mapCharacters(text, [c](char32_t ch) { return ch == c ? kDrop : ch; });
}

std::string replaceForbiddenCharacters(std::string_view text) {
  return mapCharacters(text, [](char32_t ch) {
    // A control character is no use in a file name, and a NUL would end it at the system.
    const bool control = ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
    return control || std::find(kNotAllowed.begin(), kNotAllowed.end(), ch) != kNotAllowed.end() ? U'_' : ch;
  });
}

bool isWindowsDeviceName(std::string_view name) {
  // The device is meant whatever follows the first full stop, and blanks before it are ignored.
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9';
}

Message windowsNameProblemMessage(std::string_view name) {
  constexpr std::string_view kForbidden = "\"\\/:*?<>|";
  const std::u32string characters = utf8::decode(name);
  for (char32_t c : characters) {
    if (c < 0x20) return message(texts::kNameControlCharacters);
    if (c < 0x80 && kForbidden.find(static_cast<char>(c)) != std::string_view::npos)
      return message(texts::kNameForbiddenCharacter, {plainText(std::string(1, static_cast<char>(c)))});
  }
  if (name.empty()) return message(texts::kNameEmpty);
  if (name.back() == ' ' || name.back() == '.') return message(texts::kNameEnd);
  if (isWindowsDeviceName(name))
    return message(texts::kNameDevice, {plainText(std::string(name.substr(0, name.find('.'))))});
  std::size_t units = 0;
  for (char32_t c : characters) units += c > 0xFFFF ? 2 : 1;
  if (units > 255) return message(texts::kNameTooLong);
  return {};
}

std::string windowsNameProblem(std::string_view name) {
  return render(windowsNameProblemMessage(name), Language::Czech);
}

std::string withoutDiacritics(std::string_view text) {
  return mapCharacters(text, [](char32_t ch) {
    const auto it = std::lower_bound(kPlainLetters.begin(), kPlainLetters.end(), ch,
                                     [](const auto& entry, char32_t key) { return entry.first < key; });
    return it != kPlainLetters.end() && it->first == ch ? it->second : ch;
  });
}

std::string fileNameOf(std::string_view path) {
  const std::size_t separator = path.find_last_of(pathSeparators());
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

}  // namespace dravelo

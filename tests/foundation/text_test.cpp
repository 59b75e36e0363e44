#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/FileNameText.h"
#include "common/NumberFormat.h"
#include "common/Utf8.h"
#include "export/ProposedFileName.h"

namespace dravelo {
namespace {

struct Case {
  std::string text;
  std::string expected;
};

TEST(WithoutDiacritics, ReplacesTheTableLettersOnly) {
  const Case cases[] = {
      {"", ""},
      {"Příliš žluťoučký kůň", "Prilis zlutoucky kun"},
      {"ŽLUŤOUČKÝ KŮŇ", "ZLUTOUCKY KŮN"},
      {"Müller", "Muller"},
      {"MÜLLER", "MÜLLER"},
      {"ŠŤŽšťžÁČÉĚÍĎŇÓŘÚÝáäčéëěíďňóőöřůúűüý", "STZstzACEEIDNORUYaaceeeidnoooruuuuy"},
      {"ÄËŐÖŮŰÜ", "ÄËŐÖŮŰÜ"},
      {"ĽľĹĺŔŕÔôŁłŚś", "ĽľĹĺŔŕÔôŁłŚś"},
      // A decomposed letter (S + combining caron) is not in the table.
      {"S\u030C", "S\u030C"},
      {"Čaj 𝄞 \xFF ok", "Caj 𝄞 \xFF ok"},  // a malformed byte passes as it came
  };
  for (const auto& c : cases) EXPECT_EQ(withoutDiacritics(c.text), c.expected) << c.text;
}

TEST(ReplaceForbiddenCharacters, ReplacesForbiddenAndControlCharactersOnly) {
  const Case cases[] = {
      {"", ""},
      {"„Firma“ s.r.o.", "_Firma_ s.r.o."},
      {"A/B\\C", "A_B_C"},
      {"*/:;<=>?[]|„", "____________"},
      // Windows' disks refuse the quotation marks and the backslash too.
      {"\"“”\\. ", "____. "},
      {"Čistá: firma?", "Čistá_ firma_"},
      // A NUL would end the file name at the system; other control characters have no place in it.
      {std::string("a\0b", 3), "a_b"},
      {std::string("\0", 1), "_"},
      {"Firma\nDruhý řádek", "Firma_Druhý řádek"},
      {"Firma\r\n", "Firma__"},
      {"A\tB", "A_B"},
      {"\x01\x1B\x1F", "___"},
      {"A\x7F"
       "B",
       "A_B"},
      {"A\u0080B\u0085C\u009F", "A_B_C_"},
      // Neighbours of the control ranges stay.
      {" ~\u00A0\u00A1\u2028", " ~\u00A0\u00A1\u2028"},
      // A malformed byte is not U+0085 and passes as it came.
      {"A\x85"
       "B",
       "A\x85"
       "B"},
  };
  for (const auto& c : cases) EXPECT_EQ(replaceForbiddenCharacters(c.text), c.expected) << c.text;
}

// What Windows' disks refuse is refused before an export starts, with a reason naming it.
TEST(WindowsNames, RefusesWhatWindowsDisksRefuse) {
  const Case cases[] = {
      {"Firma.sqlite", ""},
      {"Zákazníci 😀.sqlite", ""},
      {"CONSOLE.sqlite", ""},
      {"COM0.sqlite", ""},
      {".skryty.sqlite", ""},
      {"a:b.sqlite", "Název souboru nesmí obsahovat znak „:“."},
      {"a?b", "Název souboru nesmí obsahovat znak „?“."},
      {"Firma\"A\"sro.sqlite", "Název souboru nesmí obsahovat znak „\"“."},
      {"a\\b_c.sqlite", "Název souboru nesmí obsahovat znak „\\“."},
      {"a|b", "Název souboru nesmí obsahovat znak „|“."},
      {"a\tb", "Název souboru nesmí obsahovat řídicí znaky."},
      {"out.sqlite ", "Název souboru nesmí končit mezerou ani tečkou."},
      {"tečka.", "Název souboru nesmí končit mezerou ani tečkou."},
      {"", "Název souboru nesmí být prázdný."},
      {"CON", "Název „CON“ má v systému Windows zařízení, soubor se tak jmenovat nesmí."},
      {"nul.sqlite", "Název „nul“ má v systému Windows zařízení, soubor se tak jmenovat nesmí."},
      {"AUX .sqlite", "Název „AUX “ má v systému Windows zařízení, soubor se tak jmenovat nesmí."},
      {"com1.tar.gz", "Název „com1“ má v systému Windows zařízení, soubor se tak jmenovat nesmí."},
      {"LPT9.sqlite", "Název „LPT9“ má v systému Windows zařízení, soubor se tak jmenovat nesmí."},
      {std::string(255, 'n'), ""},
      {std::string(256, 'n'), "Název souboru je příliš dlouhý (nejvýš 255 znaků)."},
      // Characters beyond the BMP take two of the 255 UTF-16 units.
      {std::string(253, 'n') + "😀", ""},
      {std::string(254, 'n') + "😀", "Název souboru je příliš dlouhý (nejvýš 255 znaků)."},
  };
  for (const auto& c : cases) EXPECT_EQ(windowsNameProblem(c.text), c.expected) << c.text;
}

// The proposed name travels to Windows machines: whatever the company is called, Windows takes it.
TEST(ProposedName, IsANameWindowsTakes) {
  const Case cases[] = {
      {"Elektro Novák s.r.o.", "ElektroNovaksro"},
      {"Firma \"A\" s.r.o.", "Firma_A_sro"},
      {"„Kříž“ & syn", "_Kriz_&syn"},
      {"a\\b c", "a_bc"},
      {"CON", "CON_"},
      {"Aux.", "Aux_"},
      {"com1", "com1_"},
      {"Tab\tulka", "Tab_ulka"},
  };
  for (const auto& c : cases) {
    const std::string name = exporter::proposedFileName(c.text);
    EXPECT_EQ(name, c.expected) << c.text;
    EXPECT_EQ(windowsNameProblem(name + ".sqlite"), "") << c.text;
  }
}

// One rule for a plain integer text, as the SQL literals, the Id parameters and the
// command-line tool's customer Ids take it.
TEST(PlainInteger, IsAnOptionalMinusAndDigits) {
  const struct {
    const char* text;
    bool plain;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"-7", true, -7},
      {"007", true, 7},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", true, std::nullopt},  // plain, but beyond 64 bits
      {"", false, std::nullopt},
      {"-", false, std::nullopt},
      {"+1", false, std::nullopt},
      {" 1", false, std::nullopt},
      {"1 ", false, std::nullopt},
      {"1.0", false, std::nullopt},
      {"1e3", false, std::nullopt},
      {"--1", false, std::nullopt},
      {"\xd9\xa3", false, std::nullopt},  // an Arabic-Indic digit is no ASCII digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isPlainInteger(c.text), c.plain) << c.text;
    EXPECT_EQ(plainInteger(c.text), c.value) << c.text;
  }
}

// The window's error box and the command-line tool end a message alike: with a full stop when
// its last character sorts after ".", code point by code point.
TEST(WithFullStop, AddsOneAfterACharacterThatSortsAfterIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"Soubor nelze otevřít", "Soubor nelze otevřít."},
      {"Hotovo.", "Hotovo."},
      {"Pozor!", "Pozor!"},
      {"(chyba)", "(chyba)"},
      {"chyba 42", "chyba 42."},
      {"Soubor „x“", "Soubor „x“."},
      {"Příliš velký", "Příliš velký."},
      {"a,", "a,"},
      {"a/", "a/."},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::withFullStop(c.message), c.shown) << c.message;
}

TEST(WithoutCharacter, RemovesEveryOccurrence) {
  struct CharCase {
    std::string text;
    char32_t c;
    std::string expected;
  };
  const CharCase cases[] = {
      {"", U'.', ""},         {"s.r.o.", U'.', "sro"},         {"Nová firma", U' ', "Nováfirma"},
      {"Aa aA", U'a', "A A"}, {"Čeština č", U'č', "Čeština "}, {"a𝄞b𝄞", U'𝄞', "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutCharacter(c.text, c.c), c.expected) << c.text;
}

// A backslash is a separator only where the system takes it as one: on Linux it is part of a name.
TEST(FileNameOf, IsWhatFollowsTheLastSeparator) {
  struct NameCase {
    std::string path;
    std::string expected;
  };
  const NameCase cases[] = {
      {"", ""},
      {"revize.mdb", "revize.mdb"},
      {"/data/revize.mdb", "revize.mdb"},
      {"data/2024/Elektro Novák.sqlite", "Elektro Novák.sqlite"},
      {"/data/", ""},
      {"/", ""},
#ifdef _WIN32
      {"C:\\data\\revize.mdb", "revize.mdb"},
      {"C:\\data/sub\\revize.mdb", "revize.mdb"},
      {"\\\\server\\share\\", ""},
#else
      {"C:\\data\\revize.mdb", "C:\\data\\revize.mdb"},
      {"/data/a\\b.mdb", "a\\b.mdb"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(fileNameOf(c.path), c.expected) << c.path;
}

TEST(CutToBytes, EndsAtACharacterBoundaryWithinTheLimit) {
  struct CutCase {
    std::string text;
    std::size_t maxBytes;
    std::string expected;
  };
  const std::string ascii(200, 'x');
  std::string manyR;  // 200 times "ř", 400 bytes
  for (int i = 0; i < 200; ++i) manyR += "ř";
  const CutCase cases[] = {
      {"", 0, ""},
      {"", 5, ""},
      {"abc", 0, ""},
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 100, "abc"},
      // Two bytes: ř is C5 99.
      {"ař", 1, "a"},
      {"ař", 2, "a"},
      {"ař", 3, "ař"},
      {"řř", 3, "ř"},
      // Three bytes: € is E2 82 AC.
      {"a€", 2, "a"},
      {"a€", 3, "a"},
      {"a€", 4, "a€"},
      {"€€", 5, "€"},
      // Four bytes: 𝄞 is F0 9D 84 9E.
      {"a𝄞", 2, "a"},
      {"a𝄞", 4, "a"},
      {"a𝄞", 5, "a𝄞"},
      {"𝄞b", 3, ""},
      // A malformed byte counts as one character, also the lead byte of a cut-off sequence.
      {"a\xFF"
       "b",
       2, "a\xFF"},
      {"a\xC5", 2, "a\xC5"},
      {"a\xE2\x82", 2, "a\xE2"},
      {"a\xE2\x82"
       "b",
       3, "a\xE2\x82"},
      {"\x99\x99ř", 3, "\x99\x99"},
      // A proposed name plus ".sqlite" within 255 bytes.
      {manyR, 248, manyR.substr(0, 248)},
      {manyR, 249, manyR.substr(0, 248)},
      {"A" + manyR, 248, "A" + manyR.substr(0, 246)},
      {ascii + "𝄞𝄞", 203, ascii},
      {ascii + "𝄞𝄞", 204, ascii + "𝄞"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8::cutToBytes(c.text, c.maxBytes), c.expected) << c.text.size() << " bytes cut to " << c.maxBytes;
}

// A path in a message or the window: what would hide or reorder its characters is escaped, a
// Windows separator stays.
TEST(VisiblePath, EscapesControlAndDirectionCharactersOnly) {
  const Case cases[] = {
      {"/home/technik/Zákazníci 😀/cil.sqlite", "/home/technik/Zákazníci 😀/cil.sqlite"},
      {"C:\\Users\\technik\\cil.sqlite", "C:\\Users\\technik\\cil.sqlite"},
      // "evil\u202Etxt.exe" would show as "evilexe.txt".
      {"evil\u202Etxt.exe", "evil\\u202Etxt.exe"},
      {"a\u200Eb\u200Fc\u061Cd", "a\\u200Eb\\u200Fc\\u061Cd"},
      {"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069", "\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069"},
      {"radek\nnovy\tx\x01", "radek\\nnovy\\tx\\x01"},
      {"a\xFF", "a\\xFF"},
      // Neighbours stay.
      {"\u2029\u2065\u206A\u200D", "\\u2029\u2065\u206A\u200D"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::visiblePath(c.text), c.expected) << c.text;
}

TEST(OneLine, EscapesWhatWouldBreakTheLineAndKeepsTheRest) {
  const Case cases[] = {
      {"", ""},
      {"Firma s.r.o.", "Firma s.r.o."},
      {"Příliš žluťoučký kůň, 中文, 😀, \u00A0, \u200B, \uFFFD",
       "Příliš žluťoučký kůň, 中文, 😀, \u00A0, \u200B, \uFFFD"},
      {"Firma\nDruhý řádek", "Firma\\nDruhý řádek"},
      {"a\r\nb", "a\\r\\nb"},
      {"a\tb", "a\\tb"},
      // A backslash is doubled, so a name holding the two characters \n reads differently from a newline.
      {"a\\nb", "a\\\\nb"},
      {"C:\\", "C:\\\\"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x01\x0B\x0C\x1B[31m\x1F", "\\x01\\x0B\\x0C\\x1B[31m\\x1F"},
      {"A\x7F"
       "B",
       "A\\x7FB"},
      {"\u0080\u0085\u009F", "\\x80\\x85\\x9F"},
      {"a\u2028b\u2029c", "a\\u2028b\\u2029c"},
      // Malformed bytes are shown by their value, so the line is valid UTF-8.
      {"a\xFF"
       "b",
       "a\\xFFb"},
      {"a\xC5", "a\\xC5"},
      {"\xE2\x80"
       "x",
       "\\xE2\\x80x"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::oneLine(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace dravelo

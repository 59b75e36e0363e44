#include <gtest/gtest.h>

#include <string>

#include "common/Dialogy.h"

namespace dravelo {
namespace {

struct Case {
  std::string text;
  std::string expected;
};

TEST(BezDiakritiky, ReplacesTheTableLettersOnly) {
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
  for (const auto& c : cases) EXPECT_EQ(BezDiakritiky(c.text), c.expected) << c.text;
}

TEST(NahraditNepovolene, ReplacesTheTwelveCharactersOnly) {
  const Case cases[] = {
      {"", ""},
      {"„Firma“ s.r.o.", "_Firma“ s.r.o."},
      {"A/B\\C", "A_B\\C"},
      {"*/:;<=>?[]|„", "____________"},
      {"\"“”\\. \t", "\"“”\\. \t"},
      {"Čistá: firma?", "Čistá_ firma_"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(NahraditNepovolene(c.text), c.expected) << c.text;
}

TEST(OdstranitZnak, RemovesEveryOccurrence) {
  struct CharCase {
    std::string text;
    char32_t c;
    std::string expected;
  };
  const CharCase cases[] = {
      {"", U'.', ""},
      {"s.r.o.", U'.', "sro"},
      {"Nová firma", U' ', "Nováfirma"},
      {"Aa aA", U'a', "A A"},
      {"Čeština č", U'č', "Čeština "},
      {"a𝄞b𝄞", U'𝄞', "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(OdstranitZnak(c.text, c.c), c.expected) << c.text;
}

}  // namespace
}  // namespace dravelo

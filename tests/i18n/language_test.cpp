// The language chosen from the environment, as gettext programs choose theirs: LANGUAGE's first
// entry, else the first set one of LC_ALL, LC_MESSAGES and LANG; English only for "en…".
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/UserLanguage.h"

namespace dravelo {
namespace {

#ifndef _WIN32
// Sets the four variables for its life (nullopt: unset) and puts back what was there.
class Environment {
 public:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  explicit Environment(const std::optional<std::string> (&values)[4]) {
    for (int i = 0; i < 4; ++i) {
      const char* old = std::getenv(kNames[i]);
      m_saved[i] = old ? std::optional<std::string>(old) : std::nullopt;
      put(kNames[i], values[i]);
    }
  }
  ~Environment() {
    for (int i = 0; i < 4; ++i) put(kNames[i], m_saved[i]);
  }

 private:
  static void put(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  std::optional<std::string> m_saved[4];
};

TEST(UserLanguage, FollowsTheEnvironmentAsGettextDoes) {
  using L = Language;
  const std::nullopt_t none = std::nullopt;
  struct Case {
    std::optional<std::string> language, lcAll, lcMessages, lang;
    L expected;
  };
  const Case cases[] = {
      {none, none, none, none, L::Czech},  // nothing set: the program's own
      {none, none, none, "C", L::Czech},   // the C locale
      {none, none, none, "POSIX", L::Czech},
      {none, none, none, "C.UTF-8", L::Czech},
      {none, none, none, "en_US.UTF-8", L::English},
      {none, none, none, "cs_CZ.UTF-8", L::Czech},
      {none, none, none, "de_DE.UTF-8", L::Czech},                    // no German: Czech
      {none, none, "en_GB.UTF-8", "cs_CZ.UTF-8", L::English},         // LC_MESSAGES before LANG
      {none, "cs_CZ.UTF-8", "en_GB.UTF-8", "en_US.UTF-8", L::Czech},  // LC_ALL before both
      {none, "C", none, "en_US.UTF-8", L::Czech},
      {none, "", "", "en_US.UTF-8", L::English},               // empty is unset
      {"en", "cs_CZ.UTF-8", none, "cs_CZ.UTF-8", L::English},  // LANGUAGE first
      {"cs:en", none, none, "en_US.UTF-8", L::Czech},          // its first entry only
      {"en_GB:cs", none, none, "cs_CZ.UTF-8", L::English},
      {"", none, none, "en_US.UTF-8", L::English},   // empty LANGUAGE: the rest decide
      {":en", none, none, "cs_CZ.UTF-8", L::Czech},  // an empty first entry too
      {"de:en", none, none, "en_US.UTF-8", L::Czech},
  };
  for (const Case& c : cases) {
    const Environment environment({c.language, c.lcAll, c.lcMessages, c.lang});
    EXPECT_EQ(userLanguage(), c.expected)
        << "LANGUAGE=" << c.language.value_or("(unset)") << " LC_ALL=" << c.lcAll.value_or("(unset)")
        << " LC_MESSAGES=" << c.lcMessages.value_or("(unset)") << " LANG=" << c.lang.value_or("(unset)");
  }
}
#endif

TEST(UserLanguage, LocaleNames) {
  EXPECT_EQ(languageOfLocaleName("en"), Language::English);
  EXPECT_EQ(languageOfLocaleName("en_IE.UTF-8@euro"), Language::English);
  EXPECT_EQ(languageOfLocaleName("cs_CZ"), Language::Czech);
  EXPECT_EQ(languageOfLocaleName("C"), Language::Czech);
  EXPECT_EQ(languageOfLocaleName(""), Language::Czech);
}

}  // namespace
}  // namespace dravelo

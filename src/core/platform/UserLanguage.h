#pragma once
// The language the user reads: English for a user whose language is English, Czech for
// everyone else (the program's own language), the C locale included.
#include <string_view>

namespace dravelo {

enum class Language { Czech, English };

// Linux: the first entry of LANGUAGE when set, else the first set one of LC_ALL, LC_MESSAGES and
// LANG ("C" and "POSIX" are Czech); English when it starts with "en". Windows: the user's display
// language.
Language userLanguage();

// The language a locale name ("en_GB.UTF-8", "cs", "C") stands for.
Language languageOfLocaleName(std::string_view name);

}  // namespace dravelo

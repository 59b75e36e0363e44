#include "platform/UserLanguage.h"

#include <cstdlib>

namespace dravelo {

Language languageOfLocaleName(std::string_view name) {
  return name.starts_with("en") ? Language::English : Language::Czech;
}

Language userLanguage() {
  const auto value = [](const char* name) {
    const char* text = std::getenv(name);
    return std::string_view(text != nullptr ? text : "");
  };
  // LANGUAGE is a list of choices in order; an empty first entry defers to the next variables.
  const std::string_view list = value("LANGUAGE");
  const std::string_view first = list.substr(0, list.find(':'));
  if (!first.empty()) return languageOfLocaleName(first);
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string_view locale = value(name);
    if (!locale.empty()) return languageOfLocaleName(locale);
  }
  return Language::Czech;
}

}  // namespace dravelo

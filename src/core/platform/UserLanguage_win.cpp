/*
 * Asks Windows for the user's display language; PRIMARYLANGID drops the region, so British and
 * American English both count.
 */
#include "platform/UserLanguage.h"

#include <windows.h>

namespace dravelo {

Language languageOfLocaleName(std::string_view name) {
  return name.starts_with("en") ? Language::English : Language::Czech;
}

Language userLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH ? Language::English : Language::Czech;
}

}  // namespace dravelo

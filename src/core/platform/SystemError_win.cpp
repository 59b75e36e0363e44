/*
 * Maps Windows error codes to short messages in Czech or English, and asks the system for the text
 * of a code the switch does not name. systemText tidies that text so that it reads like the fixed
 * ones, and falls back to the bare number, so a message is never empty. The caller passes the
 * code, taken from GetLastError before another call could change it.
 */
#include "platform/SystemError.h"

#include <windows.h>

#include "platform/WindowsText.h"

namespace dravelo {

namespace {

// The system's own text, in the user's language, without its line end and full stop.
std::string systemText(DWORD error, Language language) {
  // Set by FormatMessageW, which allocates the buffer itself; it stays null when no text was
  // found.
  wchar_t* text = nullptr;
  const auto format = [&text, error](DWORD languageId) {
    // With ALLOCATE_BUFFER the parameter is the address of the pointer, hence the cast.
    // IGNORE_INSERTS leaves placeholders such as %1 as they are, since no arguments are given to
    // fill them.
    return FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                          nullptr, error, languageId, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  };
  // English where the system has its English texts, else the user's own.
  DWORD length = language == Language::English ? format(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) : 0;
  // Reached for Czech at once, and for English when the English texts are not installed. Language
  // 0 lets the system choose by its own order of languages.
  if (length == 0) length = format(0);
  // Converted before LocalFree, which ends the life of the buffer.
  std::string result = length > 0 ? windows::narrow(text) : std::string();
  if (text) LocalFree(text);
  // The loop takes off any mix of these characters: "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == '.' || result.back() == ' '))
    result.pop_back();
  // Also covers a text that held nothing but line ends and stops. An unknown code 12345 gives
  // "System error 12345".
  if (result.empty()) result = inLanguage(language, "Systémová chyba ", "System error ") + std::to_string(error);
  return result;
}

}  // namespace

// Two codes stand for a full disk, and both have the same text in systemReason; a file too large
// for the disk has its own.
bool isOutOfSpaceError(int error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == ERROR_FILE_TOO_LARGE;
}

std::string systemReason(int error, Language language) {
  // The codes are DWORD values carried in an int; the cast back restores them, even those above
  // the range of int.
  switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return inLanguage(language, "Soubor nebo složka neexistuje", "No such file or folder");
    case ERROR_ACCESS_DENIED:
      return inLanguage(language, "Přístup odepřen", "Access denied");
    // A sharing violation comes from the way another handle opened the file, a lock violation from
    // a locked range of bytes within it.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return inLanguage(language, "Soubor je otevřen v jiném programu", "The file is open in another program");
    case ERROR_WRITE_PROTECT:
      return inLanguage(language, "Disk je chráněný proti zápisu", "The disk is write-protected");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return inLanguage(language, "Na disku není místo", "There is no space left on the disk");
    case ERROR_FILE_TOO_LARGE:
      return inLanguage(language, "Soubor je příliš velký", "The file is too large");
    // Which of the two comes depends on the call that found the name taken.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return inLanguage(language, "Soubor už existuje", "The file already exists");
    case ERROR_DIRECTORY:
      return inLanguage(language, "Část cesty není složka", "A part of the path is not a folder");
    case ERROR_FILENAME_EXCED_RANGE:
      return inLanguage(language, "Název souboru je příliš dlouhý", "The file name is too long");
    case ERROR_INVALID_NAME:
      return inLanguage(language, "Název souboru nebo složky je neplatný", "The file or folder name is not valid");
    case ERROR_NOT_READY:
      return inLanguage(language, "Zařízení není připravené (vložte médium)",
                        "The device is not ready (insert a medium)");
    // Different device failures that the user can only answer in one way, by looking at the disk
    // or its connection.
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_IO_DEVICE:
      return inLanguage(language, "Chyba vstupu/výstupu (vadný disk nebo odpojené médium)",
                        "Input/output error (a faulty disk or a removed medium)");
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return inLanguage(language, "Síťová cesta nebyla nalezena", "The network path was not found");
    // These arise on a connection that had worked, unlike the two codes above, where the server or
    // share was not found.
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETWORK_UNREACHABLE:
      return inLanguage(language, "Síťové připojení bylo přerušeno", "The network connection was broken");
    case ERROR_TOO_MANY_OPEN_FILES:
      return inLanguage(language, "Příliš mnoho otevřených souborů", "Too many open files");
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return inLanguage(language, "Nedostatek paměti", "Not enough memory");
    case ERROR_NOT_SAME_DEVICE:
      return inLanguage(language, "Soubor je na jiném disku", "The file is on another disk");
    case ERROR_CANT_RESOLVE_FILENAME:
      return inLanguage(language, "Příliš mnoho symbolických odkazů", "Too many symbolic links");
    // Only this branch depends on which texts the system has installed.
    default:
      return systemText(static_cast<DWORD>(error), language);
  }
}

}  // namespace dravelo

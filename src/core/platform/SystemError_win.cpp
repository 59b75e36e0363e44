#include "platform/SystemError.h"

#include <windows.h>

#include "platform/WindowsText.h"

namespace dravelo {

namespace {

// The system's own text, in the user's language, without its line end and full stop.
std::string systemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result = length > 0 ? windows::narrow(text) : std::string();
  if (text) LocalFree(text);
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == '.' || result.back() == ' '))
    result.pop_back();
  if (result.empty()) result = "Systémová chyba " + std::to_string(error);
  return result;
}

}  // namespace

bool isOutOfSpaceError(int error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == ERROR_FILE_TOO_LARGE;
}

std::string systemReason(int error) {
  switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "Soubor nebo složka neexistuje";
    case ERROR_ACCESS_DENIED:
      return "Přístup odepřen";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "Soubor je otevřen v jiném programu";
    case ERROR_WRITE_PROTECT:
      return "Disk je chráněný proti zápisu";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "Na disku není místo";
    case ERROR_FILE_TOO_LARGE:
      return "Soubor je příliš velký";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "Soubor už existuje";
    case ERROR_DIRECTORY:
      return "Část cesty není složka";
    case ERROR_FILENAME_EXCED_RANGE:
      return "Název souboru je příliš dlouhý";
    case ERROR_INVALID_NAME:
      return "Název souboru nebo složky je neplatný";
    case ERROR_NOT_READY:
      return "Zařízení není připravené (vložte médium)";
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_IO_DEVICE:
      return "Chyba vstupu/výstupu (vadný disk nebo odpojené médium)";
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return "Síťová cesta nebyla nalezena";
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETWORK_UNREACHABLE:
      return "Síťové připojení bylo přerušeno";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Příliš mnoho otevřených souborů";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "Nedostatek paměti";
    case ERROR_NOT_SAME_DEVICE:
      return "Soubor je na jiném disku";
    case ERROR_CANT_RESOLVE_FILENAME:
      return "Příliš mnoho symbolických odkazů";
    default:
      return systemText(static_cast<DWORD>(error));
  }
}

}  // namespace dravelo

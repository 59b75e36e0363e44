#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace dravelo {

bool isOutOfSpaceError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

std::string systemReason(int error) {
  switch (error) {
    case ENOENT:
      return "Soubor nebo složka neexistuje";
    case EACCES:
    case EPERM:
      return "Přístup odepřen";
    case EROFS:
      return "Systém souborů je jen pro čtení";
    case ENOSPC:
      return "Na disku není místo";
    case EDQUOT:
      return "Překročena disková kvóta";
    case EFBIG:
      return "Soubor je příliš velký";
    case EEXIST:
      return "Soubor už existuje";
    case EISDIR:
      return "Je to složka";
    case ENOTDIR:
      return "Část cesty není složka";
    case ENAMETOOLONG:
      return "Název souboru je příliš dlouhý";
    case EIO:
      return "Chyba vstupu/výstupu (vadný disk nebo odpojené médium)";
    case EBUSY:
      return "Zařízení nebo soubor je používán";
    case ETXTBSY:
      return "Soubor je používán";
    case EMFILE:
    case ENFILE:
      return "Příliš mnoho otevřených souborů";
    case ENOMEM:
      return "Nedostatek paměti";
    case EXDEV:
      return "Soubor je na jiném disku";
    case ELOOP:
      return "Příliš mnoho symbolických odkazů";
    case EINVAL:
      return "Disk takový název nebo takovou operaci nepřijímá";
    case ESTALE:
      return "Soubor nebo složka na síťovém disku mezitím zmizela; připojte disk znovu";
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
    case EHOSTUNREACH:
      return "Spojení se síťovým diskem bylo přerušeno";
    case ETIMEDOUT:
      return "Síťový disk neodpovídá";
    case ENXIO:
    case ENODEV:
      return "Zařízení není připojené (vyjmuté médium)";
    default:
      return std::strerror(error);
  }
}

}  // namespace dravelo

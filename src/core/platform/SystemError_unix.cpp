/*
 * Maps errno values to short messages in Czech or English through one switch, and leaves the rest
 * to the C library. Codes that mean the same to a user share a text, so the message alone does not
 * always tell which code came. The function keeps no state and does not read errno itself: the
 * caller passes the code, saved before another call could change it.
 */
#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace dravelo {

// The full disk, the quota and the file size limit count as one case here, while systemReason
// tells them apart.
bool isOutOfSpaceError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

std::string systemReason(int error, Language language) {
  switch (error) {
    case ENOENT:
      return inLanguage(language, "Soubor nebo složka neexistuje", "No such file or folder");
    // EACCES comes from missing permissions, EPERM from an operation reserved for the owner or a
    // privileged user; the user reads the same for both.
    case EACCES:
    case EPERM:
      return inLanguage(language, "Přístup odepřen", "Access denied");
    case EROFS:
      return inLanguage(language, "Systém souborů je jen pro čtení", "The file system is read-only");
    case ENOSPC:
      return inLanguage(language, "Na disku není místo", "There is no space left on the disk");
    case EDQUOT:
      return inLanguage(language, "Překročena disková kvóta", "The disk quota is exceeded");
    case EFBIG:
      return inLanguage(language, "Soubor je příliš velký", "The file is too large");
    case EEXIST:
      return inLanguage(language, "Soubor už existuje", "The file already exists");
    case EISDIR:
      return inLanguage(language, "Je to složka", "It is a folder");
    case ENOTDIR:
      return inLanguage(language, "Část cesty není složka", "A part of the path is not a folder");
    case ENAMETOOLONG:
      return inLanguage(language, "Název souboru je příliš dlouhý", "The file name is too long");
    case EIO:
      return inLanguage(language, "Chyba vstupu/výstupu (vadný disk nebo odpojené médium)",
                        "Input/output error (a faulty disk or a removed medium)");
    case EBUSY:
      return inLanguage(language, "Zařízení nebo soubor je používán", "The device or file is in use");
    // Linux gives this for writing to a program file that is being run.
    case ETXTBSY:
      return inLanguage(language, "Soubor je používán", "The file is in use");
    // EMFILE is the limit of this process, ENFILE that of the whole system.
    case EMFILE:
    case ENFILE:
      return inLanguage(language, "Příliš mnoho otevřených souborů", "Too many open files");
    case ENOMEM:
      return inLanguage(language, "Nedostatek paměti", "Not enough memory");
    // A rename cannot move a file from one file system to another.
    case EXDEV:
      return inLanguage(language, "Soubor je na jiném disku", "The file is on another disk");
    case ELOOP:
      return inLanguage(language, "Příliš mnoho symbolických odkazů", "Too many symbolic links");
    case EINVAL:
      return inLanguage(language, "Disk takový název nebo takovou operaci nepřijímá",
                        "The disk does not accept such a name or such an operation");
    // The handle the client holds no longer names a file on the server, as happens with NFS.
    case ESTALE:
      return inLanguage(language, "Soubor nebo složka na síťovém disku mezitím zmizela; připojte disk znovu",
                        "The file or folder on the network disk has gone meanwhile; connect the disk again");
    // Socket errors, which reach file operations when the file system works over a network.
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
    case EHOSTUNREACH:
      return inLanguage(language, "Spojení se síťovým diskem bylo přerušeno",
                        "The connection to the network disk was broken");
    case ETIMEDOUT:
      return inLanguage(language, "Síťový disk neodpovídá", "The network disk does not answer");
    case ENXIO:
    case ENODEV:
      return inLanguage(language, "Zařízení není připojené (vyjmuté médium)",
                        "The device is not connected (a removed medium)");
    default:
      // The language is not applied here: strerror follows the locale of the process. Its buffer
      // may be used again by a later call, but the returned string is a copy.
      return std::strerror(error);
  }
}

}  // namespace dravelo

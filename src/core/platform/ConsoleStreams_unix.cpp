#include "platform/ConsoleStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dravelo {

bool prepareStandardStreams() {
  if (::fcntl(STDOUT_FILENO, F_GETFD) >= 0 || errno != EBADF) return true;
  // The next file opened takes descriptor 1: /dev/null holds it instead, and is kept.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0 && null != STDOUT_FILENO) ::close(null);
  return false;
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace dravelo

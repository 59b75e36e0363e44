#include "platform/ConsoleStreams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// Needs windows.h before it.
#include <shellapi.h>

#include <cstdio>

#include "platform/WindowsText.h"

namespace dravelo {

bool prepareStandardStreams() {
  // UTF-8 to the console, and the same bytes as on Linux to a file or a pipe.
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // On a console every flush must be one write: the C library writes an unbuffered stream byte
  // by byte, and a character's bytes or an escape sequence written apart come out as garbage.
  for (FILE* stream : {stdout, stderr}) {
    DWORD mode = 0;
    if (GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode))
      setvbuf(stream, nullptr, _IOFBF, 1 << 16);
  }
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return out != nullptr && out != INVALID_HANDLE_VALUE;
}

bool standardErrorIsTerminal() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(error, &mode)) return false;
  // The progress line is redrawn with "\r\033[K", which a console reads only in this mode.
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(windows::narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace dravelo

/* hold_file: holds a file open the way another Windows program does, for the command-line tool's
 * tests, which run this under Wine next to dravelo-export.exe.
 *
 *   hold_file [--lock] ACCESS SHARING PATH [UNTIL]
 *
 * ACCESS: the letters r and w (GENERIC_READ, GENERIC_WRITE); SHARING: the letters r, w and d
 * (FILE_SHARE_READ, _WRITE, _DELETE), or "-" for none. --lock also takes the shared lock of a
 * SQLite reader in a read transaction. Prints "held" once the file is open, then keeps it open
 * until the file UNTIL exists (or until killed) and exits with 0. Exit status 1 when the file
 * cannot be opened or locked (the system's error code on stderr), 2 on wrong usage. */
#include <windows.h>
/* Needs windows.h before it. */
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <wchar.h>

static int usage(void) {
  fputs("usage: hold_file [--lock] ACCESS SHARING PATH [UNTIL]\n", stderr);
  return 2;
}

/* The flags of `letters`; ~0 when a letter is not one of `known`. */
static DWORD flagsOf(const wchar_t* letters, const wchar_t* known, const DWORD* values) {
  DWORD flags = 0;
  if (wcscmp(letters, L"-") == 0) return 0;
  for (const wchar_t* c = letters; *c; ++c) {
    const wchar_t* at = wcschr(known, *c);
    if (!at) return ~(DWORD)0;
    flags |= values[at - known];
  }
  return flags;
}

int main(void) {
  static const DWORD accessValues[] = {GENERIC_READ, GENERIC_WRITE};
  static const DWORD sharingValues[] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};
  int argc = 0;
  /* The wide command line: the narrow one is in the ANSI code page, which cannot hold every name. */
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return usage();
  int next = 1;
  const BOOL lock = next < argc && wcscmp(argv[next], L"--lock") == 0;
  if (lock) ++next;
  if (argc - next < 3 || argc - next > 4) return usage();
  const DWORD access = flagsOf(argv[next], L"rw", accessValues);
  const DWORD sharing = flagsOf(argv[next + 1], L"rwd", sharingValues);
  if (access == ~(DWORD)0 || access == 0 || sharing == ~(DWORD)0) return usage();
  const wchar_t* path = argv[next + 2];
  const wchar_t* until = argc - next == 4 ? argv[next + 3] : NULL;

  const HANDLE file = CreateFileW(path, access, sharing, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "cannot open: error %lu\n", GetLastError());
    return 1;
  }
  if (lock) {
    /* SQLite's Windows file layer: a reader holds a shared lock on the 510 bytes after the
       pending byte at 1 GiB. */
    OVERLAPPED at = {0};
    at.Offset = 0x40000002;
    if (!LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0, 510, 0, &at)) {
      fprintf(stderr, "cannot lock: error %lu\n", GetLastError());
      return 1;
    }
  }
  _setmode(_fileno(stdout), _O_BINARY); /* "\n" as on Linux, not "\r\n" */
  fputs("held\n", stdout);
  fflush(stdout);
  while (!until || GetFileAttributesW(until) == INVALID_FILE_ATTRIBUTES) Sleep(10);
  CloseHandle(file);
  LocalFree(argv);
  return 0;
}

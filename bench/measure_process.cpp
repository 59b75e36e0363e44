// Runs a command and writes one line about the whole process to OUTPUT: wall seconds, CPU
// seconds (user + system), peak memory (max RSS, KB), and the bytes it read through read()
// and its kin (rchar of /proc/PID/io, whichever file they came from). The counters are read
// from the exited process before it is reaped: waitid with WNOWAIT leaves it a zombie whose
// /proc entry still holds them.
//
// Usage: measure_process OUTPUT COMMAND [ARG...]; exits with the command's status.
// Linux only, as bench/run is.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// One counter of /proc/PID/io; -1 when the file cannot be read.
long long IoCounter(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (in >> key >> value)
    if (key == name + ":") return value;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT COMMAND [ARG...]\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("measure_process: fork");
    return 2;
  }
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "measure_process: cannot run %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) {
      std::perror("measure_process: waitid");
      return 2;
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long long rchar = IoCounter(pid, "rchar");
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("measure_process: wait4");
      return 2;
    }
  }
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  std::FILE* out = std::fopen(argv[1], "a");
  if (!out) {
    std::fprintf(stderr, "measure_process: cannot write %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  std::fprintf(out, "%.3f %.3f %ld %lld\n", wall, seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss,
               rchar);
  std::fclose(out);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

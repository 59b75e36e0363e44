/*
 * Calls the work directly unless the process is root; as root it forks, and the child drops its
 * rights, runs the work and sends the text back through a pipe. The exit status tells the parent
 * whether that text is a result or an error message.
 */
#include "Unprivileged.h"

#ifndef _WIN32
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <stdexcept>

namespace dravelo::testsupport {

namespace {

// A write to a pipe may take part of the text or be interrupted, hence the loop.
void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The child's side: never returns, so that nothing of the test program's state (its test
// results, its exit handlers) runs twice.
[[noreturn]] void runAsNobody(int fd, const std::function<std::string()>& work) {
  // The user goes last: once it is given up, the process may no longer change its groups.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() == 0) {
    writeAll(fd, "the child cannot give up root");
    ::_exit(2);
  }
  int status = 0;
  std::string text;
  try {
    text = work();
  } catch (const std::exception& e) {
    text = std::string("the child failed: ") + e.what();
    status = 3;
  } catch (...) {
    text = "the child failed";
    status = 3;
  }
  writeAll(fd, text);
  ::close(fd);
  ::_exit(status);
}

}  // namespace

// In the forked case, changes `work` makes to captured variables stay in the child; just the
// returned text reaches the caller.
std::string runUnprivileged(const std::function<std::string()>& work) {
  if (::geteuid() != 0) return work();
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("cannot make a pipe for the unprivileged child");
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw std::runtime_error("cannot start the unprivileged child");
  }
  if (child == 0) {
    ::close(fds[0]);
    runAsNobody(fds[1], work);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  // Reads to the end before waiting, since a child with more text than the pipe holds would
  // otherwise block forever.
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for the unprivileged child");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(text.empty() ? "the unprivileged child ended abnormally" : text);
  return text;
}

}  // namespace dravelo::testsupport
#endif

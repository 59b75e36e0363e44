#pragma once
// Source files the program cannot work with, each with the Czech reason the user is given for
// it. One table for the window and the command-line tool: both show the same reason, the window
// under its sentence about the failed connection (or alone in its error box), the tool after
// "Selhalo připojení k databázi." (or alone) on its standard error.
#include <functional>
#include <string>
#include <vector>

namespace dravelo::testsupport {

struct FailingSource {
  std::string name;      // the case, as a test name
  std::string fileName;  // the file given to the program, in the case's folder
  // Makes the file at `path`; a missing file is not made.
  std::function<void(const std::string& path)> make;
  // true: refused when connecting; false: connected, the customer list cannot be read.
  bool refusedAtConnection;
  // The reason, for the file at `path`.
  std::function<std::string(const std::string& path)> message;
};

const std::vector<FailingSource>& failingSources();

}  // namespace dravelo::testsupport

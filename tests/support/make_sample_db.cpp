// Writes the sample database to the path given on the command line.
#include <exception>
#include <iostream>

#include "AccessWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sample_db OUTPUT.mdb\n";
    return 2;
  }
  try {
    dravelo::testsupport::writeSampleDatabase(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "make_sample_db: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

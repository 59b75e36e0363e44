#pragma once
// A command-line program's standard streams and arguments, as the system gives them.
#include <string>
#include <vector>

namespace dravelo {

// Readies the standard streams for UTF-8 text whose lines end in "\n" (Windows: the console's
// code page UTF-8 and no "\r" added to output sent to a file or a pipe). False when standard
// output is closed: then nothing written there may land in a file opened later on its
// descriptor, and the caller counts writing as failed.
bool prepareStandardStreams();

// Whether standard error is a terminal (a console on Windows), where progress may be drawn.
bool standardErrorIsTerminal();

// The program's arguments in UTF-8, the program's name first: argv on Linux, the wide command
// line on Windows (whose argv is in the ANSI code page, which cannot hold every name).
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace dravelo

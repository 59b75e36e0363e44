// dravelo-export: converts customers of an inspection record keeper's Access database into
// SQLite files from the command line, through the same export run as the window.

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CliMessages.h"
#include "ConsoleProgress.h"
#include "TableDump.h"
#include "access/AccessFile.h"
#include "common/Message.h"
#include "common/NumberFormat.h"
#include "common/Utf8.h"
#include "export/ExportMessages.h"
#include "export/ExportRun.h"
#include "export/ProposedFileName.h"
#include "export/TargetRows.h"
#include "platform/ConsoleStreams.h"
#include "platform/FileSystem.h"
#include "platform/MemoryArenas.h"
#include "platform/StopSignals.h"
#include "platform/SystemError.h"
#include "platform/UserLanguage.h"
#include "source/Customers.h"
#include "source/SourceDatabase.h"
#include "sqlite/SqliteDatabase.h"

using namespace dravelo;

namespace {

// The language of the tool's texts, the user's (userLanguage), chosen once.
Language language() {
  static const Language kChosen = userLanguage();
  return kChosen;
}

// Texts as the arguments of a message.
std::vector<Message> plainTexts(std::vector<std::string> args) {
  std::vector<Message> parts;
  parts.reserve(args.size());
  for (std::string& arg : args) parts.push_back(plainText(std::move(arg)));
  return parts;
}

// A text of the catalogue in that language, with its arguments.
std::string say(const MessageText& text, std::vector<std::string> args = {}) {
  return render(message(text, plainTexts(std::move(args))), language());
}
std::string sayCounted(const MessageText& text, long long count, std::vector<std::string> args = {}) {
  return render(countedMessage(text, count, plainTexts(std::move(args))), language());
}

std::string usage() { return say(cli::texts::kUsage); }

// What an error of the core says in that language: a failed run's reason and what became of its
// target, else the message the error carries, else its what().
std::string errorText(const std::exception& error) {
  if (const exporter::ExportFailure* failure = exporter::exportFailureOf(error))
    return render(failure->whole(), language());
  return render(messageOf(error), language());
}

// A failure with the text the user sees; exit status 1.
struct Failure {
  std::string message;
};

// Wrong usage; exit status 2.
struct UsageError {
  std::string message;
};

enum class Mode { List, Export, All, Tables, Dump };

struct Options {
  Mode mode = Mode::List;
  std::string source;
  std::string customerId;
  std::string target;  // export: the file; --all: the folder
  std::string table;
  bool force = false;
  bool quiet = false;
  bool help = false;
  bool version = false;
};

bool isWholeNumber(const std::string& text) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

Options parse(const std::vector<std::string>& argv) {
  const int argc = static_cast<int>(argv.size());
  Options o;
  std::vector<std::string> positional;
  bool all = false, tables = false, dump = false, optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string& a = argv[i];
    // A negative customer Id is an argument, not an option.
    if (optionsEnded || a.size() < 2 || a[0] != '-' || isWholeNumber(a)) {
      positional.push_back(a);
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "--quiet" || a == "-q") {
      o.quiet = true;
    } else if (a == "--all") {
      all = true;
    } else if (a == "--tables") {
      tables = true;
    } else if (a == "--dump") {
      if (i + 1 >= argc) throw UsageError{say(cli::texts::kDumpNeedsTable)};
      dump = true;
      o.table = argv[++i];
    } else {
      throw UsageError{say(cli::texts::kUnknownOption, {a})};
    }
  }
  if (o.help || o.version) return o;
  if (all + tables + dump > 1) throw UsageError{say(cli::texts::kModesExclusive)};
  if (positional.empty()) throw UsageError{say(cli::texts::kNoSource)};
  o.source = positional[0];
  const std::size_t extra = positional.size() - 1;
  if (all) {
    o.mode = Mode::All;
    if (extra > 1) throw UsageError{say(cli::texts::kAllTakesFolder)};
    o.target = extra == 1 ? positional[1] : ".";
  } else if (tables || dump) {
    o.mode = tables ? Mode::Tables : Mode::Dump;
    if (extra > 0) throw UsageError{say(cli::texts::kTooManyArguments)};
  } else if (extra == 0) {
    o.mode = Mode::List;
  } else {
    if (extra > 2) throw UsageError{say(cli::texts::kTooManyArguments)};
    o.mode = Mode::Export;
    o.customerId = positional[1];
    if (extra == 2) o.target = positional[2];
  }
  return o;
}

// The message as the window's error box shows it.
std::string asShown(std::string message) { return utf8::withFullStop(std::move(message)); }

// A customer Id given by the user: optional minus and digits.
std::optional<std::int64_t> parseId(const std::string& text) { return plainInteger(text); }

using source::Customer;

// A customer as the customer list shows it: "Id=Firma" on one line.
std::string listLine(const Customer& c) { return utf8::oneLine(c.id + "=" + c.name); }

// The source, opened the way the window opens it.
class Source {
 public:
  explicit Source(const std::string& path) {
    try {
      connection.open(path);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      throw Failure{say(cli::texts::kConnectionFailed, {asShown(errorText(e))})};
    }
  }

  // The customer list query, in list order.
  std::vector<Customer> customers() { return source::listCustomers(connection); }

  source::SourceDatabase connection;
};

bool showProgress(const Options& o) { return !o.quiet && standardErrorIsTerminal(); }

// One export as the save command does it: an existing file is replaced only with --force (the
// run deletes it, unless it is the source or in use elsewhere).
void exportOne(Source& src, const Options& o, const Customer& c, const std::string& target) {
  FileStatus status;
  int error = 0;
  if (!o.force && pathStatus(target, status, error) && status.kind != FileKind::Folder)
    throw Failure{say(cli::texts::kTargetExists, {target})};
  cli::ConsoleProgress progress(showProgress(o));
  // SQLite reads a name starting with "file:" as a URI; an absolute path is always a plain file.
  const std::string file = absolutePath(target);
  const exporter::ExportSummary summary =
      exporter::exportCustomer(src.connection, {c.id, file.empty() ? target : file, o.force}, progress);
  progress.clear();
  std::cout << say(cli::texts::kExported,
                   {target, std::to_string(summary.appliances), std::to_string(summary.measurements)})
            << std::endl;
}

std::string proposedName(const Customer& c) {
  const std::string name = exporter::proposedFileName(c.name);
  return name.empty() ? c.id : name;
}

// File names for --all: proposals shared by several customers get "-Id"; anything still
// shared (a name that already ended in another's "-Id", or repeated Ids) gets a running number.
// The name is cut so that it fits a file name with its suffix and ".sqlite".
std::vector<std::string> fileNamesForAll(const std::vector<Customer>& customers) {
  const auto withSuffix = [](const std::string& name, const std::string& suffix) {
    return utf8::cutToBytes(
               name, exporter::kMaxProposedNameBytes - std::min(suffix.size(), exporter::kMaxProposedNameBytes)) +
           suffix;
  };
  std::vector<std::string> names;
  std::map<std::string, int> uses;
  for (const Customer& c : customers) {
    names.push_back(proposedName(c));
    ++uses[utf8::foldedCase(names.back())];
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    // The Id cleaned as the company's name is: a text Id ("../x", "a/b") names no other folder.
    if (uses[utf8::foldedCase(names[i])] > 1)
      names[i] = withSuffix(names[i], "-" + exporter::proposedFileName(customers[i].id));
  std::set<std::string> taken;
  for (std::string& name : names) {
    std::string candidate = name;
    for (int n = 2; taken.count(utf8::foldedCase(candidate)); ++n)
      candidate = withSuffix(name, "-" + std::to_string(n));
    taken.insert(utf8::foldedCase(candidate));
    name = candidate;
  }
  return names;
}

int exportCustomer(const Options& o) {
  if (!isWholeNumber(o.customerId)) {
    throw UsageError{say(cli::texts::kIdNotNumber, {o.customerId})};
  }
  Source src(o.source);
  const auto wanted = parseId(o.customerId);
  std::optional<Customer> found;
  for (const Customer& c : src.customers()) {
    const auto id = parseId(c.id);
    if (wanted && id && *id == *wanted) {
      found = c;
      break;
    }
  }
  if (!found) throw Failure{say(cli::texts::kNoSuchCustomer, {o.customerId})};
  const std::string target = o.target.empty() ? proposedName(*found) + ".sqlite" : o.target;
  exportOne(src, o, *found, target);
  return 0;
}

// The customers that --all could not export for one reason.
struct FailureCause {
  std::string reason;
  std::vector<std::string> customers;  // list lines, in list order
};

// One line per reason, in the order the reasons first came, so that many customers failing
// for one cause read as one line.
void printFailures(const std::vector<FailureCause>& causes) {
  for (const FailureCause& cause : causes) {
    std::string names;
    for (std::size_t i = 0; i < cause.customers.size(); ++i) names += (i ? ", " : "") + cause.customers[i];
    std::cerr << sayCounted(cli::texts::kCannotSave, static_cast<long long>(cause.customers.size()),
                            {names, cause.reason})
              << "\n";
  }
}

int exportAll(const Options& o) {
  Source src(o.source);
  FileStatus folder;
  int error = 0;
  if (!pathStatus(o.target, folder, error) || folder.kind != FileKind::Folder)
    throw Failure{say(cli::texts::kNoSuchFolder, {o.target})};
  const std::vector<Customer> customers = src.customers();
  const std::vector<std::string> names = fileNamesForAll(customers);
  std::vector<FailureCause> causes;
  std::map<std::string, std::size_t> causeOf;  // reason -> index in causes
  std::size_t failed = 0;
  for (std::size_t i = 0; i < customers.size(); ++i) {
    const Customer& c = customers[i];
    const std::string target = inFolder(o.target, names[i] + ".sqlite");
    if (names[i] != proposedName(c))
      std::cout << say(cli::texts::kNameShared, {listLine(c), proposedName(c), names[i]}) << std::endl;
    std::string error;
    try {
      if (stop_signals::received() != 0) throw exporter::ExportInterrupted(message(exporter::texts::kInterrupted));
      exportOne(src, o, c, target);
    } catch (const exporter::ExportInterrupted& e) {
      // The finished files stay; the one in progress was not published.
      printFailures(causes);
      std::cerr << listLine(c) << ": " << errorText(e) << "\n"
                << sayCounted(cli::texts::kFinishedOf, static_cast<long long>(customers.size()),
                              {std::to_string(i - failed)})
                << std::endl;
      throw;
    } catch (const Failure& f) {
      error = f.message;
    } catch (const std::bad_alloc&) {
      error = say(exporter::texts::kOutOfMemory);
    } catch (const std::exception& e) {
      error = asShown(errorText(e));
    }
    if (error.empty()) continue;
    // Reported at the end, grouped by reason; the others go on.
    ++failed;
    const auto known = causeOf.emplace(error, causes.size());
    if (known.second) causes.push_back({error, {}});
    causes[known.first->second].customers.push_back(listLine(c));
  }
  if (failed == 0) return 0;
  printFailures(causes);
  std::cerr << sayCounted(cli::texts::kFailedOf, static_cast<long long>(customers.size()), {std::to_string(failed)})
            << std::endl;
  return 1;
}

std::unique_ptr<access::Database> openForReading(const Options& o) {
  Source check(o.source);  // refuses what the window refuses, a database password included
  try {
    return access::Database::open(o.source);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw Failure{say(cli::texts::kConnectionFailed, {asShown(errorText(e))})};
  }
}

int run(const Options& o) {
  switch (o.mode) {
    case Mode::List: {
      Source src(o.source);
      // One line per customer whatever the name holds: control characters are shown escaped.
      for (const Customer& c : src.customers()) std::cout << listLine(c) << "\n";
      return 0;
    }
    case Mode::Export:
      return exportCustomer(o);
    case Mode::All:
      return exportAll(o);
    case Mode::Tables:
      cli::listTables(*openForReading(o), std::cout);
      return 0;
    case Mode::Dump:
      cli::dumpTable(*openForReading(o), o.table, std::cout);
      return 0;
  }
  return 0;
}

// Output nobody can read is a failure: a closed standard output, a full disk behind it.
bool outputWritten() {
  std::cout.flush();
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good()) return true;
  const int error = lastSystemError();
  std::cerr << (error != 0 ? say(cli::texts::kOutputFailedBecause, {systemReason(error, language())})
                           : say(cli::texts::kOutputFailed))
            << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  limitMemoryArenas();
  std::ios::sync_with_stdio(true);
  // A closed standard output: nothing written there may land in a file opened later on its
  // descriptor, and writing counts as failed.
  if (!prepareStandardStreams()) std::cout.setstate(std::ios::badbit);
  Options options;
  try {
    options = parse(commandLineArguments(argc, argv));
  } catch (const UsageError& e) {
    std::cerr << e.message << "\n\n" << usage();
    return 2;
  }
  if (options.help) {
    std::cout << usage();
    return 0;
  }
  if (options.version) {
    std::cout << "dravelo-export " << exporter::kVersion << "\n";
    return 0;
  }
  // An export ends at its next batch of rows on Ctrl+C, SIGTERM or SIGHUP and removes its
  // unfinished file; the rest of the tool only reads and may end at once.
  if (options.mode == Mode::Export || options.mode == Mode::All) stop_signals::install();
  sqliteInitialize();
  int status = 1;
  try {
    status = run(options);
  } catch (const UsageError& e) {
    std::cerr << e.message << "\n\n" << usage();
    status = 2;
  } catch (const exporter::ExportInterrupted& e) {
    if (options.mode != Mode::All) std::cerr << errorText(e) << "\n";
    status = stop_signals::exitStatus(stop_signals::received() != 0 ? stop_signals::received() : SIGINT);
  } catch (const Failure& f) {
    std::cerr << f.message << "\n";
  } catch (const std::bad_alloc&) {
    std::cerr << say(exporter::texts::kOutOfMemory) << "\n";
  } catch (const std::exception& e) {
    std::cerr << asShown(errorText(e)) << "\n";
  }
  if (!outputWritten() && status == 0) status = 1;
  sqliteShutdown();
  return status;
}

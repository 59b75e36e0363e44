// libFuzzer target over the source queries and the export run, as the window and the
// command-line tool drive them: the fuzzed bytes are a source file; its customer list, the
// first two customers' rows, appliances and measurements are read every way the data sets
// offer, and each of those customers is exported into a new SQLite file, removed afterwards.
//
// A damaged or foreign file may only end a step with the error the source layer or the run
// gives (SourceError, AccessError; the run's SqliteError, TargetError, ConvertError, whose last
// line says that no target was made). A finding: a crash, a leak, a hang, runaway memory, any
// other exception, a run that ran out of memory on an input of a few megabytes, and results that
// disagree (a cell read two ways, measurements with and without a plan, a run's counts against
// the queries, a run that leaves files behind).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "access/AccessFile.h"
#include "common/ConvertError.h"
#include "export/ExportRun.h"
#include "export/TargetFile.h"
#include "source/Customers.h"
#include "source/SourceDatabase.h"
#include "sqlite/SqliteDatabase.h"

namespace {

namespace fs = std::filesystem;
using dravelo::source::FieldType;
using dravelo::source::QueryKind;
using dravelo::source::SourceDatabase;
using dravelo::source::SourceError;
using dravelo::source::SourceQuery;

// Customers exported per input: the first, and a second for what the first leaves behind.
constexpr std::size_t kExportedCustomers = 2;

// The folder of this process's inputs, removed before a finding ends it.
fs::path g_workspace;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "\n*** export fuzzer: %s\n", what.c_str());
  std::fflush(stderr);
  std::error_code ec;
  fs::remove_all(g_workspace, ec);
  std::abort();
}

constexpr std::string_view kWorkspacePrefix = "dravelo-export-fuzz-";

// Where each input is stored, and where its export goes: a folder of this process's own, on
// the RAM disk where there is one, so that the run's flushes cost nothing. The folders of
// fuzzers that a crash or a timeout ended are removed here.
class Workspace {
 public:
  Workspace() {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    for (const auto& entry : fs::directory_iterator(base, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.compare(0, kWorkspacePrefix.size(), kWorkspacePrefix) != 0) continue;
      const long pid = std::strtol(name.c_str() + kWorkspacePrefix.size(), nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
    m_folder = base / (std::string(kWorkspacePrefix) + std::to_string(::getpid()));
    fs::remove_all(m_folder, ec);
    if (!fs::create_directory(m_folder, ec)) throw std::runtime_error("cannot create " + m_folder.string());
    g_workspace = m_folder;
    m_source = (m_folder / "zdroj.mdb").string();
    m_target = (m_folder / "cil.sqlite").string();
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(m_folder, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::string& store(const std::uint8_t* data, std::size_t size) {
    std::ofstream out(m_source, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + m_source);
    return m_source;
  }
  const std::string& target() const { return m_target; }
  // The names in the folder other than the source's.
  std::set<std::string> others() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_folder)) {
      if (entry.path().string() != m_source) names.insert(entry.path().filename().string());
    }
    return names;
  }
  void removeTarget() const {
    std::error_code ec;
    fs::remove(m_target, ec);
  }

 private:
  fs::path m_folder;
  std::string m_source, m_target;
};

class QuietObserver : public dravelo::exporter::ExportObserver {
 public:
  void progressChanged(const dravelo::exporter::ExportProgress&) override {}
};

std::uint64_t Mix(std::uint64_t h, std::string_view s) {
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return (h ^ 0xFF) * 0x100000001b3ull;
}

// The typed forms the data sets offer for a column of this type; a value out of their range is
// a SourceError.
void ReadTyped(const dravelo::source::SourceField& field) {
  try {
    if (field.type() == FieldType::Boolean) {
      (void)field.asBool();
    } else if (field.type() == FieldType::DateTime) {
      (void)field.asDayNumber();
    } else if (dravelo::source::isNumericField(field.type())) {
      (void)field.asInt();
    }
  } catch (const SourceError&) {
  }
}

struct Read {
  std::uint64_t digest = 0;  // of the column names and every cell's text
  int rows = 0;
};

// Every cell of the open data set `q`, read by the current row and by position: both give the
// same; the rows walked are the rows counted.
Read ReadAllRows(SourceQuery& q) {
  const int count = q.rowCount();
  const int fields = q.fieldCount();
  std::uint64_t digest = Mix(0xcbf29ce484222325ull, std::to_string(count));
  for (int c = 0; c < fields; ++c) digest = Mix(digest, q.fieldNameAt(c));
  std::string scratch;
  int r = 0;
  for (q.first(); !q.atEnd(); q.next(), ++r) {
    if (q.rowIndex() != r) Finding(q.name() + ": the row index is not the rows walked");
    for (int c = 0; c < fields; ++c) {
      const dravelo::source::SourceField& field = q.fieldAt(c);
      const bool null = field.isNull();
      const std::string text = field.asText();
      if (null && !text.empty()) Finding(q.name() + ": column " + field.name() + " is null but has a text");
      if (field.asText(scratch) != text) Finding(q.name() + ": column " + field.name() + " has two texts");
      if (q.isNullAt(r, c) != null || q.textAt(r, c) != text)
        Finding(q.name() + ": column " + field.name() + " reads otherwise by position");
      ReadTyped(field);
      digest = Mix(digest, null ? std::string_view("\x01null", 5) : std::string_view(text));
    }
  }
  if (r != count || q.rowIndex() != count)
    Finding(q.name() + ": " + std::to_string(r) + " rows walked of " + std::to_string(count) +
            " counted, in a result of " + std::to_string(fields) + " columns");
  return {digest, count};
}

// Runs `query` and reads its whole result; nullopt when it fails as a damaged file may.
template <typename Parameter>
std::optional<Read> RunQuery(SourceQuery& q, QueryKind query, const Parameter& parameter) {
  try {
    q.setQuery(query, parameter);
    q.open();
    dravelo::source::QueryCloser closer(q);
    return ReadAllRows(q);
  } catch (const SourceError&) {
  } catch (const dravelo::access::AccessError&) {
  }
  return std::nullopt;
}

// The Ids of the appliances an export of this customer writes, in its order, and its
// measurement count, when every query involved reads cleanly.
struct Expected {
  std::optional<std::vector<dravelo::source::IdValue>> appliances;
  std::optional<int> measurements;
};

// The queries an export of `customerId` runs, read cell by cell; the measurements once without
// a plan and once with the export's: a plan is only a hint and changes no result.
Expected ReadCustomer(SourceDatabase& source, const std::string& customerId) {
  SourceQuery q("work", source);
  (void)RunQuery(q, QueryKind::CustomerRow, customerId);
  (void)RunQuery(q, QueryKind::Appliances, customerId);
  Expected expected;
  bool hasRetiredColumn = false;
  try {
    q.setQuery(QueryKind::ColumnProbe);
    q.open();
    dravelo::source::QueryCloser closer(q);
    ReadAllRows(q);
    hasRetiredColumn = q.hasField("DatumVyrazeni");
  } catch (const SourceError&) {
    return expected;
  } catch (const dravelo::access::AccessError&) {
    return expected;
  }
  try {
    q.setQuery(hasRetiredColumn ? QueryKind::ActiveAppliances : QueryKind::Appliances, customerId);
    q.open();
    dravelo::source::QueryCloser closer(q);
    ReadAllRows(q);
    std::vector<dravelo::source::IdValue> ids;
    for (q.first(); !q.atEnd(); q.next()) ids.push_back(q.field("Id").asId());
    expected.appliances = std::move(ids);
  } catch (const SourceError&) {
    return expected;
  } catch (const dravelo::access::AccessError&) {
    return expected;
  }

  const auto measurements = [&](std::vector<std::optional<std::uint64_t>>& digests) {
    std::optional<int> total = 0;
    for (const dravelo::source::IdValue& id : *expected.appliances) {
      const std::optional<Read> read = RunQuery(q, QueryKind::Measurements, id);
      digests.push_back(read ? std::optional<std::uint64_t>(read->digest) : std::nullopt);
      if (total && read) {
        *total += read->rows;
      } else {
        total.reset();
      }
    }
    return total;
  };
  std::vector<std::optional<std::uint64_t>> unplanned, planned;
  expected.measurements = measurements(unplanned);
  source.planMeasurements(*expected.appliances);
  const std::optional<int> withPlan = measurements(planned);
  source.planMeasurements(std::vector<dravelo::source::IdValue>());
  for (std::size_t i = 0; i < unplanned.size(); ++i) {
    if (unplanned[i] && planned[i] && *unplanned[i] != *planned[i])
      Finding("the measurements of appliance " + std::to_string(i + 1) + " differ with a plan of the export's order");
  }
  if (!withPlan) expected.measurements.reset();
  return expected;
}

// One export of `customerId`: a finished file and the counts the queries gave, or one of the
// run's errors naming what became of the target; either way no other file is left.
void Export(SourceDatabase& source, const Workspace& workspace, const std::string& customerId,
            const Expected& expected) {
  namespace ex = dravelo::exporter;
  static const std::string kOutcome = "Export nebyl dokončen. Cílový soubor nebyl vytvořen.";
  QuietObserver observer;
  std::optional<ex::ExportSummary> summary;
  std::string failure;
  try {
    summary = ex::exportCustomer(source, {customerId, workspace.target(), false}, observer);
  } catch (const dravelo::source::SourceChangedError& e) {
    Finding(std::string("the export says the unchanged source changed: ") + e.what());
  } catch (const ex::OutOfMemoryError& e) {
    Finding(std::string("the export ran out of memory: ") + e.what());
  } catch (const ex::ExportInterrupted& e) {
    Finding(std::string("the export stopped though nobody asked: ") + e.what());
  } catch (const SourceError& e) {
    failure = e.what();
  } catch (const dravelo::SqliteError& e) {
    failure = e.what();
  } catch (const ex::TargetError& e) {
    failure = e.what();
  } catch (const dravelo::ConvertError& e) {
    failure = e.what();
  } catch (const std::exception& e) {
    // The run passes on any other failure as a plain runtime_error: something below threw what
    // it must not.
    Finding(std::string("the export failed with ") + typeid(e).name() + ": " + e.what());
  }

  const std::set<std::string> left = workspace.others();
  if (summary) {
    if (left != std::set<std::string>{fs::path(workspace.target()).filename().string()})
      Finding("a finished export left other files than its target");
    if (expected.appliances && summary->appliances != static_cast<int>(expected.appliances->size()))
      Finding("the export wrote " + std::to_string(summary->appliances) + " appliances, the query gave " +
              std::to_string(expected.appliances->size()));
    if (expected.measurements && summary->measurements != *expected.measurements)
      Finding("the export wrote " + std::to_string(summary->measurements) + " measurements, the queries gave " +
              std::to_string(*expected.measurements));
    workspace.removeTarget();
    return;
  }
  if (failure.size() < kOutcome.size() ||
      failure.compare(failure.size() - kOutcome.size(), kOutcome.size(), kOutcome) != 0)
    Finding("an export's error does not end with what became of the target: " + failure);
  if (!left.empty()) Finding("a failed export left " + *left.begin() + " behind");
}

void Run(const std::string& path, const Workspace& workspace) {
  SourceDatabase source;
  try {
    source.open(path);
  } catch (const SourceError&) {
    return;
  }
  if (!source.isSourceFile(path)) Finding("the connection does not know its own file");
  if (!source.lockFileHeldElsewhere().empty()) Finding("a lock file nobody holds is said to be held");

  std::optional<std::vector<dravelo::source::Customer>> customers;
  try {
    customers = dravelo::source::listCustomers(source);
  } catch (const SourceError&) {
  } catch (const dravelo::access::AccessError&) {
  }
  {
    SourceQuery q("work", source);
    const std::optional<Read> list = RunQuery(q, QueryKind::CustomerList, std::string());
    if (list && customers && customers->size() != static_cast<std::size_t>(list->rows))
      Finding("the customer list has another length than its query");
  }
  if (!customers) return;
  for (std::size_t i = 0; i < customers->size() && i < kExportedCustomers; ++i) {
    const std::string& id = (*customers)[i].id;
    Export(source, workspace, id, ReadCustomer(source, id));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dravelo::sqliteInitialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Workspace workspace;
  const std::string& path = workspace.store(data, size);
  try {
    Run(path, workspace);
  } catch (const std::exception& e) {
    Finding(std::string("escaped: ") + typeid(e).name() + ": " + e.what());
  }
  return 0;
}

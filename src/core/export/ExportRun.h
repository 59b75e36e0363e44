#pragma once
// The customer export run: one customer of an open source database into a new SQLite file.
// The window, the command-line tool and the tests drive the same run; each follows it through
// an ExportObserver of its own.
#include <stdexcept>
#include <string>

#include "source/SourceDatabase.h"
#include "sqlite/SqliteDatabase.h"

namespace dravelo::exporter {

// The stages of a run, in their order.
enum class ExportPhase { Starting, Schema, Appliances, Measurements, Settings, Publishing };

// Where a run stands: its phase, the status text a window shows ("" until the appliances are
// read, then "Export spotřebičů", then "Export měření" to the end), and its steps done of its
// steps in all. Appliances count appliance rows, from 0 up to their number; measurements count
// exported appliances: after the measurements of the appliance with index i, done is i, and
// total is their number less one (0 when there is none or one).
struct ExportProgress {
  ExportPhase phase = ExportPhase::Starting;
  std::string status;
  int done = 0;
  int total = 0;
};

// Follows a run. Nothing here knows a widget, and nothing here waits for one: the calls come on
// the run's own thread, and the window and the command-line tool each turn them into what they
// show. The run's end is its return (or its exception); the caller tells the user.
class ExportObserver {
 public:
  virtual ~ExportObserver() = default;
  // The phase, the status text or the count changed.
  virtual void progressChanged(const ExportProgress& progress) = 0;
  // Asked between batches of rows: true ends the run with ExportInterrupted (a stop signal, the
  // window closing). A run on a worker thread asks from that thread.
  virtual bool stopRequested() { return false; }
  // The target file the run writes into, opened: for tests that make it fail on purpose.
  virtual void targetOpened(SqliteDatabase&) {}
};

// The run was stopped because the observer asked (stopRequested); the message says what became
// of the target.
class ExportInterrupted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The run ran out of memory ("Nedostatek paměti.").
class OutOfMemoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ExportRequest {
  std::string customerId;  // the decimal text of the customer's Id
  std::string targetPath;  // UTF-8
  bool replaceExisting = false;
};

// What a finished run wrote.
struct ExportSummary {
  int appliances = 0;
  int measurements = 0;
};

// Exports one customer of `source` into a new SQLite file and returns what it wrote; the caller
// tells the user (kCompleted). The run owns its target from its
// creation to its publication: it writes a temporary file beside the target and puts it under
// the target's name only when it is finished, checked and on the disk (TargetFile), so the
// name holds the finished export, or what it held before. An existing file is replaced only
// with `replaceExisting`, and never when it is the source itself or in use by another program.
// The run reads one state of the source (SourceSnapshot). The rows are written on a second thread
// while the next ones are read; what the observer is told, and the failure reported, are as if
// the run wrote each row before reading the next. Every failure leaves as an exception
// (SqliteError, source::SourceError, ConvertError, TargetError, ExportInterrupted,
// OutOfMemoryError) whose last line says what became of the target ("Export nebyl dokončen.
// Cílový soubor nebyl vytvořen." or "... Původní soubor „…“ zůstal beze změny.").
ExportSummary exportCustomer(source::SourceDatabase& source, const ExportRequest& request, ExportObserver& observer);

}  // namespace dravelo::exporter

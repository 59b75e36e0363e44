#pragma once
// The customer export run: one customer of an open source database into a new SQLite file.
// The window, the command-line tool and the tests drive the same run; each follows it through
// an ExportObserver of its own.
#include <stdexcept>
#include <string>
#include <utility>

#include "common/Message.h"
#include "source/SourceDatabase.h"
#include "sqlite/SqliteDatabase.h"

namespace dravelo::exporter {

// The stages of a run, in their order.
enum class ExportPhase { Starting, Schema, Appliances, Measurements, Settings, Publishing };

// Where a run stands: its phase, the status text a window shows in Czech (statusMessage: in the
// user's language) ("" until the appliances are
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

// The status text of a run at `phase`: none before the appliances are read, then "Export
// spotřebičů", then "Export měření" to the end.
Message statusMessage(ExportPhase phase);

// The run was stopped because the observer asked (stopRequested); the message says what became
// of the target.
class ExportInterrupted : public std::runtime_error, public MessageCarrier {
 public:
  using std::runtime_error::runtime_error;
  explicit ExportInterrupted(Message message)
      : std::runtime_error(render(message, Language::Czech)), MessageCarrier(std::move(message)) {}
};

// The run ran out of memory ("Nedostatek paměti.").
class OutOfMemoryError : public std::runtime_error, public MessageCarrier {
 public:
  using std::runtime_error::runtime_error;
  explicit OutOfMemoryError(Message message)
      : std::runtime_error(render(message, Language::Czech)), MessageCarrier(std::move(message)) {}
};

// What a run that did not finish left under the target's name.
enum class TargetFate {
  NotCreated,     // nothing: there was no file before
  LeftUnchanged,  // the file that was there before, as it was
};

// How a run that did not finish ended, in fields for the front ends to render: why (nothing for a
// stop), and what became of the target. Every exception that leaves exportCustomer carries one
// beside its own kind (exportFailureOf).
class ExportFailure {
 public:
  ExportFailure(Message reason, bool interrupted, TargetFate fate, std::string targetPath)
      : m_reason(std::move(reason)), m_interrupted(interrupted), m_fate(fate), m_targetPath(std::move(targetPath)) {}
  virtual ~ExportFailure() = default;

  // Why the run failed; empty when it was stopped (interrupted()).
  const Message& reason() const { return m_reason; }
  bool interrupted() const { return m_interrupted; }
  TargetFate targetFate() const { return m_fate; }
  const std::string& targetPath() const { return m_targetPath; }
  // The sentences on what became of the target ("Export nebyl dokončen. Cílový soubor nebyl
  // vytvořen.").
  Message outcome() const;
  // The reason and the outcome on lines of their own, or the outcome alone: what() in Czech.
  Message whole() const;

 private:
  Message m_reason;
  bool m_interrupted;
  TargetFate m_fate;
  std::string m_targetPath;
};

// An exception of kind E (SqliteError, TargetError, ExportInterrupted …) with the run's end.
template <class E>
class FailedExport : public E, public ExportFailure {
 public:
  template <class... Rest>
  FailedExport(ExportFailure failure, Rest&&... rest)
      : E(render(failure.whole(), Language::Czech), std::forward<Rest>(rest)...), ExportFailure(std::move(failure)) {}
};

// The run's end that `error` carries; null for an error of no run.
const ExportFailure* exportFailureOf(const std::exception& error);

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
// OutOfMemoryError) that carries an ExportFailure; its what() is the Czech rendering, whose last
// line says what became of the target ("Export nebyl dokončen. Cílový soubor nebyl vytvořen." or
// "... Původní soubor „…“ zůstal beze změny.").
ExportSummary exportCustomer(source::SourceDatabase& source, const ExportRequest& request, ExportObserver& observer);

}  // namespace dravelo::exporter

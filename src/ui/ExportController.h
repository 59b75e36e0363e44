#pragma once
// The export beside the window: the run goes on a worker thread with a connection of its own to
// the source file, so the window's thread only ever handles its events. Progress and the outcome
// come back as queued calls; the controller shows the outcome's box itself.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "export/ExportRun.h"

namespace dravelo::ui {

class Dialogs;

// How a run ended, as the window needs it: no message text is searched to tell the kinds apart.
struct ExportOutcome {
  enum class Kind { Completed, Failed, Interrupted, OutOfMemory };
  Kind kind = Kind::Failed;
  exporter::ExportSummary summary;  // what was written; Completed only
  QString message;                  // the completion text, or the failure's whole message
  QString status;                   // a failure's line for the status: what became of the target
};

class ExportController : public QObject {
  Q_OBJECT
 public:
  explicit ExportController(Dialogs& dialogs, QObject* parent = nullptr);
  // A run still going is asked to stop and waited for: its unfinished file goes with it.
  ~ExportController() override;

  // Starts exporting on a worker that opens `sourcePath` itself; nothing when a run is going.
  void start(const QString& sourcePath, const exporter::ExportRequest& request);
  bool isRunning() const { return m_worker.joinable(); }
  // The run ends with Interrupted at its next batch of rows.
  void requestStop();
  // For tests: called on the worker with each report of the runs started afterwards, before the
  // window is told; it may hold the run there.
  void setWorkerHook(std::function<void(const exporter::ExportProgress&)> hook) { m_hook = std::move(hook); }

 signals:
  // On the window's thread, in the run's order; steps of one phase may come merged into their
  // latest, never a phase's first report.
  void progressChanged(const dravelo::exporter::ExportProgress& progress);
  // The run has ended: after the completion box (Completed), before the error box (Failed,
  // OutOfMemory); the window shows its end state here.
  void finished(const dravelo::ui::ExportOutcome& outcome);
  // Every box of the outcome has been closed: what waited for the run may go on.
  void settled(const dravelo::ui::ExportOutcome& outcome);

 private:
  struct Shared;
  void deliverProgress();
  void deliverOutcome(const ExportOutcome& outcome);

  Dialogs& m_dialogs;
  std::shared_ptr<Shared> m_shared;
  std::function<void(const exporter::ExportProgress&)> m_hook;
  std::thread m_worker;
};

}  // namespace dravelo::ui

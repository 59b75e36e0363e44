#include "ExportController.h"

#include <QMetaObject>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

#include "Application.h"
#include "Dialogs.h"
#include "export/ExportMessages.h"
#include "platform/StopSignals.h"
#include "source/SourceDatabase.h"

namespace dravelo::ui {

// What the worker hands over. Progress waits here until the window's thread takes it, so a
// fast run posts one call per batch of reports, not one per row.
struct ExportController::Shared {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<exporter::ExportProgress> pending;
  bool posted = false;
};

namespace {

ExportOutcome::Kind failureKind(const std::exception& e) {
  if (dynamic_cast<const exporter::ExportInterrupted*>(&e)) return ExportOutcome::Kind::Interrupted;
  if (dynamic_cast<const exporter::OutOfMemoryError*>(&e) || dynamic_cast<const std::bad_alloc*>(&e))
    return ExportOutcome::Kind::OutOfMemory;
  return ExportOutcome::Kind::Failed;
}

// The run's observer on the worker: hands each report on, and asks for a stop from the window
// (closing for good) or from the session's end (SIGTERM, SIGHUP, log-off).
class WorkerObserver : public exporter::ExportObserver {
 public:
  WorkerObserver(const std::atomic<bool>& stop, std::function<void(const exporter::ExportProgress&)> hand)
      : m_stop(stop), m_hand(std::move(hand)) {}
  void progressChanged(const exporter::ExportProgress& progress) override { m_hand(progress); }
  bool stopRequested() override { return m_stop.load() || stop_signals::received() != 0; }

 private:
  const std::atomic<bool>& m_stop;
  std::function<void(const exporter::ExportProgress&)> m_hand;
};

// What the status says after a failure: what became of the target, as far as the run knew it.
QString failureStatus(const std::exception& error, Language language) {
  if (const exporter::ExportFailure* failure = exporter::exportFailureOf(error))
    return shownText(failure->outcome(), language);
  return shownText(message(exporter::texts::kNotCompleted), language);
}

}  // namespace

ExportController::ExportController(Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_dialogs(dialogs), m_shared(std::make_shared<Shared>()) {}

ExportController::~ExportController() {
  requestStop();
  if (m_worker.joinable()) m_worker.join();
}

void ExportController::requestStop() { m_shared->stop = true; }

void ExportController::start(const QString& sourcePath, const exporter::ExportRequest& request) {
  if (isRunning()) return;
  m_shared = std::make_shared<Shared>();
  const std::shared_ptr<Shared> shared = m_shared;
  const std::string path = sourcePath.toStdString();
  // The worker calls back through queued calls only; the controller waits for it before it goes.
  // The texts in the language of the window that started the run.
  const Language language = shownLanguage();
  m_worker = std::thread([this, shared, path, request, language, hook = m_hook] {
    ExportOutcome outcome;
    try {
      // Each phase's latest report waits for the window; one queued call takes all that waits.
      WorkerObserver observer(shared->stop, [this, &shared, &hook](const exporter::ExportProgress& progress) {
        if (hook) hook(progress);
        const std::lock_guard<std::mutex> lock(shared->mutex);
        if (!shared->pending.empty() && shared->pending.back().phase == progress.phase)
          shared->pending.back() = progress;
        else
          shared->pending.push_back(progress);
        if (shared->posted) return;
        shared->posted = true;
        QMetaObject::invokeMethod(
            this, [this] { deliverProgress(); }, Qt::QueuedConnection);
      });
      source::SourceDatabase connection;
      connection.open(path);
      outcome.summary = exporter::exportCustomer(connection, request, observer);
      outcome.kind = ExportOutcome::Kind::Completed;
      outcome.message = shownText(message(exporter::texts::kCompleted), language);
    } catch (const std::exception& e) {
      outcome.kind = failureKind(e);
      outcome.message = dynamic_cast<const std::bad_alloc*>(&e) ? tr("Nedostatek paměti.") : errorText(e, language);
      outcome.status = failureStatus(e, language);
    } catch (...) {
      outcome.kind = ExportOutcome::Kind::Failed;
      outcome.message = outcome.status = shownText(message(exporter::texts::kNotCompleted), language);
    }
    QMetaObject::invokeMethod(
        this, [this, outcome] { deliverOutcome(outcome); }, Qt::QueuedConnection);
  });
}

void ExportController::deliverProgress() {
  std::vector<exporter::ExportProgress> pending;
  {
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    pending.swap(m_shared->pending);
    m_shared->posted = false;
  }
  for (const exporter::ExportProgress& progress : pending) emit progressChanged(progress);
}

void ExportController::deliverOutcome(const ExportOutcome& outcome) {
  if (m_worker.joinable()) m_worker.join();
  deliverProgress();  // what the run reported before it ended
  using Kind = ExportOutcome::Kind;
  if (outcome.kind == Kind::Completed) m_dialogs.information(outcome.message);
  emit finished(outcome);
  if (outcome.kind == Kind::Failed || outcome.kind == Kind::OutOfMemory)
    m_dialogs.errorBox(errorBoxText(outcome.message));
  emit settled(outcome);
}

}  // namespace dravelo::ui

#include "export/ExportRun.h"

#include <future>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "common/ConvertError.h"
#include "common/Utf8.h"
#include "export/BackgroundWriter.h"
#include "export/ExportMessages.h"
#include "export/ExportTexts.h"
#include "export/StepsBehind.h"
#include "export/TargetFile.h"
#include "export/TargetRows.h"
#include "export/TargetSchema.h"
#include "platform/FileSystem.h"
#include "platform/SqliteOwnFiles.h"
#include "platform/SystemError.h"

namespace dravelo::exporter {

namespace {

using source::QueryCloser;
using source::QueryKind;
using source::SourceQuery;

// The name the run's query goes by in the source layer's messages ("…: Field 'X' not found").
const char* const kQueryName = "work";

// The temporary file is nobody's but the run's until it is published, and a failure removes it:
// it needs no journal on disk and no sync while it is written, only one flush before the rename.
// The journal in memory is what lets SQLite undo one failing statement of many rows; it holds
// next to nothing, since the file is empty when its one transaction begins.
const char* const kFastWriting[] = {
    "PRAGMA journal_mode=MEMORY",
    "PRAGMA synchronous=OFF",
    "PRAGMA locking_mode=EXCLUSIVE",
};

// Throws ExportInterrupted when the observer asks the run to stop.
void stopIfRequested(ExportObserver& observer) {
  if (observer.stopRequested()) throw ExportInterrupted(message(texts::kInterrupted));
}

// Before the file is published: SQLite finds it sound, and it holds what the run wrote. SQLite
// wrote every row itself and held it to the constraints; what the check reads is what it cannot
// vouch for alone: every page of the tables, read back from the file with its cells' bounds
// checked, counting their rows, and the settings table's index against its rows. A whole
// quick_check would read the same pages and compare what SQLite has just built with itself.
void checkWritten(SqliteDatabase& target, const ExportSummary& summary, int settingsRows) {
  const auto failed = [](const std::string& what) {
    return CarryingError<SqliteError>(message(texts::kCheckFailed, {plainText(what)}), 11 /* SQLITE_CORRUPT */);
  };
  target.execute("PRAGMA cell_size_check=ON");
  long long appliances = 0, measurements = 0, settings = 0;
  try {
    const auto count = [&target](const char* table) {
      return std::stoll(target.queryText(std::string("SELECT count(*) FROM ") + table));
    };
    appliances = count("spotrebice");
    measurements = count("mereni");
    settings = count("nastaveni");
  } catch (const SqliteError& e) {
    // A page that does not read back as SQLite wrote it.
    if (e.code() != 11 && e.code() != 26 /* SQLITE_NOTADB */) throw;
    throw failed(e.code() == 11 ? "database disk image is malformed" : "file is not a database");
  }
  const std::string check = target.queryText("PRAGMA quick_check(nastaveni)");
  if (check != "ok") throw failed(check);
  if (appliances != summary.appliances || measurements != summary.measurements || settings != settingsRows)
    throw CarryingError<SqliteError>(message(texts::kCheckCountsDiffer), 11);
}

// The failure in hand, thrown again as the same kind carrying the run's end: its reason and what
// became of the target (`fate`); a lack of memory becomes OutOfMemoryError.
[[noreturn]] void rethrowWithOutcome(TargetFate fate, const std::string& targetPath) {
  const auto failure = [fate, &targetPath](Message reason) {
    return ExportFailure(std::move(reason), false, fate, targetPath);
  };
  try {
    throw;
  } catch (const ExportInterrupted&) {
    throw FailedExport<ExportInterrupted>(ExportFailure(Message(), true, fate, targetPath));
  } catch (const std::bad_alloc&) {
    throw FailedExport<OutOfMemoryError>(failure(message(texts::kOutOfMemory)));
  } catch (const SqliteError& e) {
    // The disk refused the file (full, too large a file, a medium or share gone): one line that
    // says what to do; the statement SQLite was running is of no use to the user.
    if (e.isDiskFailure()) {
      const Message reason =
          e.systemError() != 0 ? systemReasonText(e.systemError()) : message(texts::kDiskFullNoReason);
      const bool space = e.systemError() == 0 || isOutOfSpaceError(e.systemError());
      throw FailedExport<SqliteError>(
          failure(message(space ? texts::kDiskRefusedSpace : texts::kDiskRefusedGone, {reason})), e.code(),
          e.systemError());
    }
    // Otherwise SQLite names the kind of failure; the system says what it was where it knows.
    const Message reason = e.systemError() != 0
                               ? message(texts::kSqliteWithCause, {messageOf(e), systemReasonText(e.systemError())})
                               : messageOf(e);
    throw FailedExport<SqliteError>(failure(reason), e.code(), e.systemError());
  } catch (const source::SourceChangedError& e) {
    throw FailedExport<source::SourceChangedError>(failure(messageOf(e)));
  } catch (const source::SourceError& e) {
    throw FailedExport<source::SourceError>(failure(messageOf(e)));
  } catch (const TargetError& e) {
    throw FailedExport<TargetError>(failure(messageOf(e)));
  } catch (const ConvertError& e) {
    throw FailedExport<ConvertError>(failure(messageOf(e)));
  } catch (const std::exception& e) {
    throw FailedExport<std::runtime_error>(failure(messageOf(e)));
  }
}

}  // namespace

Message statusMessage(ExportPhase phase) {
  switch (phase) {
    case ExportPhase::Starting:
    case ExportPhase::Schema:
      return {};
    case ExportPhase::Appliances:
      return message(texts::kStatusAppliances);
    case ExportPhase::Measurements:
    case ExportPhase::Settings:
    case ExportPhase::Publishing:
      return message(texts::kStatusMeasurements);
  }
  return {};
}

Message ExportFailure::outcome() const {
  const bool unchanged = m_fate == TargetFate::LeftUnchanged;
  const MessageText& text = m_interrupted
                                ? (unchanged ? texts::kInterruptedUnchanged : texts::kInterruptedNotCreated)
                                : (unchanged ? texts::kNotCompletedUnchanged : texts::kNotCompletedNotCreated);
  return message(text, {plainText(utf8::visiblePath(m_targetPath))});
}

Message ExportFailure::whole() const {
  if (m_interrupted) return outcome();
  return message(texts::kReasonAndOutcome, {m_reason, outcome()});
}

const ExportFailure* exportFailureOf(const std::exception& error) { return dynamic_cast<const ExportFailure*>(&error); }

namespace {

// One run, phase by phase; exportCustomer holds what a failure must undo.
class CustomerRun {
 public:
  CustomerRun(source::SourceDatabase& source, const ExportRequest& request, ExportObserver& observer)
      : m_source(source), m_request(request), m_observer(observer), m_query(kQueryName, source) {}

  void report(ExportPhase phase, int done, int total) {
    m_progress.phase = phase;
    m_progress.done = done;
    m_progress.total = total;
    m_observer.progressChanged(m_progress);
  }
  void stopIfRequested() { exporter::stopIfRequested(m_observer); }

  // Whether Spotrebic has the column that marks an appliance taken out of service.
  bool hasRetiredColumn() {
    m_query.setQuery(QueryKind::ColumnProbe);
    m_query.setColumns({"DatumVyrazeni"});
    m_query.open();
    const bool has = m_query.hasField("DatumVyrazeni");
    m_query.close();
    return has;
  }

  // The empty file, its schema, and the one transaction for the whole file: it is published only
  // once it is complete.
  void startTarget(SqliteDatabase& database) {
    for (const char* pragma : kFastWriting) database.execute(pragma);
    m_observer.targetOpened(database);
    report(ExportPhase::Schema, 0, 0);
    database.execute("BEGIN");
    for (const char* create : kCreateTableStatements) database.execute(create);
  }

  // Appliance phase, then measurement phase: the rows are written on a second thread behind
  // the reading (see StepsBehind). Each appliance's Id in the target is its position; its
  // measurements are found by its source Id's exact value, which is never rounded.
  void writeRows(SqliteDatabase& database, bool withRetiredColumn) {
    BackgroundWriter writer(database);
    std::vector<source::IdValue> applianceIds = writeAppliances(writer, withRetiredColumn);
    m_summary.appliances = static_cast<int>(applianceIds.size());
    // The measurements are asked for in this order: the source reads them in batches. It keeps
    // the list, which is as long as the customer's appliances, for the run to follow.
    writeMeasurements(writer, m_source.planMeasurements(std::move(applianceIds)));
    m_source.planMeasurements(std::vector<source::IdValue>());
  }

  // Settings phase: the customer row is read where the data set stands after opening.
  void writeSettings(SqliteDatabase& database) {
    stopIfRequested();
    report(ExportPhase::Settings, m_progress.done, m_progress.total);
    writeSetting(database, "Verze", kVersion);
    m_query.setQuery(QueryKind::CustomerRow, m_request.customerId);
    m_query.setColumns(customerColumnNames());
    m_query.open();
    writeCustomerSettings(database, m_query);
    m_query.close();
  }

  // The file is locked for the run alone, so no reader delays the COMMIT. The check then reads
  // the file back while the disk takes it: the two in parallel.
  void commitAndCheck(SqliteDatabase& database, TargetFile& target) {
    report(ExportPhase::Publishing, m_progress.done, m_progress.total);
    database.execute("COMMIT");
    std::future<void> flushed;
    try {
      flushed = std::async(std::launch::async, [&target] { target.flush(); });
    } catch (const std::system_error&) {
      target.flush();
    }
    checkWritten(database, m_summary, settingsRowCount());
    if (flushed.valid()) flushed.get();
  }

  const ExportSummary& summary() const { return m_summary; }

 private:
  // The source Ids of the appliances written, in writing order.
  std::vector<source::IdValue> writeAppliances(BackgroundWriter& writer, bool withRetiredColumn) {
    std::vector<source::IdValue> applianceIds;
    m_query.setQuery(withRetiredColumn ? QueryKind::ActiveAppliances : QueryKind::Appliances, m_request.customerId);
    m_query.setColumns(applianceColumnNames());
    m_query.setStreamed();
    m_query.open();
    QueryCloser closer(m_query);
    m_progress.status = kStatusAppliances;
    const int total = m_query.rowCount();
    report(ExportPhase::Appliances, 0, total);
    StepsBehind steps(
        writer, [&](std::size_t step) { report(ExportPhase::Appliances, static_cast<int>(step) + 1, total); },
        [this] { stopIfRequested(); });
    m_query.first();
    ApplianceValues values(m_query);
    // Found by name once: the fields stay while the query is open.
    const source::SourceField* id = nullptr;
    while (!m_query.atEnd()) {
      steps.step([&] {
        values.read(writer.newRow(applianceInsert()));
        writer.keepRow();
        if (!id) id = &m_query.field("Id");
        applianceIds.push_back(id->asId());
        m_query.next();
      });
    }
    steps.finish();
    return applianceIds;
  }

  void writeMeasurements(BackgroundWriter& writer, const std::vector<source::IdValue>& applianceIds) {
    m_progress.status = kStatusMeasurements;
    const int total = applianceIds.empty() ? 0 : static_cast<int>(applianceIds.size()) - 1;
    report(ExportPhase::Measurements, 0, total);
    StepsBehind steps(
        writer, [&](std::size_t step) { report(ExportPhase::Measurements, static_cast<int>(step), total); },
        [this] { stopIfRequested(); });
    for (std::size_t i = 0; i < applianceIds.size(); ++i) {
      steps.step([&] {
        m_query.setQuery(QueryKind::Measurements, applianceIds[i]);
        m_query.open();
        QueryCloser closer(m_query);
        m_query.first();
        if (m_query.atEnd()) return;
        const MeasurementColumns columns(m_query);
        const auto newId = static_cast<std::int32_t>(i + 1);
        while (!m_query.atEnd()) {
          measurementValues(columns, newId, writer.newRow(measurementInsert()));
          writer.keepRow();
          ++m_summary.measurements;
          m_query.next();
        }
      });
    }
    steps.finish();
  }

  source::SourceDatabase& m_source;
  const ExportRequest& m_request;
  ExportObserver& m_observer;
  ExportProgress m_progress;
  ExportSummary m_summary;
  SourceQuery m_query;
};

}  // namespace

ExportSummary exportCustomer(source::SourceDatabase& source, const ExportRequest& request, ExportObserver& observer) {
  // What a failure leaves under the target's name: whatever was there before the run.
  int error = 0;
  const bool existedBefore = pathKind(request.targetPath, error) != FileKind::Missing;
  const TargetFate untouched = existedBefore ? TargetFate::LeftUnchanged : TargetFate::NotCreated;

  CustomerRun run(source, request, observer);
  run.report(ExportPhase::Starting, 0, 0);
  // Released only after the target is closed.
  std::optional<TargetFile> target;
  std::unique_ptr<SqliteDatabase> database;
  try {
    run.stopIfRequested();
    const source::SourceSnapshot sourceState(&source);
    const bool hasRetiredColumn = run.hasRetiredColumn();

    target.emplace(request.targetPath, request.replaceExisting, &source);
    database = std::make_unique<SqliteDatabase>(target->libraryPath(), sqlite_own_files::layerName());
    run.startTarget(*database);
    run.writeRows(*database, hasRetiredColumn);
    run.writeSettings(*database);

    // Every row came from the state of the source the run started with.
    sourceState.check();
    run.stopIfRequested();
    run.commitAndCheck(*database, *target);
    database.reset();
    run.stopIfRequested();
    target->publish();
  } catch (...) {
    // The temporary file goes with its connection; the target's name stays as it was.
    database.reset();
    target.reset();
    rethrowWithOutcome(untouched, request.targetPath);
  }
  target.reset();
  return run.summary();
}

}  // namespace dravelo::exporter

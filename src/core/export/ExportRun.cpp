#include "export/ExportRun.h"

#include <functional>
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

ExportSummary exportCustomer(source::SourceDatabase& source, const ExportRequest& request, ExportObserver& observer) {
  ExportSummary summary;
  ExportProgress progress;
  const auto report = [&observer, &progress](ExportPhase phase, int done, int total) {
    progress.phase = phase;
    progress.done = done;
    progress.total = total;
    observer.progressChanged(progress);
  };
  // What a failure leaves under the target's name: whatever was there before the run.
  int error = 0;
  const bool existedBefore = pathKind(request.targetPath, error) != FileKind::Missing;
  const TargetFate untouched = existedBefore ? TargetFate::LeftUnchanged : TargetFate::NotCreated;

  report(ExportPhase::Starting, 0, 0);
  SourceQuery query(kQueryName, source);
  // Released only after the target is closed.
  std::optional<TargetFile> target;
  std::unique_ptr<SqliteDatabase> database;
  try {
    stopIfRequested(observer);
    const source::SourceSnapshot sourceState(&source);

    query.setQuery(QueryKind::ColumnProbe);
    query.setColumns({"DatumVyrazeni"});
    query.open();
    const bool hasRetiredColumn = query.hasField("DatumVyrazeni");
    query.close();

    target.emplace(request.targetPath, request.replaceExisting, &source);
    database = std::make_unique<SqliteDatabase>(target->libraryPath(), sqlite_own_files::layerName());
    for (const char* pragma : kFastWriting) database->execute(pragma);
    observer.targetOpened(*database);
    report(ExportPhase::Schema, 0, 0);
    // One transaction for the whole file: it is published only once it is complete.
    database->execute("BEGIN");
    for (const char* create : kCreateTableStatements) database->execute(create);
    const auto betweenBatches = [&observer] { stopIfRequested(observer); };

    // Appliance phase, then measurement phase: the rows are written on a second thread behind
    // the reading (see StepsBehind). Each appliance's Id in the target is its position; its
    // measurements are found by its source Id's exact value, which is never rounded.
    std::vector<source::IdValue> applianceIds;  // the source Ids, in writing order
    {
      BackgroundWriter writer(*database);
      query.setQuery(hasRetiredColumn ? QueryKind::ActiveAppliances : QueryKind::Appliances, request.customerId);
      query.setColumns(applianceColumnNames());
      query.setStreamed();
      query.open();
      {
        QueryCloser closer(query);
        progress.status = kStatusAppliances;
        const int total = query.rowCount();
        report(ExportPhase::Appliances, 0, total);
        StepsBehind steps(
            writer, [&](std::size_t step) { report(ExportPhase::Appliances, static_cast<int>(step) + 1, total); },
            betweenBatches);
        query.first();
        ApplianceValues values(query);
        // Found by name once: the fields stay while the query is open.
        const source::SourceField* id = nullptr;
        while (!query.atEnd()) {
          steps.step([&] {
            values.read(writer.newRow(applianceInsert()));
            writer.keepRow();
            if (!id) id = &query.field("Id");
            applianceIds.push_back(id->asId());
            query.next();
          });
        }
        steps.finish();
      }
      summary.appliances = static_cast<int>(applianceIds.size());

      // The measurements are asked for in this order: the source reads them in batches.
      source.planMeasurements(applianceIds);
      progress.status = kStatusMeasurements;
      const int total = applianceIds.empty() ? 0 : static_cast<int>(applianceIds.size()) - 1;
      report(ExportPhase::Measurements, 0, total);
      StepsBehind steps(
          writer, [&](std::size_t step) { report(ExportPhase::Measurements, static_cast<int>(step), total); },
          betweenBatches);
      for (std::size_t i = 0; i < applianceIds.size(); ++i) {
        steps.step([&] {
          query.setQuery(QueryKind::Measurements, applianceIds[i]);
          query.open();
          QueryCloser closer(query);
          query.first();
          if (!query.atEnd()) {
            const MeasurementColumns columns(query);
            const auto newId = static_cast<std::int32_t>(i + 1);
            while (!query.atEnd()) {
              measurementValues(columns, newId, writer.newRow(measurementInsert()));
              writer.keepRow();
              ++summary.measurements;
              query.next();
            }
          }
        });
      }
      steps.finish();
      source.planMeasurements(std::vector<source::IdValue>());
    }
    applianceIds.clear();
    applianceIds.shrink_to_fit();

    // Settings phase: the customer row is read where the data set stands after opening.
    stopIfRequested(observer);
    report(ExportPhase::Settings, progress.done, progress.total);
    writeSetting(*database, "Verze", kVersion);
    query.setQuery(QueryKind::CustomerRow, request.customerId);
    query.setColumns(customerColumnNames());
    query.open();
    writeCustomerSettings(*database, query);
    query.close();

    // Every row came from the state of the source the run started with.
    sourceState.check();
    stopIfRequested(observer);
    report(ExportPhase::Publishing, progress.done, progress.total);
    // The file is locked for the run alone, so no reader delays the COMMIT. The check then reads
    // the file back while the disk takes it: the two in parallel.
    {
      database->execute("COMMIT");
      std::future<void> flushed;
      try {
        flushed = std::async(std::launch::async, [&target] { target->flush(); });
      } catch (const std::system_error&) {
        target->flush();
      }
      checkWritten(*database, summary, settingsRowCount());
      if (flushed.valid()) flushed.get();
    }
    database.reset();
    stopIfRequested(observer);
    target->publish();
  } catch (...) {
    // The temporary file goes with its connection; the target's name stays as it was.
    database.reset();
    target.reset();
    rethrowWithOutcome(untouched, request.targetPath);
  }
  target.reset();
  return summary;
}

}  // namespace dravelo::exporter

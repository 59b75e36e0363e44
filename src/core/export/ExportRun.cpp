#include "export/ExportRun.h"

#include <functional>
#include <future>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "common/ConvertError.h"
#include "export/BackgroundWriter.h"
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
  if (observer.stopRequested()) throw ExportInterrupted(kInterrupted);
}

// Before the file is published: SQLite finds it sound, and it holds what the run wrote. SQLite
// wrote every row itself and held it to the constraints; what the check reads is what it cannot
// vouch for alone: every page of the tables, read back from the file with its cells' bounds
// checked, counting their rows, and the settings table's index against its rows. A whole
// quick_check would read the same pages and compare what SQLite has just built with itself.
void checkWritten(SqliteDatabase& target, const ExportSummary& summary, int settingsRows) {
  const auto failed = [](const std::string& what) {
    return SqliteError("Kontrola zapsaného souboru selhala: " + what + ".", 11 /* SQLITE_CORRUPT */);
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
    throw SqliteError("Kontrola zapsaného souboru selhala: počty řádků nesouhlasí se zapsanými.", 11);
}

// The failure in hand, thrown again with `outcome` (what became of the target) as its last line;
// its kind is kept, a lack of memory becomes OutOfMemoryError.
[[noreturn]] void rethrowWithOutcome(const std::string& outcome) {
  const auto with = [&outcome](const char* what) { return std::string(what) + "\r\n" + kNotCompleted + " " + outcome; };
  try {
    throw;
  } catch (const ExportInterrupted&) {
    throw ExportInterrupted(std::string(kInterrupted) + " " + outcome);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError(with("Nedostatek paměti."));
  } catch (const SqliteError& e) {
    // The disk refused the file (full, too large a file, a medium or share gone): one Czech line
    // that says what to do; the statement SQLite was running is of no use to the user.
    if (e.isDiskFailure()) {
      const std::string reason = e.systemError() != 0 ? systemReason(e.systemError()) : "Na disku není místo";
      const bool space = e.systemError() == 0 || isOutOfSpaceError(e.systemError());
      throw SqliteError(with(("Soubor nelze zapsat na disk: " + reason + ". " +
                              (space ? "Uvolněte místo na disku, nebo uložte soubor jinam."
                                     : "Zkontrolujte, že je disk připojený, a uložte soubor znovu, případně jinam."))
                                 .c_str()),
                        e.code(), e.systemError());
    }
    // Otherwise SQLite names the kind of failure; the system says what it was where it knows.
    const std::string reason = e.systemError() != 0 ? "\r\nPříčina: " + systemReason(e.systemError()) + "." : "";
    throw SqliteError(with((e.what() + reason).c_str()), e.code(), e.systemError());
  } catch (const source::SourceChangedError& e) {
    throw source::SourceChangedError(with(e.what()));
  } catch (const source::SourceError& e) {
    throw source::SourceError(with(e.what()));
  } catch (const TargetError& e) {
    throw TargetError(with(e.what()));
  } catch (const ConvertError& e) {
    throw ConvertError(with(e.what()));
  } catch (const std::exception& e) {
    throw std::runtime_error(with(e.what()));
  }
}

}  // namespace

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
  const std::string untouched = existedBefore
                                    ? "Původní soubor " + quotedPath(request.targetPath) + " zůstal beze změny."
                                    : std::string("Cílový soubor nebyl vytvořen.");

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
        while (!query.atEnd()) {
          steps.step([&] {
            values.read(writer.newRow(applianceInsert()));
            writer.keepRow();
            applianceIds.push_back(query.field("Id").asId());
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
    rethrowWithOutcome(untouched);
  }
  target.reset();
  return summary;
}

}  // namespace dravelo::exporter

#include "export/ExportRun.h"

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "common/ConvertError.h"
#include "common/SystemError.h"
#include "export/BackgroundWriter.h"
#include "export/ExportTexts.h"
#include "export/StepsBehind.h"
#include "export/TargetFile.h"
#include "export/TargetRows.h"
#include "export/TargetSchema.h"

namespace dravelo::exporter {

namespace {

constexpr int kSQLiteBusy = 5;

using source::Query;
using source::TADODataSet;
using source::TDataSetCloser;

// The name the run's query goes by in the source layer's messages ("…: Field 'X' not found").
const char* const kQueryName = "ADODataSet_Funkce";

// For the length of a run, long source reads let the window process pending events; the
// connection's previous hook is back on every way out.
class YieldToObserver {
 public:
  YieldToObserver(source::TADOConnection* connection, ExportObserver& observer) : connection_(connection) {
    if (!connection_) return;
    previous_ = connection_->Yield();
    connection_->SetYield([&observer] { observer.processEventsWhileBusy(); });
  }
  ~YieldToObserver() {
    if (connection_) connection_->SetYield(std::move(previous_));
  }
  YieldToObserver(const YieldToObserver&) = delete;
  YieldToObserver& operator=(const YieldToObserver&) = delete;

 private:
  source::TADOConnection* connection_;
  std::function<void()> previous_;
};

// Runs `work` on a second thread while the observer processes pending events every 20 ms: a
// COMMIT or a flush waits for the disk, which on a slow stick takes seconds. The target is used
// by that thread alone meanwhile; its failure is rethrown here.
void RunWhileProcessing(ExportObserver& observer, const std::function<void()>& work) {
  std::future<void> done;
  try {
    done = std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    // No thread to be had: the work runs here, the observer waits.
    work();
    return;
  }
  while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    observer.processEventsWhileBusy();
  done.get();
}

void ExecuteOnceWhileProcessing(ExportObserver& observer, TSQLiteDatabase& target, const char* sql) {
  RunWhileProcessing(observer, [&target, sql] { target.Execute(sql); });
}

// The same, tried again while another program's lock outlasts the connection's busy timeout: a
// file manager or a sync client reading the new file lets go after a moment.
void ExecuteWhileProcessing(ExportObserver& observer, TSQLiteDatabase& target, const char* sql) {
  constexpr int kAttempts = 2;
  for (int attempt = 1;; ++attempt) {
    try {
      ExecuteOnceWhileProcessing(observer, target, sql);
      return;
    } catch (const ESQLiteException& e) {
      if (attempt == kAttempts || e.Code() != kSQLiteBusy) throw;
    }
  }
}

// The temporary file is nobody's but the run's until it is published, and a failure removes it:
// it needs no journal and no sync while it is written, only one flush before the rename.
const char* const kFastWriting[] = {
    "PRAGMA journal_mode=OFF",
    "PRAGMA synchronous=OFF",
    "PRAGMA locking_mode=EXCLUSIVE",
};

// The check reads every page of the file: mapped, it costs no system call per page.
const char* const kReadByMapping = "PRAGMA mmap_size=4294967296";

// Throws ExportInterrupted when the observer asks the run to stop.
void stopIfRequested(ExportObserver& observer) {
  if (observer.stopRequested()) throw ExportInterrupted(kInterrupted);
}

// Before the file is published: SQLite finds it sound, and it holds what the run wrote.
void CheckWritten(TSQLiteDatabase& target, const ExportSummary& summary, int settingsRows) {
  const std::string check = target.QueryText("PRAGMA quick_check");
  if (check != "ok")
    throw ESQLiteException("Kontrola zapsaného souboru selhala: " + check + ".", 11 /* SQLITE_CORRUPT */);
  const auto count = [&target](const char* table) {
    return std::stoll(target.QueryText(std::string("SELECT count(*) FROM ") + table));
  };
  if (count("spotrebice") != summary.appliances || count("mereni") != summary.measurements ||
      count("nastaveni") != settingsRows)
    throw ESQLiteException("Kontrola zapsaného souboru selhala: počty řádků nesouhlasí se zapsanými.", 11);
}

// The failure in hand, thrown again with `outcome` (what became of the target) as its last line;
// its kind is kept, a lack of memory becomes OutOfMemoryError.
[[noreturn]] void RethrowWithOutcome(const std::string& outcome) {
  const auto with = [&outcome](const char* what) { return std::string(what) + "\r\n" + kNotCompleted + " " + outcome; };
  try {
    throw;
  } catch (const ExportInterrupted&) {
    throw ExportInterrupted(std::string(kInterrupted) + " " + outcome);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError(with("Nedostatek paměti."));
  } catch (const ESQLiteException& e) {
    // SQLite names the kind of failure; the system says what it was (a full disk, a file too
    // large for the file system, a medium gone).
    const std::string reason = e.SystemError() != 0 ? "\r\nPříčina: " + SystemReason(e.SystemError()) + "." : "";
    throw ESQLiteException(with((e.what() + reason).c_str()), e.Code(), e.SystemError());
  } catch (const source::ESourceChanged& e) {
    throw source::ESourceChanged(with(e.what()));
  } catch (const source::EDatabaseError& e) {
    throw source::EDatabaseError(with(e.what()));
  } catch (const ETargetError& e) {
    throw ETargetError(with(e.what()));
  } catch (const EConvertError& e) {
    throw EConvertError(with(e.what()));
  } catch (const std::exception& e) {
    throw std::runtime_error(with(e.what()));
  }
}

}  // namespace

ExportSummary exportCustomer(source::TADOConnection& source, const ExportRequest& request, ExportObserver& observer) {
  ExportSummary summary;
  ExportProgress progress;
  const auto report = [&observer, &progress](ExportPhase phase, int done, int total) {
    progress.phase = phase;
    progress.done = done;
    progress.total = total;
    observer.progressChanged(progress);
  };
  const YieldToObserver yieldToObserver(&source, observer);
  // What a failure leaves under the target's name: whatever was there before the run.
  struct stat before {};
  const bool existedBefore = ::lstat(request.targetPath.c_str(), &before) == 0;
  const std::string untouched = existedBefore
                                    ? "Původní soubor " + QuotedPath(request.targetPath) + " zůstal beze změny."
                                    : std::string("Cílový soubor nebyl vytvořen.");

  report(ExportPhase::Starting, 0, 0);
  TADODataSet query(kQueryName, source);
  // Released only after the target is closed, and before the completion message.
  std::optional<TTargetFile> target;
  std::unique_ptr<TSQLiteDatabase> database;
  try {
    stopIfRequested(observer);
    const source::TSourceHold sourceState(&source);

    query.SetQuery(Query::ColumnProbe);
    query.Open();
    const bool hasRetiredColumn = query.HasField("DatumVyrazeni");
    query.Close();

    target.emplace(request.targetPath, request.replaceExisting, &source);
    database = std::make_unique<TSQLiteDatabase>(target->WritingPath());
    for (const char* pragma : kFastWriting) database->Execute(pragma);
    observer.targetOpened(*database);
    report(ExportPhase::Schema, 0, 0);
    // One transaction for the whole file: it is published only once it is complete.
    database->Execute("BEGIN");
    for (const char* create : kCreateTableStatements) database->Execute(create);
    const auto betweenBatches = [&observer] { stopIfRequested(observer); };

    // Appliance phase, then measurement phase: the rows are written on a second thread behind
    // the reading (see StepsBehind). Each appliance's Id in the target is its position.
    std::vector<std::int32_t> applianceIds;  // the source Ids, in writing order
    {
      TBackgroundWriter writer(*database);
      query.SetQuery(hasRetiredColumn ? Query::ActiveAppliances : Query::Appliances, request.customerId);
      query.Open();
      {
        TDataSetCloser closer(query);
        progress.status = kStatusAppliances;
        const int total = query.RecordCount();
        report(ExportPhase::Appliances, 0, total);
        StepsBehind steps(
            writer,
            [&](std::size_t step) {
              report(ExportPhase::Appliances, static_cast<int>(step) + 1, total);
              observer.processEvents();
            },
            betweenBatches);
        query.First();
        while (!query.Eof()) {
          steps.Step([&] {
            applianceLiterals(query, writer.NewRow(applianceInsert()));
            writer.KeepRow();
            applianceIds.push_back(query.FieldByName("Id").AsInteger());
            query.Next();
          });
        }
        steps.Finish();
      }
      summary.appliances = static_cast<int>(applianceIds.size());

      // The measurements are asked for in this order: the source reads them in batches.
      source.PlanMeasurements(std::vector<std::int64_t>(applianceIds.begin(), applianceIds.end()));
      progress.status = kStatusMeasurements;
      const int total = applianceIds.empty() ? 0 : static_cast<int>(applianceIds.size()) - 1;
      report(ExportPhase::Measurements, 0, total);
      StepsBehind steps(
          writer,
          [&](std::size_t step) {
            report(ExportPhase::Measurements, static_cast<int>(step), total);
            observer.processEvents();
          },
          betweenBatches);
      for (std::size_t i = 0; i < applianceIds.size(); ++i) {
        steps.Step([&] {
          query.SetQuery(Query::Measurements, std::to_string(applianceIds[i]));
          query.Open();
          TDataSetCloser closer(query);
          query.First();
          if (!query.Eof()) {
            const MeasurementColumns columns(query);
            const auto newId = static_cast<std::int32_t>(i + 1);
            while (!query.Eof()) {
              measurementLiterals(columns, newId, writer.NewRow(measurementInsert()));
              writer.KeepRow();
              ++summary.measurements;
              query.Next();
            }
          }
        });
      }
      steps.Finish();
      source.PlanMeasurements({});
    }
    applianceIds.clear();
    applianceIds.shrink_to_fit();

    // Settings phase: the customer row is read where the data set stands after opening.
    stopIfRequested(observer);
    report(ExportPhase::Settings, progress.done, progress.total);
    writeSetting(*database, "Verze", kVersion);
    query.SetQuery(Query::CustomerRow, request.customerId);
    query.Open();
    writeCustomerSettings(*database, query);
    query.Close();

    // Every row came from the state of the source the run started with.
    sourceState.Check();
    stopIfRequested(observer);
    report(ExportPhase::Publishing, progress.done, progress.total);
    ExecuteWhileProcessing(observer, *database, "COMMIT");
    // The check reads the file back while the disk takes it: the two in parallel.
    RunWhileProcessing(observer, [&] {
      database->Execute(kReadByMapping);
      std::future<void> flushed;
      try {
        flushed = std::async(std::launch::async, [&target] { target->Flush(); });
      } catch (const std::system_error&) {
        target->Flush();
      }
      CheckWritten(*database, summary, settingsRowCount());
      if (flushed.valid()) flushed.get();
    });
    database.reset();
    stopIfRequested(observer);
    target->Publish();
  } catch (...) {
    // The temporary file goes with its connection; the target's name stays as it was.
    database.reset();
    target.reset();
    RethrowWithOutcome(untouched);
  }
  target.reset();

  // End
  observer.completed(kCompleted);
  return summary;
}

}  // namespace dravelo::exporter

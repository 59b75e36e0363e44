#include "export/ExportRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <system_error>
#include <string_view>
#include <vector>

#include "common/ConvertError.h"
#include "common/Dialogy.h"
#include "common/SystemError.h"
#include "common/Utf8.h"
#include "export/BackgroundWriter.h"
#include "export/SqlLiterals.h"
#include "export/TargetFile.h"
#include "export/TargetSchema.h"

namespace dravelo::exporter {

namespace {

constexpr int kSQLiteBusy = 5;

using source::Query;
using source::TADODataSet;
using source::TDataSetCloser;

const char* const kStatusSpotrebice = "Export spotřebičů";
const char* const kStatusMereni = "Export měření";
const char* const kHotovo = "Konverze je dokončena.";

// Appliance columns written with SqlText / SqlCislo / SqlDesetinne, in statement order;
// the two counters that are written plus one are marked separately.
enum class Form { Text, Cislo, Desetinne, PlusJedna };
struct SpotrebicSloupec {
  const char* name;
  Form form;
};
const SpotrebicSloupec kSpotrebicSloupce[] = {
    {"Nazev", Form::Text},           {"Typ", Form::Text},
    {"Vyrobce", Form::Text},         {"KodRFID", Form::Text},
    {"CarovyKod", Form::Text},       {"InventarniCislo", Form::Text},
    {"VyrobniCislo", Form::Text},    {"Budova", Form::Text},
    {"Mistnost", Form::Text},        {"HmotnaOdpoved", Form::Text},
    {"RokVyroby", Form::Cislo},      {"JmenNapeti", Form::Cislo},
    {"JmenProud", Form::Desetinne},  {"JmenPrikon", Form::Cislo},
    {"DelkaSitPrivodu", Form::Desetinne}, {"SkupPouz", Form::Text},
    {"TridaOchrany", Form::Text},    {"TypNepripevSpotreb", Form::PlusJedna},
    {"Sestava", Form::PlusJedna},    {"Poznamka", Form::Text},
};

// Settings rows after "Verze": key and source column; no column means the country constant.
struct Nastaveni {
  const char* key;
  const char* column;
};
const Nastaveni kNastaveni[] = {
    {"Nazev", "Firma"}, {"UliceCislo", "Ulice"}, {"Mesto", "Mesto"},   {"PSC", "PSC"},
    {"Stat", nullptr},  {"ICO", "IC"},           {"Osoba", "Osoba"},   {"Tel", "Tel"},
    {"Email", "Email"}, {"Poznamka1", "Poznamka1"}, {"Poznamka2", "Poznamka2"},
};
const char* const kStat = "Česká republika";

// For the length of a run, long source reads let the window process pending events; the
// connection's previous hook is back on every way out.
class TYieldToWindow {
 public:
  TYieldToWindow(source::TADOConnection* connection, TExportWindow& window) : connection_(connection) {
    if (!connection_) return;
    previous_ = connection_->Yield();
    connection_->SetYield([&window] { window.ProcessMessagesWhileBusy(); });
  }
  ~TYieldToWindow() {
    if (connection_) connection_->SetYield(std::move(previous_));
  }
  TYieldToWindow(const TYieldToWindow&) = delete;
  TYieldToWindow& operator=(const TYieldToWindow&) = delete;

 private:
  source::TADOConnection* connection_;
  std::function<void()> previous_;
};

// Writing behind reading. A step is one appliance row, or one appliance's measurements. The
// rows of the steps read are gathered into a batch; when it holds enough rows, the batch before
// is waited for, its steps are shown in the window, and this one is handed to the writer. So the
// target is written while the next rows are read, with one hand-over per two thousand rows, yet
// the window sees each step only once its rows are written, in the order the run would show
// them writing the rows itself, and its events run while the writer is idle. After a failure,
// the steps written before it are shown and the failure that the run would have met first is
// the one that leaves. The reading is all the rest does ahead of time, and it changes nothing.
class TStepsBehind {
 public:
  // `shown(step)`: the window's steps for the step numbered `step` (from 0), once it is written.
  // `idle()`: runs before each hand-over, when the writer is idle and the target the caller's.
  TStepsBehind(TBackgroundWriter& writer, std::function<void(std::size_t)> shown, std::function<void()> idle)
      : writer_(writer), shown_(std::move(shown)), idle_(std::move(idle)) {}

  // Reads one step: `read` puts the step's rows into the writer's batch. When reading fails,
  // the rows read before the failure are written and the steps before it shown.
  template <typename Read>
  void Step(Read read) {
    try {
      read();
    } catch (...) {
      Finish();
      throw;
    }
    filling_.push_back(writer_.FillingRows());
    if (writer_.FillingRows() >= batchRows_) {
      HandOver();
      batchRows_ = std::min(2 * batchRows_, kRowsPerBatch);
    }
  }
  // After the last step.
  void Finish() {
    HandOver();
    FinishInHand();
  }

 private:
  // Large enough that a busy machine, where each hand-over waits for the scheduler, is not slowed
  // by them; small enough that the window is told of progress every few milliseconds. The first
  // batches of a phase are smaller, so that its first steps are shown soon after a long read.
  static constexpr std::size_t kRowsPerBatch = 2048;
  static constexpr std::size_t kFirstBatchRows = 128;

  void HandOver() {
    FinishInHand();
    idle_();
    writer_.Submit();
    inHand_.swap(filling_);
    filling_.clear();
  }
  void FinishInHand() {
    try {
      writer_.Wait();
    } catch (...) {
      Show(writer_.WrittenRows());
      throw;
    }
    Show(static_cast<std::size_t>(-1));
  }
  // Shows the steps in hand whose rows all lie within the first `rows` rows of their batch.
  void Show(std::size_t rows) {
    for (std::size_t i = 0; i < inHand_.size() && inHand_[i] <= rows; ++i) shown_(next_++);
    inHand_.clear();
  }

  TBackgroundWriter& writer_;
  std::function<void(std::size_t)> shown_;
  std::function<void()> idle_;
  std::vector<std::size_t> filling_, inHand_;  // per step read: its batch's row count at its end
  std::size_t next_ = 0;                       // the number of the next step to be shown
  std::size_t batchRows_ = kFirstBatchRows;    // rows that make the batch being filled full
};

// Runs `work` on a second thread while the window processes pending events every 20 ms: a
// COMMIT or a flush waits for the disk, which on a slow stick takes seconds. The target is used
// by that thread alone meanwhile; its failure is rethrown here.
void RunWhileProcessing(TExportWindow& window, const std::function<void()>& work) {
  std::future<void> done;
  try {
    done = std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    // No thread to be had: the work runs here, the window waits.
    work();
    return;
  }
  while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    window.ProcessMessagesWhileBusy();
  done.get();
}

void ExecuteOnceWhileProcessing(TExportWindow& window, TSQLiteDatabase& target, const char* sql) {
  RunWhileProcessing(window, [&target, sql] { target.Execute(sql); });
}

// The same, tried again while another program's lock outlasts the connection's busy timeout: a
// file manager or a sync client reading the new file lets go after a moment.
void ExecuteWhileProcessing(TExportWindow& window, TSQLiteDatabase& target, const char* sql) {
  constexpr int kAttempts = 2;
  for (int attempt = 1;; ++attempt) {
    try {
      ExecuteOnceWhileProcessing(window, target, sql);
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

// Throws EExportInterrupted when the caller asks the run to stop.
void StopIfRequested(TExportWindow& window) {
  if (window.StopRequested()) throw EExportInterrupted(kPreruseno);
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
// its kind is kept, a lack of memory becomes EOutOfMemory.
[[noreturn]] void RethrowWithOutcome(const std::string& outcome) {
  const auto with = [&outcome](const char* what) { return std::string(what) + "\r\n" + kNedokonceno + " " + outcome; };
  try {
    throw;
  } catch (const EExportInterrupted&) {
    throw EExportInterrupted(std::string(kPreruseno) + " " + outcome);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(with("Nedostatek paměti."));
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

namespace {

// The INSERT texts, written as their fixed parts; "?" stands where a literal goes, and each
// statement is the template with its literals put in place (TSQLiteDatabase::ExecuteLiterals).
const char* const kSpotrebiceHead = "INSERT INTO spotrebice VALUES(NULL, ";
const char* const kMereniHead =
    "INSERT INTO mereni (Spotrebic_id, Revize_Zkouska, Prohlidka, PznKProhlidce, IzOdpor, "
    "OdporOchrVodice, DotykProud, RozdilProud, NahradUnikProud, Datum, DatumPristi, ZkouskaChodu, "
    "PznZkouskaChodu, RevTechnik, MerPristroj, MerPristroj2, CelkoveHodnoceni)  VALUES(";
const char* const kNastaveniHead = "INSERT INTO nastaveni(Klic, Hodnota) VALUES(";
const char* const kTail = ");";

const std::string& SpotrebiceTemplate() {
  static const std::string text = [] {
    std::string sql = kSpotrebiceHead;
    bool first = true;
    for (std::size_t i = 0; i < std::size(kSpotrebicSloupce); ++i) {
      if (!first) sql += ", ";
      first = false;
      sql += "?";
    }
    return sql + kTail;
  }();
  return text;
}

const std::string& MereniTemplate() {
  static const std::string text = std::string(kMereniHead) + "?" + ", 0" + ", ?" + ", ?" + ", ?" + ", ?" + ", ?" +
                                  ", ?" + ", ?" + ", ?" + ", ?" + ", ?" + ", ?" + ", ?" + ", ?" + ", NULL" + ", ?" +
                                  kTail;
  return text;
}

const std::string& NastaveniTemplate() {
  static const std::string text = std::string(kNastaveniHead) + "?" + ", " + "?" + kTail;
  return text;
}

// One row's literals, written over the strings of the row before: a statement's literals keep
// their place and their memory from row to row.
class TLiterals {
 public:
  explicit TLiterals(std::vector<std::string>& literals, std::size_t count) : literals_(literals) {
    literals_.resize(count);
  }
  std::string& Next() { return literals_[next_++]; }
  // A column's text form as the data set gives it, without a copy where it can.
  std::string_view Text(const source::TField& f) { return f.AsString(scratch_); }

 private:
  std::vector<std::string>& literals_;
  std::size_t next_ = 0;
  std::string scratch_;
};

// The literals of one appliance row, in statement order.
void SpotrebicLiterals(const TADODataSet& ds, std::vector<std::string>& literals) {
  TLiterals row(literals, std::size(kSpotrebicSloupce));
  for (const SpotrebicSloupec& c : kSpotrebicSloupce) {
    const source::TField& f = ds.FieldByName(c.name);
    switch (c.form) {
      case Form::Text: SqlTextInto(row.Next(), row.Text(f), f.IsNull()); break;
      case Form::Cislo: SqlCisloInto(row.Next(), row.Text(f), f.IsNull()); break;
      case Form::Desetinne: SqlDesetinneInto(row.Next(), row.Text(f), f.IsNull()); break;
      case Form::PlusJedna: {
        // 64-bit, so that the largest 32-bit value plus one is still written correctly.
        const std::int64_t value = static_cast<std::int64_t>(f.AsInteger()) + 1;
        SqlCisloInto(row.Next(), std::to_string(value), f.IsNull());
        break;
      }
    }
  }
}

// The columns of a measurement result, looked up once per query rather than once per row: the
// result always has all of them, and stays where it is until the data set closes.
struct MereniPole {
  explicit MereniPole(const TADODataSet& ds)
      : prohlidka(ds.FieldByName("Prohlidka")),
        pznKProhlidce(ds.FieldByName("PznKProhlidce")),
        izOdpor(ds.FieldByName("IzOdpor")),
        odporOchrVodice(ds.FieldByName("OdporOchrVodice")),
        dotykProud(ds.FieldByName("DotykProud")),
        rozdilProud(ds.FieldByName("RozdilProud")),
        nahradUnikProud(ds.FieldByName("NahradUnikProud")),
        datum(ds.FieldByName("Datum")),
        datumPristi(ds.FieldByName("DatumPristi")),
        zkouskaChodu(ds.FieldByName("ZkouskaChodu")),
        pznZkouskaChodu(ds.FieldByName("PznZkouskaChodu")),
        revTechnik(ds.FieldByName("RevTechnik")),
        merPristroj(ds.FieldByName("MerPristroj")),
        celkoveHodnoceni(ds.FieldByName("CelkoveHodnoceni")) {}
  const source::TField &prohlidka, &pznKProhlidce, &izOdpor, &odporOchrVodice, &dotykProud, &rozdilProud,
      &nahradUnikProud, &datum, &datumPristi, &zkouskaChodu, &pznZkouskaChodu, &revTechnik, &merPristroj,
      &celkoveHodnoceni;
};

// The literals of one measurement row, in statement order.
void MereniLiterals(const MereniPole& p, std::int32_t noveId, std::vector<std::string>& literals) {
  TLiterals row(literals, 15);
  const auto text = [&](const source::TField& f) { SqlTextInto(row.Next(), row.Text(f), f.IsNull()); };
  const auto logicka = [&](const source::TField& f) { row.Next() = SqlLogicka(f.AsBoolean(), f.IsNull()); };
  const auto datum = [&](const source::TField& f) { SqlDatumInto(row.Next(), f.AsDateTime(), f.IsNull()); };
  const auto nenulove = [&](const source::TField& f) { SqlNenuloveInto(row.Next(), row.Text(f)); };

  row.Next() = std::to_string(noveId);
  logicka(p.prohlidka);
  text(p.pznKProhlidce);
  SqlCisloInto(row.Next(), row.Text(p.izOdpor), p.izOdpor.IsNull());
  nenulove(p.odporOchrVodice);
  nenulove(p.dotykProud);
  nenulove(p.rozdilProud);
  nenulove(p.nahradUnikProud);
  datum(p.datum);
  datum(p.datumPristi);
  logicka(p.zkouskaChodu);
  text(p.pznZkouskaChodu);
  text(p.revTechnik);
  text(p.merPristroj);
  logicka(p.celkoveHodnoceni);
}

}  // namespace

void UlozitNastaveni(TSQLiteDatabase& CilovaDatabaze, const std::string& key, const std::string& value) {
  const std::string shortened = utf8::Length(value) > 50 ? utf8::Left(value, 50) : value;
  CilovaDatabaze.ExecuteLiterals(NastaveniTemplate(), {SqlText(key, false), SqlText(shortened, false)});
}

ExportSummary ExportovatZakaznika(TExportWindow& window, TADODataSet& ADODataSet_Funkce,
                                  std::unique_ptr<TSQLiteDatabase>& CilovaDatabaze,
                                  const std::string& targetPath, const std::string& customerId,
                                  bool nahraditExistujici) {
  TADODataSet& ds = ADODataSet_Funkce;
  ExportSummary summary;
  const TYieldToWindow yieldToWindow(ds.Connection(), window);
  // What a failure leaves under the target's name: whatever was there before the run.
  struct stat before {};
  const bool existedBefore = ::lstat(targetPath.c_str(), &before) == 0;
  const std::string untouched = existedBefore ? "Původní soubor " + QuotedPath(targetPath) + " zůstal beze změny."
                                              : std::string("Cílový soubor nebyl vytvořen.");

  // Start
  window.SetSaveEnabled(false);
  window.SetStatusText("");
  window.SetProgressPosition(0);
  window.SetProgressVisible(true);
  if (ds.Active()) ds.Close();
  // Released only after the target is closed, and before the completion box.
  std::optional<TTargetFile> cil;
  try {
    StopIfRequested(window);
    const source::TSourceHold zdroj(ds.Connection());

    ds.SetQuery(Query::ColumnProbe);
    ds.Open();
    const bool maDatumVyrazeni = ds.HasField("DatumVyrazeni");
    ds.Close();

    cil.emplace(targetPath, nahraditExistujici, ds.Connection());
    CilovaDatabaze = std::make_unique<TSQLiteDatabase>(cil->WritingPath());
    for (const char* pragma : kFastWriting) CilovaDatabaze->Execute(pragma);
    window.PhaseStarted(ExportPhase::Schema);
    // One transaction for the whole file: it is published only once it is complete.
    CilovaDatabaze->Execute("BEGIN");
    for (const char* create : kCreateTableStatements) CilovaDatabaze->Execute(create);
    const auto betweenBatches = [&window] { StopIfRequested(window); };

    // Appliance phase, then measurement phase: the rows are written on a second thread behind
    // the reading (see TStepsBehind).
    std::vector<TExportovanySpotrebic> spotrebice;
    {
      TBackgroundWriter writer(*CilovaDatabaze);
      ds.SetQuery(maDatumVyrazeni ? Query::ActiveAppliances : Query::Appliances, customerId);
      ds.Open();
      {
        TDataSetCloser closer(ds);
        window.PhaseStarted(ExportPhase::Appliances);
        window.SetStatusText(kStatusSpotrebice);
        window.SetProgressMax(ds.RecordCount());
        window.SetProgressPosition(0);
        TStepsBehind steps(
            writer,
            [&window](std::size_t) {
              window.SetProgressPosition(window.ProgressPosition() + 1);
              window.ProcessMessages();
            },
            betweenBatches);
        ds.First();
        while (!ds.Eof()) {
          steps.Step([&] {
            SpotrebicLiterals(ds, writer.NewRow(SpotrebiceTemplate()));
            writer.KeepRow();
            spotrebice.push_back({static_cast<std::int32_t>(spotrebice.size() + 1),
                                  ds.FieldByName("Id").AsInteger()});
            ds.Next();
          });
        }
        steps.Finish();
      }
      summary.appliances = static_cast<int>(spotrebice.size());

      // The measurements are asked for in this order: the source reads them in batches.
      if (source::TADOConnection* connection = ds.Connection()) {
        std::vector<std::int64_t> plan;
        plan.reserve(spotrebice.size());
        for (const TExportovanySpotrebic& s : spotrebice) plan.push_back(s.PuvodniId);
        connection->PlanMeasurements(std::move(plan));
      }
      window.PhaseStarted(ExportPhase::Measurements);
      window.SetStatusText(kStatusMereni);
      window.SetProgressMax(spotrebice.empty() ? 0 : static_cast<int>(spotrebice.size()) - 1);
      window.SetProgressPosition(0);
      TStepsBehind steps(
          writer,
          [&window](std::size_t step) {
            window.SetProgressPosition(static_cast<int>(step));
            window.ProcessMessages();
          },
          betweenBatches);
      for (const TExportovanySpotrebic& s : spotrebice) {
        steps.Step([&] {
          ds.SetQuery(Query::Measurements, std::to_string(s.PuvodniId));
          ds.Open();
          TDataSetCloser closer(ds);
          ds.First();
          if (!ds.Eof()) {
            const MereniPole pole(ds);
            while (!ds.Eof()) {
              MereniLiterals(pole, s.NoveId, writer.NewRow(MereniTemplate()));
              writer.KeepRow();
              ++summary.measurements;
              ds.Next();
            }
          }
        });
      }
      steps.Finish();
      if (source::TADOConnection* connection = ds.Connection()) connection->PlanMeasurements({});
    }
    spotrebice.clear();
    spotrebice.shrink_to_fit();

    // Settings phase: the customer row is read where the data set stands after opening.
    StopIfRequested(window);
    window.PhaseStarted(ExportPhase::Settings);
    UlozitNastaveni(*CilovaDatabaze, "Verze", VERZE);
    ds.SetQuery(Query::CustomerRow, customerId);
    ds.Open();
    for (const Nastaveni& n : kNastaveni) {
      UlozitNastaveni(*CilovaDatabaze, n.key, n.column ? ds.FieldByName(n.column).AsString() : kStat);
    }
    ds.Close();

    // Every row came from the state of the source the run started with.
    zdroj.Check();
    StopIfRequested(window);
    window.PhaseStarted(ExportPhase::Publishing);
    ExecuteWhileProcessing(window, *CilovaDatabaze, "COMMIT");
    // The check reads the file back while the disk takes it: the two in parallel.
    RunWhileProcessing(window, [&] {
      CilovaDatabaze->Execute(kReadByMapping);
      std::future<void> flushed;
      try {
        flushed = std::async(std::launch::async, [&cil] { cil->Flush(); });
      } catch (const std::system_error&) {
        cil->Flush();
      }
      CheckWritten(*CilovaDatabaze, summary, 1 + static_cast<int>(std::size(kNastaveni)));
      if (flushed.valid()) flushed.get();
    });
    CilovaDatabaze.reset();
        StopIfRequested(window);
    cil->Publish();
  } catch (...) {
    // The temporary file goes with its connection; the target's name stays as it was.
    CilovaDatabaze.reset();
    cil.reset();
    RethrowWithOutcome(untouched);
  }
  cil.reset();

  // End
  window.Informace(kHotovo);
  window.SetSaveEnabled(true);
  window.SetStatusText("");
  window.SetProgressVisible(false);
  return summary;
}

std::string PocetSpotrebicu(std::int64_t pocet) {
  const char* tvar = pocet == 1 ? "spotřebič" : pocet >= 2 && pocet <= 4 ? "spotřebiče" : "spotřebičů";
  return std::to_string(pocet) + " " + tvar;
}

std::string NavrzenyNazevSouboru(const std::string& firma) {
  std::string name = BezDiakritiky(firma);
  name = OdstranitZnak(name, U'.');
  name = OdstranitZnak(name, U' ');
  return utf8::CutToBytes(NahraditNepovolene(name), kNejdelsiNazev);
}

}  // namespace dravelo::exporter

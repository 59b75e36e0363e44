// The floor of any export design: one full scan of Spotrebic, Mereni, RevTechnik and
// MerPristroj with the project's reader, and the rows that the export of the big customer
// writes inserted into a fresh SQLite file of the target schema, in one transaction, each
// table through one prepared statement with bound values. No SQL text per row, no queries,
// no sorting, no window: what no design can beat by much.
//
// One iteration is the whole job: open the source, scan, create the target, insert, commit,
// close. The target file is removed between iterations outside the timing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "access/AccessFile.h"
#include "common/AccessDate.h"
#include "export/TargetSchema.h"

namespace {

using dravelo::access::Database;
using dravelo::access::RowCursor;
using dravelo::access::Table;
using dravelo::access::Value;

std::string VelkaPath() {
  const char* env = std::getenv("VELKA_DB");
  return env && *env ? env : DRAVELO_VELKA_DB;
}

std::int64_t BigCustomer() {
  const char* env = std::getenv("VELKA_ZAKAZNIK");
  return std::atoll(env && *env ? env : DRAVELO_VELKA_ZAKAZNIK);
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

struct Statement {
  sqlite3_stmt* s = nullptr;
  ~Statement() { sqlite3_finalize(s); }
};

// Every column of a table, in definition order, by name.
struct Scan {
  std::shared_ptr<const Table> table;
  std::vector<int> columns;
  int Col(const char* name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (table->Columns()[static_cast<std::size_t>(columns[i])].name == name) return static_cast<int>(i);
    throw std::runtime_error(std::string("velka.mdb lacks column ") + name);
  }
};

Scan AllColumns(const Database& db, const char* name) {
  Scan scan;
  scan.table = db.FindTable(name);
  if (!scan.table) throw std::runtime_error(std::string("velka.mdb lacks table ") + name);
  for (int i = 0; i < static_cast<int>(scan.table->Columns().size()); ++i) scan.columns.push_back(i);
  return scan;
}

void Bind(sqlite3_stmt* s, int param, const Value& v) {
  switch (v.kind) {
    case Value::Kind::Null: sqlite3_bind_null(s, param); break;
    case Value::Kind::Boolean: sqlite3_bind_int(s, param, v.boolean); break;
    case Value::Kind::Integer: sqlite3_bind_int64(s, param, v.integer); break;
    case Value::Kind::Single: sqlite3_bind_double(s, param, v.single); break;
    case Value::Kind::Double: sqlite3_bind_double(s, param, v.real); break;
    case Value::Kind::Text:
      sqlite3_bind_text(s, param, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
      break;
    default: throw std::runtime_error("unexpected value kind in velka.mdb");
  }
}

void BindDate(sqlite3_stmt* s, int param, const Value& v) {
  if (v.kind == Value::Kind::Null) {
    sqlite3_bind_null(s, param);
  } else {
    const std::string text = dravelo::FormatAccessDateIso(v.real);
    sqlite3_bind_text(s, param, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
}

// A sum of source columns, null as soon as one operand is.
template <std::size_t N>
void BindSum(sqlite3_stmt* s, int param, RowCursor& row, const int (&cols)[N], bool asInteger) {
  double sum = 0;
  for (int c : cols) {
    const Value& v = row.Get(static_cast<std::size_t>(c));
    if (v.kind == Value::Kind::Null) {
      sqlite3_bind_null(s, param);
      return;
    }
    sum += v.kind == Value::Kind::Integer ? static_cast<double>(v.integer) : v.real;
  }
  if (asInteger) sqlite3_bind_int64(s, param, static_cast<std::int64_t>(sum));
  else sqlite3_bind_double(s, param, sum);
}

struct Counts {
  std::int64_t scanned = 0, appliances = 0, measurements = 0;
};

Counts RunFloor(const std::string& target) {
  Counts counts;
  auto db = Database::Open(VelkaPath());
  const std::int64_t customer = BigCustomer();

  // Technicians and instruments: "Osoba, Osvedceni" and "TypPristroje, SerioveCislo, KalList".
  std::unordered_map<std::int64_t, std::string> technicians, instruments;
  {
    Scan t = AllColumns(*db, "RevTechnik");
    const int id = t.Col("Id"), osoba = t.Col("Osoba"), osvedceni = t.Col("Osvedceni");
    for (RowCursor row = db->Scan(t.table, t.columns); row.Next(); ++counts.scanned)
      technicians[row.Get(id).integer] = row.Get(osoba).bytes + ", " + row.Get(osvedceni).bytes;
    Scan p = AllColumns(*db, "MerPristroj");
    const int pid = p.Col("Id"), typ = p.Col("TypPristroje"), sn = p.Col("SerioveCislo"), kal = p.Col("KalList");
    for (RowCursor row = db->Scan(p.table, p.columns); row.Next(); ++counts.scanned)
      instruments[row.Get(pid).integer] = row.Get(typ).bytes + ", " + row.Get(sn).bytes + ", " + row.Get(kal).bytes;
  }

  sqlite3* raw = nullptr;
  Check(sqlite3_open(target.c_str(), &raw), raw, "open");
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> out(raw, sqlite3_close);
  for (const char* create : dravelo::kCreateTableStatements) Check(sqlite3_exec(raw, create, nullptr, nullptr, nullptr), raw, "create");
  Check(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), raw, "begin");

  // Appliances of the customer still in service; new Id = writing position.
  std::unordered_map<std::int64_t, std::int64_t> newIds;
  {
    Statement ins;
    Check(sqlite3_prepare_v2(raw, "INSERT INTO spotrebice VALUES(NULL, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                                  "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)", -1, &ins.s, nullptr),
          raw, "prepare spotrebice");
    Scan s = AllColumns(*db, "Spotrebic");
    const int id = s.Col("Id"), zakaznik = s.Col("Zakaznik_id"), vyrazeni = s.Col("DatumVyrazeni");
    const char* const names[] = {"Nazev", "Typ", "Vyrobce", "KodRFID", "CarovyKod", "InventarniCislo",
                                 "VyrobniCislo", "Budova", "Mistnost", "HmotnaOdpoved", "RokVyroby",
                                 "JmenNapeti", "JmenProud", "JmenPrikon", "DelkaSitPrivodu", "SkupPouz",
                                 "TridaOchrany", "TypNepripevSpotreb", "Sestava", "Poznamka"};
    int cols[20];
    for (int i = 0; i < 20; ++i) cols[i] = s.Col(names[i]);
    for (RowCursor row = db->Scan(s.table, s.columns); row.Next(); ++counts.scanned) {
      if (row.Get(zakaznik).integer != customer || row.Get(vyrazeni).kind != Value::Kind::Null) continue;
      for (int i = 0; i < 20; ++i) {
        const Value& v = row.Get(static_cast<std::size_t>(cols[i]));
        if ((i == 17 || i == 18) && v.kind != Value::Kind::Null) sqlite3_bind_int64(ins.s, i + 1, v.integer + 1);
        else Bind(ins.s, i + 1, v);
      }
      Check(sqlite3_step(ins.s), raw, "insert spotrebice");
      sqlite3_reset(ins.s);
      newIds.emplace(row.Get(id).integer, static_cast<std::int64_t>(newIds.size()) + 1);
      ++counts.appliances;
    }
  }

  // Their measurements, in stored order.
  {
    Statement ins;
    Check(sqlite3_prepare_v2(raw, "INSERT INTO mereni (Spotrebic_id, Revize_Zkouska, Prohlidka, PznKProhlidce, "
                                  "IzOdpor, OdporOchrVodice, DotykProud, RozdilProud, NahradUnikProud, Datum, "
                                  "DatumPristi, ZkouskaChodu, PznZkouskaChodu, RevTechnik, MerPristroj, "
                                  "MerPristroj2, CelkoveHodnoceni) VALUES(?1, 0, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                                  "?10, ?11, ?12, ?13, ?14, NULL, ?15)", -1, &ins.s, nullptr),
          raw, "prepare mereni");
    Scan m = AllColumns(*db, "Mereni");
    const int spotrebic = m.Col("Spotrebic_id");
    const int izOdpor[] = {m.Col("IzOdporTrI"), m.Col("IzOdporTrIIDrz"), m.Col("IzOdporTrIISvitDrz"),
                           m.Col("IzOdporTrIINedrz"), m.Col("IzOdporTrIII")};
    const int odpor[] = {m.Col("OdporOchrVodice")};
    const int dotyk[] = {m.Col("ProudOchrVodicem"), m.Col("DotykProud")};
    const int rozdil[] = {m.Col("RozdilProud"), m.Col("DotykRozdilProud")};
    const int nahrad[] = {m.Col("NahradUnikProudTrI"), m.Col("NahradUnikProudTrII")};
    const int prohlidka = m.Col("Prohlidka"), pzn = m.Col("PznKProhlidce"), datum = m.Col("DatumRevize"),
              pristi = m.Col("TerminPristiRev"), chod = m.Col("ZkouskaChodu"), pznChod = m.Col("PznZkouskaChodu"),
              technik = m.Col("RevTechnik_id"), pristroj = m.Col("MerPristroj_id"),
              hodnoceni = m.Col("CelkoveHodnoceni");
    for (RowCursor row = db->Scan(m.table, m.columns); row.Next(); ++counts.scanned) {
      const auto owner = newIds.find(row.Get(static_cast<std::size_t>(spotrebic)).integer);
      if (owner == newIds.end()) continue;
      sqlite3_bind_int64(ins.s, 1, owner->second);
      Bind(ins.s, 2, row.Get(static_cast<std::size_t>(prohlidka)));
      Bind(ins.s, 3, row.Get(static_cast<std::size_t>(pzn)));
      BindSum(ins.s, 4, row, izOdpor, true);
      BindSum(ins.s, 5, row, odpor, false);
      BindSum(ins.s, 6, row, dotyk, false);
      BindSum(ins.s, 7, row, rozdil, false);
      BindSum(ins.s, 8, row, nahrad, false);
      BindDate(ins.s, 9, row.Get(static_cast<std::size_t>(datum)));
      BindDate(ins.s, 10, row.Get(static_cast<std::size_t>(pristi)));
      Bind(ins.s, 11, row.Get(static_cast<std::size_t>(chod)));
      Bind(ins.s, 12, row.Get(static_cast<std::size_t>(pznChod)));
      const auto t = technicians.find(row.Get(static_cast<std::size_t>(technik)).integer);
      const std::string tText = t == technicians.end() ? ", " : t->second;
      sqlite3_bind_text(ins.s, 13, tText.data(), static_cast<int>(tText.size()), SQLITE_TRANSIENT);
      const auto p = instruments.find(row.Get(static_cast<std::size_t>(pristroj)).integer);
      const std::string pText = p == instruments.end() ? ", , " : p->second;
      sqlite3_bind_text(ins.s, 14, pText.data(), static_cast<int>(pText.size()), SQLITE_TRANSIENT);
      Bind(ins.s, 15, row.Get(static_cast<std::size_t>(hodnoceni)));
      Check(sqlite3_step(ins.s), raw, "insert mereni");
      sqlite3_reset(ins.s);
      ++counts.measurements;
    }
  }
  Check(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), raw, "commit");
  return counts;
}

void Floor(benchmark::State& state) {
  // Next to velka.mdb, on the disk where the export writes too.
  const std::string target =
      (std::filesystem::path(VelkaPath()).parent_path() / ("floor-" + std::to_string(::getpid()) + ".sqlite"))
          .string();
  Counts counts;
  try {
    for (auto _ : state) {
      state.PauseTiming();
      std::filesystem::remove(target);
      state.ResumeTiming();
      counts = RunFloor(target);
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  std::filesystem::remove(target);
  state.counters["scanned_rows"] = static_cast<double>(counts.scanned);
  state.counters["appliances"] = static_cast<double>(counts.appliances);
  state.counters["measurements"] = static_cast<double>(counts.measurements);
}

}  // namespace

BENCHMARK(Floor)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

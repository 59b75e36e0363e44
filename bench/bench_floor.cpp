// The floor of any export design: one full scan of Spotrebic, Mereni, RevTechnik and
// MerPristroj with the project's reader, and the rows that the export of the big customer
// writes inserted into a fresh SQLite file of the target schema, in one transaction, each
// table through one prepared statement with bound values. No SQL text per row, no queries,
// no sorting, no window: what no design can beat by much.
//
// One iteration is the whole job: open the source, scan, create the target, insert, commit,
// close. The target file is removed between iterations outside the timing.
//
// FloorStatementText does the same work, but writes every row as its own INSERT statement
// text with literal values (the project's formatters) through SqliteDatabase::Execute, as
// the export run does. The difference between the two is the price of a statement per row.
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
#include "export/SqlLiterals.h"
#include "export/TargetSchema.h"
#include "source/NumberText.h"
#include "sqlite/SqliteDatabase.h"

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

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// Every column of a table, in definition order, by name.
struct Scan {
  std::shared_ptr<const Table> table;
  std::vector<int> columns;
  int Col(const char* name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (table->columns()[static_cast<std::size_t>(columns[i])].name == name) return static_cast<int>(i);
    throw std::runtime_error(std::string("velka.mdb lacks column ") + name);
  }
};

Scan AllColumns(const Database& db, const char* name) {
  Scan scan;
  scan.table = db.findTable(name);
  if (!scan.table) throw std::runtime_error(std::string("velka.mdb lacks table ") + name);
  for (int i = 0; i < static_cast<int>(scan.table->columns().size()); ++i) scan.columns.push_back(i);
  return scan;
}

// One value of a target row, taken from the scan without a detour through text.
struct Cell {
  enum class Kind { Null, Int, Real, Text, Bool, Date } kind = Kind::Null;
  std::int64_t i = 0;
  double d = 0;
  std::string_view s;
};

Cell FromValue(const Value& v) {
  Cell c;
  switch (v.kind) {
    case Value::Kind::Null:
      break;
    case Value::Kind::Boolean:
      c.kind = Cell::Kind::Bool;
      c.i = v.boolean;
      break;
    case Value::Kind::Integer:
      c.kind = Cell::Kind::Int;
      c.i = v.integer;
      break;
    case Value::Kind::Single:
      c.kind = Cell::Kind::Real;
      c.d = v.single;
      break;
    case Value::Kind::Double:
      c.kind = Cell::Kind::Real;
      c.d = v.real;
      break;
    case Value::Kind::DateTime:
      c.kind = Cell::Kind::Date;
      c.d = v.real;
      break;
    case Value::Kind::Text:
      c.kind = Cell::Kind::Text;
      c.s = v.bytes;
      break;
    default:
      throw std::runtime_error("unexpected value kind in velka.mdb");
  }
  return c;
}

Cell DateCell(const Value& v) {
  Cell c = FromValue(v);
  if (c.kind != Cell::Kind::Null) c.kind = Cell::Kind::Date;
  return c;
}

Cell TextCell(std::string_view text) {
  Cell c;
  c.kind = Cell::Kind::Text;
  c.s = text;
  return c;
}

// A sum of source columns, null as soon as one operand is.
template <std::size_t N>
Cell Sum(RowCursor& row, const int (&cols)[N], bool asInteger) {
  double sum = 0;
  for (int c : cols) {
    const Value& v = row.get(static_cast<std::size_t>(c));
    if (v.kind == Value::Kind::Null) return {};
    sum += v.kind == Value::Kind::Integer ? static_cast<double>(v.integer) : v.real;
  }
  Cell out;
  if (asInteger) {
    out.kind = Cell::Kind::Int;
    out.i = static_cast<std::int64_t>(sum);
  } else {
    out.kind = Cell::Kind::Real;
    out.d = sum;
  }
  return out;
}

const char* const kSpotrebiceInsert = "INSERT INTO spotrebice VALUES(NULL, ";
const char* const kMereniInsert =
    "INSERT INTO mereni (Spotrebic_id, Revize_Zkouska, Prohlidka, PznKProhlidce, IzOdpor, OdporOchrVodice, "
    "DotykProud, RozdilProud, NahradUnikProud, Datum, DatumPristi, ZkouskaChodu, PznZkouskaChodu, RevTechnik, "
    "MerPristroj, MerPristroj2, CelkoveHodnoceni) VALUES(";

// Where the rows go: bound to one prepared statement per table, or as statement text.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Exec(const char* sql) = 0;
  // `mereni`: the measurement table, else the appliance table. The measurement row's
  // Revize_Zkouska (0) and MerPristroj2 (NULL) are added here.
  virtual void Insert(bool mereni, const std::vector<Cell>& row) = 0;
};

class PreparedSink : public Sink {
 public:
  explicit PreparedSink(const std::string& path) {
    // Without the connection mutex, as the export opens its target.
    check(
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
        db_, "open");
  }
  ~PreparedSink() override {
    sqlite3_finalize(spotrebice_);
    sqlite3_finalize(mereni_);
    sqlite3_close(db_);
  }
  void Exec(const char* sql) override { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), db_, sql); }
  void Insert(bool mereni, const std::vector<Cell>& row) override {
    sqlite3_stmt*& s = mereni ? mereni_ : spotrebice_;
    if (!s) {
      std::string sql = mereni ? kMereniInsert : kSpotrebiceInsert;
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (i) sql += ", ";
        sql += "?";
        if (mereni && i == 0) sql += ", 0";
        if (mereni && i + 1 == row.size()) sql.insert(sql.size() - 1, "NULL, ");
      }
      sql += ")";
      check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), db_, "prepare");
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
      const int p = static_cast<int>(i) + 1;
      const Cell& c = row[i];
      switch (c.kind) {
        case Cell::Kind::Null:
          sqlite3_bind_null(s, p);
          break;
        case Cell::Kind::Int:
        case Cell::Kind::Bool:
          sqlite3_bind_int64(s, p, c.i);
          break;
        case Cell::Kind::Real:
          sqlite3_bind_double(s, p, c.d);
          break;
        case Cell::Kind::Text:
          sqlite3_bind_text(s, p, c.s.data(), static_cast<int>(c.s.size()), SQLITE_TRANSIENT);
          break;
        case Cell::Kind::Date: {
          const std::string text = dravelo::formatAccessDateIso(c.d);
          sqlite3_bind_text(s, p, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
          break;
        }
      }
    }
    check(sqlite3_step(s), db_, "insert");
    sqlite3_reset(s);
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* spotrebice_ = nullptr;
  sqlite3_stmt* mereni_ = nullptr;
};

class StatementTextSink : public Sink {
 public:
  explicit StatementTextSink(const std::string& path) : db_(path) {}
  void Exec(const char* sql) override { db_.execute(sql); }
  void Insert(bool mereni, const std::vector<Cell>& row) override {
    std::string sql = mereni ? kMereniInsert : kSpotrebiceInsert;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i) sql += ", ";
      if (mereni && i + 1 == row.size()) sql += "NULL, ";
      const Cell& c = row[i];
      switch (c.kind) {
        case Cell::Kind::Null:
          sql += "NULL";
          break;
        case Cell::Kind::Int:
          sql += dravelo::sqlNumber(std::to_string(c.i), false);
          break;
        case Cell::Kind::Bool:
          sql += dravelo::sqlBoolean(c.i != 0, false);
          break;
        case Cell::Kind::Real:
          sql += dravelo::sqlDecimal(dravelo::source::formatDouble(c.d), false);
          break;
        case Cell::Kind::Text:
          sql += dravelo::sqlText(c.s, false);
          break;
        case Cell::Kind::Date:
          sql += dravelo::sqlDate(c.d, false);
          break;
      }
      if (mereni && i == 0) sql += ", 0";
    }
    sql += ");";
    db_.execute(sql);
  }

 private:
  dravelo::SqliteDatabase db_;
};

struct Counts {
  std::int64_t scanned = 0, appliances = 0, measurements = 0;
};

Counts RunFloor(Sink& out) {
  Counts counts;
  auto db = Database::open(VelkaPath());
  const std::int64_t customer = BigCustomer();

  // Technicians and instruments: "Osoba, Osvedceni" and "TypPristroje, SerioveCislo, KalList".
  std::unordered_map<std::int64_t, std::string> technicians, instruments;
  {
    Scan t = AllColumns(*db, "RevTechnik");
    const int id = t.Col("Id"), osoba = t.Col("Osoba"), osvedceni = t.Col("Osvedceni");
    for (RowCursor row = db->scan(t.table, t.columns); row.next(); ++counts.scanned)
      technicians[row.get(id).integer] = row.get(osoba).bytes + ", " + row.get(osvedceni).bytes;
    Scan p = AllColumns(*db, "MerPristroj");
    const int pid = p.Col("Id"), typ = p.Col("TypPristroje"), sn = p.Col("SerioveCislo"), kal = p.Col("KalList");
    for (RowCursor row = db->scan(p.table, p.columns); row.next(); ++counts.scanned)
      instruments[row.get(pid).integer] = row.get(typ).bytes + ", " + row.get(sn).bytes + ", " + row.get(kal).bytes;
  }

  for (const char* create : dravelo::kCreateTableStatements) out.Exec(create);
  out.Exec("BEGIN");

  // Appliances of the customer still in service; new Id = writing position.
  std::unordered_map<std::int64_t, std::int64_t> newIds;
  std::vector<Cell> cells;
  {
    Scan s = AllColumns(*db, "Spotrebic");
    const int id = s.Col("Id"), zakaznik = s.Col("Zakaznik_id"), vyrazeni = s.Col("DatumVyrazeni");
    const char* const names[] = {
        "Nazev",        "Typ",        "Vyrobce",         "KodRFID",       "CarovyKod",    "InventarniCislo",
        "VyrobniCislo", "Budova",     "Mistnost",        "HmotnaOdpoved", "RokVyroby",    "JmenNapeti",
        "JmenProud",    "JmenPrikon", "DelkaSitPrivodu", "SkupPouz",      "TridaOchrany", "TypNepripevSpotreb",
        "Sestava",      "Poznamka"};
    int cols[20];
    for (int i = 0; i < 20; ++i) cols[i] = s.Col(names[i]);
    for (RowCursor row = db->scan(s.table, s.columns); row.next(); ++counts.scanned) {
      if (row.get(zakaznik).integer != customer || row.get(vyrazeni).kind != Value::Kind::Null) continue;
      cells.clear();
      for (int i = 0; i < 20; ++i) {
        cells.push_back(FromValue(row.get(static_cast<std::size_t>(cols[i]))));
        if ((i == 17 || i == 18) && cells.back().kind == Cell::Kind::Int) ++cells.back().i;
      }
      out.Insert(false, cells);
      newIds.emplace(row.get(id).integer, static_cast<std::int64_t>(newIds.size()) + 1);
      ++counts.appliances;
    }
  }

  // Their measurements, in stored order.
  {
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
    const std::string noTechnician = ", ", noInstrument = ", , ";
    auto get = [](RowCursor& row, int c) -> const Value& { return row.get(static_cast<std::size_t>(c)); };
    for (RowCursor row = db->scan(m.table, m.columns); row.next(); ++counts.scanned) {
      const auto owner = newIds.find(get(row, spotrebic).integer);
      if (owner == newIds.end()) continue;
      const auto t = technicians.find(get(row, technik).integer);
      const auto p = instruments.find(get(row, pristroj).integer);
      Cell newId;
      newId.kind = Cell::Kind::Int;
      newId.i = owner->second;
      cells.assign({newId, FromValue(get(row, prohlidka)), FromValue(get(row, pzn)), Sum(row, izOdpor, true),
                    Sum(row, odpor, false), Sum(row, dotyk, false), Sum(row, rozdil, false), Sum(row, nahrad, false),
                    DateCell(get(row, datum)), DateCell(get(row, pristi)), FromValue(get(row, chod)),
                    FromValue(get(row, pznChod)), TextCell(t == technicians.end() ? noTechnician : t->second),
                    TextCell(p == instruments.end() ? noInstrument : p->second), FromValue(get(row, hodnoceni))});
      out.Insert(true, cells);
      ++counts.measurements;
    }
  }
  out.Exec("COMMIT");
  return counts;
}

template <class SinkType>
void FloorWith(benchmark::State& state, const char* prefix) {
  // Next to velka.mdb, on the disk where the export writes too.
  const std::string target =
      (std::filesystem::path(VelkaPath()).parent_path() / (prefix + std::to_string(::getpid()) + ".sqlite")).string();
  Counts counts;
  try {
    for (auto _ : state) {
      state.PauseTiming();
      std::filesystem::remove(target);
      state.ResumeTiming();
      SinkType sink(target);
      counts = RunFloor(sink);
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  std::filesystem::remove(target);
  state.counters["scanned_rows"] = static_cast<double>(counts.scanned);
  state.counters["appliances"] = static_cast<double>(counts.appliances);
  state.counters["measurements"] = static_cast<double>(counts.measurements);
}

void Floor(benchmark::State& state) { FloorWith<PreparedSink>(state, "floor-"); }
void FloorStatementText(benchmark::State& state) { FloorWith<StatementTextSink>(state, "floor-text-"); }

}  // namespace

BENCHMARK(Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FloorStatementText)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library set up as the tool sets it up.
int main(int argc, char** argv) {
  dravelo::sqliteInitialize();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

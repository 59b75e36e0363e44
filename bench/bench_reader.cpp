// The reader's full scan of Mereni against libmdb's row reading on the same file.
//
// Both sides open the file once, outside the timed loop; every iteration is one full scan.
// "All" decodes every column (libmdb: every column bound, which is how its callers read
// rows); "3" decodes Id, Spotrebic_id and DatumRevize only; libmdb's "none" binds nothing
// (it still locates and splits every row), its fastest way through a table.
// items_per_second is rows per second of wall-clock time.
#include <benchmark/benchmark.h>
#include <mdbtools.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "access/AccessFile.h"

namespace {

std::string VelkaPath() {
  const char* env = std::getenv("VELKA_DB");
  return env && *env ? env : DRAVELO_VELKA_DB;
}

const char* const kTable = "Mereni";
const char* const kThree[] = {"Id", "Spotrebic_id", "DatumRevize"};

enum class Columns { All, Three, None };

void ReaderScanImpl(benchmark::State& state, Columns which) {
  auto db = dravelo::access::Database::open(VelkaPath());
  auto table = db->findTable(kTable);
  if (!table) throw std::runtime_error("velka.mdb has no table Mereni");
  std::vector<int> columns;
  if (which == Columns::All) {
    for (int i = 0; i < static_cast<int>(table->columns().size()); ++i) columns.push_back(i);
  } else if (which == Columns::Three) {
    for (const char* name : kThree) columns.push_back(table->findColumn(name));
  }

  std::int64_t rows = 0;
  for (auto _ : state) {
    auto cursor = db->scan(table, columns);
    std::int64_t nonNull = 0;
    while (cursor.next()) {
      for (std::size_t c = 0; c < cursor.size(); ++c)
        nonNull += cursor.get(c).kind != dravelo::access::Value::Kind::Null;
      ++rows;
    }
    benchmark::DoNotOptimize(nonNull);
  }
  state.SetItemsProcessed(rows);
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

struct MdbCloser {
  void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableFree {
  void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};

void LibmdbScanImpl(benchmark::State& state, Columns which) {
  std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(VelkaPath().c_str(), MDB_NOFLAGS));
  if (!mdb) throw std::runtime_error("libmdb cannot open velka.mdb");
  if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) throw std::runtime_error("libmdb cannot read the catalog");
  std::unique_ptr<MdbTableDef, TableFree> table(
      mdb_read_table_by_name(mdb.get(), const_cast<gchar*>(kTable), MDB_TABLE));
  if (!table) throw std::runtime_error("libmdb finds no table Mereni");
  mdb_read_columns(table.get());

  const std::size_t bindSize = mdb.get()->bind_size;
  std::vector<int> columns;
  for (unsigned i = 0; i < table->num_cols; ++i) {
    const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    if (which == Columns::All) {
      columns.push_back(static_cast<int>(i) + 1);
    } else if (which == Columns::Three) {
      for (const char* name : kThree)
        if (g_ascii_strcasecmp(col->name, name) == 0) columns.push_back(static_cast<int>(i) + 1);
    }
  }
  std::vector<std::vector<char>> buffers(columns.size(), std::vector<char>(bindSize));
  std::vector<int> lengths(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i)
    mdb_bind_column(table.get(), columns[i], buffers[i].data(), &lengths[i]);

  std::int64_t rows = 0;
  for (auto _ : state) {
    mdb_rewind_table(table.get());
    std::int64_t nonNull = 0;
    while (mdb_fetch_row(table.get())) {
      for (int len : lengths) nonNull += len > 0;
      ++rows;
    }
    benchmark::DoNotOptimize(nonNull);
  }
  state.SetItemsProcessed(rows);
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

// A missing or unreadable file ends the benchmark with a message, not a crash.
template <void (*Scan)(benchmark::State&, Columns)>
void Guarded(benchmark::State& state, Columns which) {
  try {
    Scan(state, which);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void ReaderScan(benchmark::State& state, Columns which) { Guarded<ReaderScanImpl>(state, which); }
void LibmdbScan(benchmark::State& state, Columns which) { Guarded<LibmdbScanImpl>(state, which); }

}  // namespace

BENCHMARK_CAPTURE(ReaderScan, Mereni_all, Columns::All)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LibmdbScan, Mereni_all, Columns::All)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReaderScan, Mereni_3, Columns::Three)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LibmdbScan, Mereni_3, Columns::Three)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ReaderScan, Mereni_0, Columns::None)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(LibmdbScan, Mereni_0, Columns::None)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

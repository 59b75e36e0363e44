// Reading a crafted catalog: `dravelo-export FILE --tables` (open, then listTables) on files
// whose catalog holds many rows, each with a name of its own, that all point at one table
// definition with many rows. Two sizes, the larger kScale times the smaller in catalog rows
// and in table rows alike; reading the catalog is linear when the time grows by about as much
// as the file.
//
// Counters: file_mb, the file's size; catalog_rows, the rows of MSysObjects that name a user
// table; table_rows, the rows of the one table they share.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>

#include <unistd.h>

#include "AccessWriter.h"
#include "TableDump.h"
#include "access/AccessFile.h"

namespace {

using namespace dravelo::testsupport;

constexpr int kSmallEntries = 7500;
constexpr int kScale = 8;

// Discards what listTables writes: the bench times the reading, not the output.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The folder of the generated files, removed when the program ends.
class Files {
 public:
  Files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-catalog-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    folder_ = pattern;
  }
  ~Files() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // `entries` catalog rows (the table's own and entries - 1 more) and as many table rows.
  std::string Crafted(int entries) {
    const std::string path =
        (std::filesystem::path(folder_) / ("crafted-" + std::to_string(entries) + ".mdb")).string();
    if (std::filesystem::exists(path)) return path;
    AccessWriter writer;
    writer.addTable("Spotrebic", {{"Id", ColType::Long}, {"Nazev", ColType::Text, 40}});
    for (int i = 1; i < entries; ++i) writer.addCatalogEntry("Kopie" + std::to_string(i), "Spotrebic");
    for (int i = 0; i < entries; ++i)
      writer.addRow("Spotrebic", {Cell::integer(i), Cell::text("Spotrebic cislo " + std::to_string(i))});
    writer.save(path);
    return path;
  }

 private:
  std::string folder_;
};

Files& GeneratedFiles() {
  static Files files;
  return files;
}

void CraftedCatalogTables(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string path = GeneratedFiles().Crafted(entries);
  NullBuffer discard;
  std::ostream out(&discard);
  for (auto _ : state) {
    auto db = dravelo::access::Database::open(path);
    dravelo::cli::listTables(*db, out);
  }
  state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
  state.counters["catalog_rows"] = entries;
  state.counters["table_rows"] = entries;
}

}  // namespace

BENCHMARK(CraftedCatalogTables)
    ->Arg(kSmallEntries)
    ->Arg(kSmallEntries* kScale)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();

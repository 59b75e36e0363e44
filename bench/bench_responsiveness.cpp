// Responsiveness of the export run: the big customer of velka.mdb exported through the core
// run, with a window whose ProcessMessages records when it is called. The window can only
// react at those calls (and from the completion box on), so the longest time between two of
// them is the longest the user waits for a repaint or a click.
//
// Counters: max_gap_ms, the longest gap; second_gap_ms, the longest of the others;
// gaps_over_50ms; calls, how many times pending events were processed. The label lists the
// gaps over 50 ms, longest first, with where they lay.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "export/ExportRun.h"
#include "source/SourceDatabase.h"
#include "sqlite/SqliteDatabase.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string VelkaPath() {
  const char* env = std::getenv("VELKA_DB");
  return env && *env ? env : DRAVELO_VELKA_DB;
}

std::string BigCustomer() {
  const char* env = std::getenv("VELKA_ZAKAZNIK");
  return env && *env ? env : DRAVELO_VELKA_ZAKAZNIK;
}

// A window that does nothing but remember when it could have reacted, and in which state.
class ProbeWindow : public dravelo::exporter::ExportObserver {
 public:
  struct Mark {
    Clock::time_point when;
    std::string where;
  };

  void progressChanged(const dravelo::exporter::ExportProgress& progress) override { progress_ = progress; }
  void processEvents() override { Record("ProcessMessages"); }
  // The completion box runs its own event loop.
  void completed(const std::string&) override { Record("the completion box"); }

  void Record(const std::string& what) {
    marks.push_back({Clock::now(), what + " (status \"" + progress_.status + "\", progress " +
                                       std::to_string(progress_.done) + "/" + std::to_string(progress_.total) + ")"});
  }

  std::vector<Mark> marks;

 private:
  dravelo::exporter::ExportProgress progress_;
};

void ExportGaps(benchmark::State& state) {
  using namespace dravelo;
  const std::string target =
      (std::filesystem::path(VelkaPath()).parent_path() / ("probe-" + std::to_string(::getpid()) + ".sqlite")).string();
  sqliteInitialize();
  double longest = 0, second = 0;
  std::vector<std::pair<double, std::string>> over50;
  std::size_t calls = 0;
  try {
    for (auto _ : state) {
      state.PauseTiming();
      std::filesystem::remove(target);
      state.ResumeTiming();

      // As after the open command: connected, the customer list read.
      source::SourceDatabase connection;
      connection.open(VelkaPath());
      source::SourceQuery data("ADODataSet_Funkce", connection);
      data.setQuery(source::QueryKind::CustomerList);
      data.open();
      data.close();

      ProbeWindow window;
      window.Record("the save click");
      exporter::exportCustomer(connection, {BigCustomer(), target}, window);
      window.Record("the end of the run");

      for (std::size_t i = 1; i < window.marks.size(); ++i) {
        const double gap =
            std::chrono::duration<double, std::milli>(window.marks[i].when - window.marks[i - 1].when).count();
        if (gap > 50)
          over50.emplace_back(gap, "between " + window.marks[i - 1].where + " and " + window.marks[i].where);
        if (gap > longest) {
          second = longest;
          longest = gap;
        } else if (gap > second) {
          second = gap;
        }
      }
      calls = window.marks.size() - 3;
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  std::filesystem::remove(target);
  sqliteShutdown();
  state.counters["max_gap_ms"] = longest;
  state.counters["second_gap_ms"] = second;
  state.counters["gaps_over_50ms"] = static_cast<double>(over50.size());
  state.counters["calls"] = static_cast<double>(calls);
  std::sort(over50.begin(), over50.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string label;
  for (const auto& [gap, where] : over50)
    label += (label.empty() ? "" : "; ") + std::to_string(static_cast<int>(gap)) + " ms " + where;
  state.SetLabel(label);
}

// The first measurement query on a fresh connection: it indexes the whole Mereni table before
// it returns, all of it between two ProcessMessages calls of the run.
void FirstMeasurementQuery(benchmark::State& state) {
  using namespace dravelo;
  try {
    for (auto _ : state) {
      state.PauseTiming();
      auto connection = std::make_unique<source::SourceDatabase>();
      connection->open(VelkaPath());
      auto data = std::make_unique<source::SourceQuery>("ADODataSet_Funkce", *connection);
      data->setQuery(source::QueryKind::Measurements, "1");
      state.ResumeTiming();
      data->open();
      state.PauseTiming();
      data.reset();
      connection.reset();
      state.ResumeTiming();
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

}  // namespace

BENCHMARK(FirstMeasurementQuery)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportGaps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();

// Responsiveness of the real window (offscreen platform) on velka.mdb: opening the file, choosing
// the big customer and exporting it. A timer of 2 ms records when the window's event loop gets to
// it; the longest time between two of its ticks is the longest the user waits for a repaint or a
// click. The dialogs answer by script, so that no box waits for anyone.
//
// Counters: max_gap_ms, the longest gap; second_gap_ms, the longest of the others;
// gaps_over_50ms; ticks. The label lists the gaps over 50 ms, longest first, with the window's
// state when they ended.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Application.h"
#include "Dialogs.h"
#include "MainWindow.h"
#include "source/SourceDatabase.h"
#include "sqlite/SqliteDatabase.h"

namespace {

using Clock = std::chrono::steady_clock;
using dravelo::ui::MainWindow;

std::string VelkaPath() {
  const char* env = std::getenv("VELKA_DB");
  return env && *env ? env : DRAVELO_VELKA_DB;
}

std::string BigCustomer() {
  const char* env = std::getenv("VELKA_ZAKAZNIK");
  return env && *env ? env : DRAVELO_VELKA_ZAKAZNIK;
}

std::string ProbeTarget() {
  return (std::filesystem::path(VelkaPath()).parent_path() / ("probe-" + std::to_string(::getpid()) + ".sqlite"))
      .string();
}

// Every dialog answered at once: the open dialog with velka.mdb, the save dialog with the probe
// target; boxes only counted.
class AnsweringDialogs : public dravelo::ui::Dialogs {
 public:
  std::optional<QString> getOpenFileName(QWidget*, const dravelo::ui::OpenDialogSettings&) override {
    return QString::fromStdString(VelkaPath());
  }
  std::optional<QString> getSaveFileName(QWidget*, const dravelo::ui::SaveDialogSettings&) override {
    return QString::fromStdString(ProbeTarget());
  }
  void information(const QString&) override { ++informations; }
  void warning(const QString&, const QString& text) override { failures << text; }
  bool question(const QString&, const QString&) override { return true; }
  void errorBox(const QString& text) override { failures << text; }
  void about(const QString&) override {}
  bool openFolder(const QString&, const QString&) override { return true; }

  int informations = 0;
  QStringList failures;
};

// The gaps between a 2 ms timer's ticks while `act` runs and until `done` holds.
class GapProbe {
 public:
  void run(MainWindow& window, const std::function<void()>& act, const std::function<bool()>& done) {
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    Clock::time_point last = Clock::now();
    const auto tick = [&] {
      const Clock::time_point now = Clock::now();
      record(std::chrono::duration<double, std::milli>(now - last).count(), window);
      last = now;
    };
    QObject::connect(&ticker, &QTimer::timeout, &ticker, tick);
    ticker.start();
    QTimer::singleShot(0, &window, act);
    while (true) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
      if (done()) break;
    }
    tick();  // the time from the last tick to the end
  }

  void report(benchmark::State& state) {
    state.counters["max_gap_ms"] = m_longest;
    state.counters["second_gap_ms"] = m_second;
    state.counters["gaps_over_50ms"] = static_cast<double>(m_over50.size());
    state.counters["ticks"] = static_cast<double>(m_ticks);
    std::sort(m_over50.begin(), m_over50.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string label;
    for (const auto& [gap, where] : m_over50)
      label += (label.empty() ? "" : "; ") + std::to_string(static_cast<int>(gap)) + " ms before " + where;
    state.SetLabel(label);
  }

 private:
  void record(double gap, const MainWindow& window) {
    ++m_ticks;
    if (gap > 50) m_over50.emplace_back(gap, stateName(window));
    if (gap > m_longest) {
      m_second = m_longest;
      m_longest = gap;
    } else if (gap > m_second) {
      m_second = gap;
    }
  }
  static std::string stateName(const MainWindow& window) {
    if (window.isExporting()) return "a tick during the export";
    if (window.isLoading()) return "a tick while the file or the grid was read";
    return "a tick with the window idle";
  }

  double m_longest = 0, m_second = 0;
  std::size_t m_ticks = 0;
  std::vector<std::pair<double, std::string>> m_over50;
};

// A window as the program shows it, with scripted dialogs.
struct Window {
  AnsweringDialogs dialogs;
  MainWindow window{dialogs};
  Window() {
    window.show();
    QCoreApplication::processEvents();
  }
  // Opened as from the open button, customer list and all.
  void open() {
    window.findChild<QPushButton*>(QStringLiteral("openButton"))->click();
    waitIdle();
  }
  void waitIdle() {
    while (window.isLoading() || window.isExporting())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
  }
  QComboBox* customers() const { return window.findChild<QComboBox*>(QStringLiteral("customerBox")); }
  int bigCustomerIndex() const {
    const QString prefix = QString::fromStdString(BigCustomer()) + QLatin1Char('=');
    for (int i = 0; i < customers()->count(); ++i)
      if (customers()->itemText(i).startsWith(prefix)) return i;
    throw std::runtime_error("velka.mdb has no customer " + BigCustomer());
  }
  // As the user's choice in the list: the box's own signal.
  void choose(int index) {
    customers()->setCurrentIndex(index);
    emit customers()->activated(index);
  }
  void failIfShown(benchmark::State& state) {
    if (!dialogs.failures.isEmpty())
      state.SkipWithError(dialogs.failures.join(QStringLiteral(" | ")).toStdString().c_str());
  }
};

void OpeningGaps(benchmark::State& state) {
  GapProbe probe;
  for (auto _ : state) {
    Window w;
    probe.run(
        w.window, [&w] { w.window.findChild<QPushButton*>(QStringLiteral("openButton"))->click(); },
        [&w] { return w.window.isSourceOpen() && !w.window.isLoading(); });
    w.failIfShown(state);
  }
  probe.report(state);
}

void ChoosingGaps(benchmark::State& state) {
  GapProbe probe;
  try {
    Window w;
    w.open();
    const int big = w.bigCustomerIndex();
    const int other = big == 0 ? 1 : 0;
    for (auto _ : state) {
      state.PauseTiming();
      w.choose(other);
      w.waitIdle();
      state.ResumeTiming();
      probe.run(
          w.window, [&w, big] { w.choose(big); }, [&w] { return !w.window.isLoading(); });
    }
    w.failIfShown(state);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  probe.report(state);
}

void ExportGaps(benchmark::State& state) {
  GapProbe probe;
  try {
    Window w;
    w.open();
    w.choose(w.bigCustomerIndex());
    w.waitIdle();
    for (auto _ : state) {
      state.PauseTiming();
      std::filesystem::remove(ProbeTarget());
      state.ResumeTiming();
      probe.run(
          w.window, [&w] { w.window.findChild<QPushButton*>(QStringLiteral("saveButton"))->click(); },
          [&w] { return !w.window.isExporting(); });
    }
    w.failIfShown(state);
    if (w.dialogs.informations == 0) state.SkipWithError("the export did not complete");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  std::filesystem::remove(ProbeTarget());
  probe.report(state);
}

// The first measurement query on a fresh connection: it indexes the whole Mereni table before
// it returns: on the run's own thread, which the window no longer waits for.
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
BENCHMARK(OpeningGaps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ChoosingGaps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ExportGaps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  dravelo::ui::Application app(argc, argv);
  dravelo::sqliteInitialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  dravelo::sqliteShutdown();
  return 0;
}

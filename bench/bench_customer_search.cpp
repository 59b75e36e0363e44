// The customer box's answer to one typed key with 5,000 customers: filtering the entries and
// showing the drop-down, through the box's own key handling.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <array>

#include "CustomerSearch.h"

namespace {

constexpr int kCustomers = 5000;

void sendKey(QWidget* target, Qt::Key key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &release);
}

void CustomerSearchKey(benchmark::State& state) {
  const std::array<const char*, 8> names = {"Elektro Novák s.r.o.", "Kříž a syn",   "Šťastný Jan",  "Dvořák Revize",
                                            "Černá Hana",           "Horák & spol", "Svoboda Petr", "Růžička, a.s."};
  QComboBox box;
  box.setMaxVisibleItems(8);
  auto* search = new dravelo::ui::CustomerSearch(&box);
  for (int i = 0; i < kCustomers; ++i) {
    box.addItem(
        QStringLiteral("%1=%2 %3").arg(i + 1).arg(QString::fromUtf8(names[static_cast<std::size_t>(i % 8)])).arg(i));
  }
  box.setCurrentIndex(-1);  // as the window leaves it after opening a database
  box.show();
  // Typing happens in the focused box; without focus the completer keeps its drop-down hidden.
  QApplication::setActiveWindow(&box);
  box.setFocus();
  QCoreApplication::processEvents();
  int offered = 0;
  bool shown = false;
  QWidget* popup = search->completer()->popup();
  const auto target = [&] { return popup->isVisible() ? popup : static_cast<QWidget*>(&box); };
  // "nová" typed; each iteration is the next key, "k", which narrows the drop-down.
  for (const QString& c : {QStringLiteral("n"), QStringLiteral("o"), QStringLiteral("v"), QStringLiteral("á")})
    sendKey(target(), Qt::Key_A, c);
  for (auto _ : state) {
    sendKey(target(), Qt::Key_K, QStringLiteral("k"));
    state.PauseTiming();
    offered = search->filterModel()->rowCount();
    shown = popup->isVisible();
    sendKey(target(), Qt::Key_Backspace, QString());
    state.ResumeTiming();
  }
  state.counters["offered"] = offered;
  state.counters["shown"] = shown ? 1 : 0;
}
BENCHMARK(CustomerSearchKey)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

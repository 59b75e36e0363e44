/*
 * Shows an export run as a status text and a bar on one stderr line. Setting the maximum or the
 * position does not draw; that happens when the status text changes or messages are processed, and
 * needs a visible bar and a status text. Hiding the bar or destroying the object erases the line.
 * PhaseStarted records the phase that later positions are checked against for the one-time pause.
 */
#include "ConsoleWindow.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/StopSignals.h"

namespace dravelo::cli {

namespace {

const char* PhaseName(exporter::ExportPhase phase) {
  switch (phase) {
    case exporter::ExportPhase::Schema: return "schema";
    case exporter::ExportPhase::Appliances: return "appliances";
    case exporter::ExportPhase::Measurements: return "measurements";
    case exporter::ExportPhase::Settings: return "settings";
    case exporter::ExportPhase::Publishing: return "publishing";
  }
  return "";
}

}  // namespace

TConsoleWindow::TConsoleWindow(bool showProgress) : show_(showProgress) {
  if (const char* at = std::getenv("DRAVELO_EXPORT_PAUSE_AT")) {
    const std::string_view text(at);
    const std::size_t colon = text.find(':');
    pausePhase_ = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) pausePosition_ = std::atoi(std::string(text.substr(colon + 1)).c_str());
  }
}

bool TConsoleWindow::StopRequested() { return stop_signals::Received() != 0; }

void TConsoleWindow::PhaseStarted(exporter::ExportPhase phase) {
  phase_ = phase;
  PauseIfAsked(0);
}

void TConsoleWindow::PauseIfAsked(int position) {
  // An unset variable leaves pausePhase_ empty; the test for that matters because PhaseName
  // returns an empty text for a value outside its cases.
  if (paused_ || pausePhase_.empty() || pausePhase_ != PhaseName(phase_) || position < pausePosition_) return;
  paused_ = true;
  std::raise(SIGSTOP);
}

TConsoleWindow::~TConsoleWindow() { Clear(); }

void TConsoleWindow::SetStatusText(const std::string& text) {
  status_ = text;
  Draw();
}

void TConsoleWindow::SetProgressVisible(bool visible) {
  visible_ = visible;
  if (!visible) Clear();
}

void TConsoleWindow::SetProgressMax(int maximum) { maximum_ = maximum; }

void TConsoleWindow::SetProgressPosition(int position) {
  position_ = position;
  // Position 0 is left to PhaseStarted, which checks it itself, so resetting the bar does not
  // trigger the pause.
  if (position > 0) PauseIfAsked(position);
}

void TConsoleWindow::Draw() {
  if (!show_ || !visible_ || status_.empty()) return;
  int percent = maximum_ <= 0 ? 100 : static_cast<int>(100LL * position_ / maximum_);
  percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  constexpr int kWidth = 30;
  const int filled = percent * kWidth / 100;
  std::string line = status_ + " [" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " +
                     std::to_string(percent) + " %";
  if (line == last_) return;  // redraw only what changed
  last_ = line;
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void TConsoleWindow::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
  // Forgets the last line, or Draw would take the same text for unchanged and leave the line
  // blank.
  last_.clear();
}

}  // namespace dravelo::cli

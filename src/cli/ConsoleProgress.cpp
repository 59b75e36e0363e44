/*
 * Shows an export's progress as one line on stderr that is rewritten in place, and can hold the
 * run once at a point set in the environment. Each report goes through progressChanged, which
 * stores it, lets pauseIfAsked act and then calls draw. draw and clear share m_drawn and
 * m_lastLine: the first says whether a line is on screen, the second what it holds.
 */
#include "ConsoleProgress.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/StopSignals.h"

namespace dravelo::cli {

namespace {

const char* phaseName(exporter::ExportPhase phase) {
  switch (phase) {
    case exporter::ExportPhase::Starting:
      return "starting";
    case exporter::ExportPhase::Schema:
      return "schema";
    case exporter::ExportPhase::Appliances:
      return "appliances";
    case exporter::ExportPhase::Measurements:
      return "measurements";
    case exporter::ExportPhase::Settings:
      return "settings";
    case exporter::ExportPhase::Publishing:
      return "publishing";
  }
  return "";
}

}  // namespace

ConsoleProgress::ConsoleProgress(bool showProgress) : m_show(showProgress), m_language(userLanguage()) {
  // "measurements:500" gives the phase "measurements" and the position 500. Without a colon the
  // whole text is the phase and m_pauseAt stays 0.
  if (const char* at = std::getenv("DRAVELO_EXPORT_PAUSE_AT")) {
    const std::string_view text(at);
    const std::size_t colon = text.find(':');
    m_pausePhase = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) m_pauseAt = std::atoi(std::string(text.substr(colon + 1)).c_str());
  }
}

ConsoleProgress::~ConsoleProgress() { clear(); }

void ConsoleProgress::progressChanged(const exporter::ExportProgress& progress) {
  // The phase's text is made once per phase, not at each step.
  if (progress.phase != m_progress.phase || m_status.empty())
    m_status = render(exporter::statusMessage(progress.phase), m_language);
  m_progress = progress;
  pauseIfAsked(progress);
  if (progress.phase == exporter::ExportPhase::Appliances || progress.phase == exporter::ExportPhase::Measurements) {
    draw();  // a new phase shows at once; a step redraws only what changed
  }
}

bool ConsoleProgress::stopRequested() { return stop_signals::received() != 0; }

void ConsoleProgress::pauseIfAsked(const exporter::ExportProgress& progress) {
  // Compared with "less than" because reports may skip numbers: with 500 asked, reports of 400 and
  // then 800 hold at 800.
  if (m_paused || m_pausePhase != phaseName(progress.phase) || progress.done < m_pauseAt) return;
  m_paused = true;
  // Windows has no stop that a test could wait for: the file tells it the run holds here.
  if (const char* announce = std::getenv("DRAVELO_EXPORT_PAUSED_FILE")) std::ofstream marker(announce);
  stop_signals::holdForTest();
}

void ConsoleProgress::draw() {
  if (!m_show || m_status.empty()) return;
  const int total = m_progress.total;
  // The product is made in long long, since 100 times a large row count can overflow int. A total
  // of 0 counts as finished.
  int percent = total <= 0 ? 100 : static_cast<int>(100LL * m_progress.done / total);
  percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  constexpr int kWidth = 30;
  // Rounded down: 33 percent fills 9 of the 30 places.
  const int filled = percent * kWidth / 100;
  std::string line = m_status + " [" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " +
                     std::to_string(percent) + " %";
  if (line == m_lastLine) return;  // redraw only what changed
  m_lastLine = line;
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  m_drawn = true;
}

void ConsoleProgress::clear() {
  if (!m_drawn) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  m_drawn = false;
  // Forgotten so that an identical line is drawn again after clearing.
  m_lastLine.clear();
}

}  // namespace dravelo::cli

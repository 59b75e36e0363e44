#pragma once
// An export run followed on a terminal: the phase text in the user's language and a progress bar on stderr, redrawn
// when the run moves on, and only when stderr is a terminal. A stop signal asks the run to end.
#include <string>

#include "export/ExportRun.h"
#include "platform/UserLanguage.h"

namespace dravelo::cli {

class ConsoleProgress : public exporter::ExportObserver {
 public:
  explicit ConsoleProgress(bool showProgress);
  ~ConsoleProgress() override;

  void progressChanged(const exporter::ExportProgress& progress) override;
  // A stop signal (Ctrl+C, SIGTERM, SIGHUP) ends the run at its next batch of rows.
  bool stopRequested() override;
  // Removes the progress line so that the next output starts on a clean line.
  void clear();

 private:
  void draw();
  // The test hook: DRAVELO_EXPORT_PAUSE_AT="PHASE[:DONE]" (schema, appliances, measurements,
  // settings, publishing) holds the run once, when it reaches that point, so that a test can
  // signal it at a known moment: on Linux the process stops with SIGSTOP, on Windows it waits for
  // a stop signal. DRAVELO_EXPORT_PAUSED_FILE names a file created just before it holds.
  void pauseIfAsked(const exporter::ExportProgress& progress);

  bool m_show;
  Language m_language;  // of the phase text
  bool m_drawn = false;
  exporter::ExportProgress m_progress;
  std::string m_status;  // the phase's text, in m_language
  std::string m_lastLine;
  std::string m_pausePhase;
  int m_pauseAt = 0;
  bool m_paused = false;
};

}  // namespace dravelo::cli

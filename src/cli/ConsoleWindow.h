#pragma once
// The export run's window for a terminal: phase text and a progress bar on stderr, redrawn
// where the window would repaint, and only when stderr is a terminal.
// A stop signal asks the run to end.
#include <string>

#include "export/ExportRun.h"

namespace dravelo::cli {

class TConsoleWindow : public exporter::TExportWindow {
 public:
  explicit TConsoleWindow(bool showProgress);
  ~TConsoleWindow() override;

  void SetStatusText(const std::string& text) override;
  void SetProgressVisible(bool visible) override;
  void SetProgressMax(int maximum) override;
  void SetProgressPosition(int position) override;
  int ProgressPosition() const override { return position_; }
  void SetSaveEnabled(bool) override {}
  void ProcessMessages() override { Draw(); }
  // The completion text is printed by the tool with the file's path and the numbers.
  void Informace(const std::string& text) override { completion_ = text; }

  // A stop signal (Ctrl+C, SIGTERM, SIGHUP) ends the run at its next batch of rows.
  bool StopRequested() override;
  void PhaseStarted(exporter::ExportPhase phase) override;

  const std::string& Completion() const { return completion_; }
  // Removes the progress line so that the next output starts on a clean line.
  void Clear();

 private:
  void Draw();
  // The test hook: DRAVELO_EXPORT_PAUSE_AT="PHASE[:POSITION]" (schema, appliances, measurements,
  // settings, publishing) stops the process with SIGSTOP once, when the run reaches that point,
  // so that a test can signal it at a known moment.
  void PauseIfAsked(int position);

  bool show_;
  bool visible_ = false;
  bool drawn_ = false;
  std::string status_;
  int maximum_ = 0;
  int position_ = 0;
  std::string last_;
  std::string completion_;
  exporter::ExportPhase phase_ = exporter::ExportPhase::Schema;
  std::string pausePhase_;
  int pausePosition_ = 0;
  bool paused_ = false;
};

}  // namespace dravelo::cli

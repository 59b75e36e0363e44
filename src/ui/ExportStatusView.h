#pragma once
// The window's view of an export run: progress in the status label and the bar while it
// runs, then what became of the run in the status label.
#include <QString>
#include <exception>

#include "export/ExportRun.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace dravelo::ui {

class Dialogs;

class ExportStatusView {
 public:
  // The label and the bar sit on one panel; the result text gets the room right of the label.
  ExportStatusView(QLabel* statusLabel, QProgressBar* progressBar, QPushButton* saveButton, Dialogs& dialogs);

  // No status text, no bar: the state before any run.
  void reset();
  // "Uloženo: <path> – N spotřebičů, M měření"; a long path is shortened in its middle, the
  // tooltip has it whole.
  void showSaved(const QString& targetPath, const exporter::ExportSummary& summary);
  // The last line of the error, which says what became of the target; the bar goes.
  void showFailure(const std::exception& error);

  // The observer of one run: disables the save button at the start, moves the bar, shows the
  // completion box and enables the save button again.
  class RunObserver : public exporter::ExportObserver {
   public:
    explicit RunObserver(ExportStatusView& view) : m_view(view) {}
    void progressChanged(const exporter::ExportProgress& progress) override;
    void processEvents() override;
    bool stopRequested() override;
    void completed(const std::string& message) override;

   private:
    ExportStatusView& m_view;
    exporter::ExportPhase m_phase = exporter::ExportPhase::Starting;
    int m_maximum = 100;
  };

 private:
  int resultWidth() const;
  void showResult(const QString& text, const QString& fullText);

  QLabel* m_statusLabel;
  QProgressBar* m_progressBar;
  QPushButton* m_saveButton;
  Dialogs& m_dialogs;
};

// The status line after a failed run: the message's last line, which says what became of the
// target ("Export nebyl dokončen. Cílový soubor nebyl vytvořen.").
QString failureStatus(const std::exception& error);

}  // namespace dravelo::ui

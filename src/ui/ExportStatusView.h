#pragma once
// The window's view of an export run: progress in the status label and the bar while it
// runs, then what became of the run in the status label, and after a save the button that
// shows the file's folder.
#include <QString>
#include <exception>
#include <functional>

#include "export/ExportRun.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace dravelo::ui {

class Dialogs;

class ExportStatusView {
 public:
  // The label, the bar and the folder button sit on one panel; the result text gets the room
  // right of the label, above the folder button.
  ExportStatusView(QLabel* statusLabel, QProgressBar* progressBar, QPushButton* saveButton, QPushButton* folderButton,
                   Dialogs& dialogs);

  // No status text, no bar, no folder button: the state before any run.
  void reset();
  // A note on the open database in the status line (no bar, no folder button): `text` with %1
  // for `path`, which is shortened in its middle when a line cannot hold it; whole in the tooltip.
  void showNote(const QString& text, const QString& path);
  // "Uloženo: <path> – N spotřebičů (R vyřazených se neukládá), M měření" in the plural forms
  // of the language in use, the part in brackets only when `retired` > 0; a path too long for the room is
  // shortened in its middle, the tooltip has it whole. The folder button shows.
  void showSaved(const QString& targetPath, const exporter::ExportSummary& summary, int retired);
  // A failed run's status, which says what became of the target; the bar goes.
  void showFailure(const QString& status);
  // Lays the text shown out again in the room the panel has now (the window was resized).
  void refit();

  // One run's progress on the window's thread: disables the save button at the start, moves
  // the bar, and after the completion box enables the save button again.
  class RunProgress {
   public:
    explicit RunProgress(ExportStatusView& view) : m_view(view) {}
    void progressChanged(const exporter::ExportProgress& progress);
    // The completion box has been seen: the save button back, no status, no bar.
    void completed();

   private:
    ExportStatusView& m_view;
    exporter::ExportPhase m_phase = exporter::ExportPhase::Starting;
    int m_maximum = 100;
  };

 private:
  int resultWidth() const;
  int resultHeight() const;
  // Shows what `layout` lays out, now and whenever the room changes.
  void showLaidOut(std::function<void()> layout);
  void layOutSaved(const QString& targetPath, const exporter::ExportSummary& summary, int retired);
  // `before`, `path` and `after` in the room, the path shortened only when it must be.
  void showPathIn(const QString& before, const QString& path, const QString& after);
  void showResult(const QString& text, const QString& fullText);
  void openSavedFolder();

  QLabel* m_statusLabel;
  QProgressBar* m_progressBar;
  QPushButton* m_saveButton;
  QPushButton* m_folderButton;
  Dialogs& m_dialogs;
  QString m_savedFolder;
  QString m_savedFile;
  std::function<void()> m_layout;  // of the result shown; empty for a one-line text
};

}  // namespace dravelo::ui

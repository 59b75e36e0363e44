#include "ExportStatusView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "Application.h"
#include "Dialogs.h"
#include "FittedLabel.h"
#include "export/ExportTexts.h"
#include "platform/StopSignals.h"

namespace dravelo::ui {

QString failureStatus(const std::exception& error) {
  const QString message = QString::fromUtf8(error.what());
  for (const char* start : {exporter::kNotCompleted, exporter::kInterrupted}) {
    const qsizetype at = message.lastIndexOf(QString::fromUtf8(start));
    if (at >= 0) return message.mid(at).trimmed();
  }
  return QString::fromUtf8(exporter::kNotCompleted);
}

ExportStatusView::ExportStatusView(QLabel* statusLabel, QProgressBar* progressBar, QPushButton* saveButton,
                                   QPushButton* folderButton, Dialogs& dialogs)
    : m_statusLabel(statusLabel),
      m_progressBar(progressBar),
      m_saveButton(saveButton),
      m_folderButton(folderButton),
      m_dialogs(dialogs) {
  QObject::connect(m_folderButton, &QPushButton::clicked, m_folderButton,
                   [this] { runHandler([this] { openSavedFolder(); }); });
}

void ExportStatusView::reset() {
  setFittedText(m_statusLabel, QString());
  m_progressBar->setVisible(false);
  m_folderButton->setVisible(false);
}

void ExportStatusView::showNote(const QString& text) {
  reset();
  setFittedText(m_statusLabel, text);
}

void ExportStatusView::openSavedFolder() {
  if (m_savedFolder.isEmpty()) return;
  if (!m_dialogs.openFolder(m_savedFolder, m_savedFile)) {
    m_dialogs.warning(QString(), QStringLiteral("Složku „%1“ se nepodařilo otevřít ve správci souborů.\n"
                                                "Otevřete ji prosím ručně.")
                                     .arg(shownPath(m_savedFolder)));
  }
}

// The room right of the label on its panel.
int ExportStatusView::resultWidth() const {
  return std::max(m_statusLabel->parentWidget()->width() - m_statusLabel->x() - 8, 120);
}

// Wrapped within the room right of the label's place and above the folder button; `fullText`,
// the text before a long path was shortened, as its tooltip.
void ExportStatusView::showResult(const QString& text, const QString& fullText) {
  const int width = resultWidth();
  m_statusLabel->setWordWrap(true);
  m_statusLabel->setText(text);
  m_statusLabel->setToolTip(fullText);
  m_statusLabel->resize(width,
                        std::min(m_statusLabel->heightForWidth(width), m_folderButton->y() - 2 - m_statusLabel->y()));
}

void ExportStatusView::showSaved(const QString& targetPath, const exporter::ExportSummary& summary, int retired) {
  const auto number = [](std::int64_t n) { return QString::fromStdString(exporter::groupedNumber(n)); };
  QString contents = QStringLiteral(" – ") + QString::fromStdString(exporter::applianceCountText(summary.appliances));
  if (retired > 0) contents += QStringLiteral(" (%1 vyřazených se neukládá)").arg(number(retired));
  contents += QStringLiteral(", ") + number(summary.measurements) + QStringLiteral(" měření");
  const QString prefix = QStringLiteral("Uloženo: ");
  const QString path = shownPath(QFileInfo(targetPath).absoluteFilePath());
  const QString whole = prefix + path + contents;
  // The path is whole when it fits: on one line, or over the lines above the folder button,
  // broken after its slashes (a zero-width space marks where); else shortened in its middle.
  const QFontMetrics metrics = m_statusLabel->fontMetrics();
  const int width = resultWidth();
  const int height = m_folderButton->y() - 2 - m_statusLabel->y();
  QString broken = path;
  // The shown path has the system's separators: backslashes on Windows.
  broken.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
  broken = prefix + broken + contents;
  if (metrics.horizontalAdvance(whole) <= width) {
    showResult(whole, whole);
  } else if (const QRect lines = metrics.boundingRect(QRect(0, 0, width, 10 * height), Qt::TextWordWrap, broken);
             lines.width() <= width && lines.height() <= height) {
    showResult(broken, whole);
  } else {
    const int room = width - metrics.horizontalAdvance(prefix);
    showResult(prefix + metrics.elidedText(path, Qt::ElideMiddle, room) + contents, whole);
  }
  m_savedFolder = QFileInfo(targetPath).absolutePath();
  m_savedFile = QFileInfo(targetPath).absoluteFilePath();
  m_folderButton->setVisible(true);
}

void ExportStatusView::showFailure(const std::exception& error) {
  // The whole text gets the room; the bar of the failed run would only look like progress.
  m_progressBar->setVisible(false);
  m_folderButton->setVisible(false);
  const QString status = failureStatus(error);
  showResult(status, status);
}

void ExportStatusView::RunObserver::progressChanged(const exporter::ExportProgress& progress) {
  using exporter::ExportPhase;
  const bool newPhase = progress.phase != m_phase;
  m_phase = progress.phase;
  QProgressBar* bar = m_view.m_progressBar;
  if (progress.phase == ExportPhase::Starting) {
    m_view.m_saveButton->setEnabled(false);
    m_view.m_folderButton->setVisible(false);
    setFittedText(m_view.m_statusLabel, QString());
    bar->setValue(0);
    bar->setVisible(true);
    return;
  }
  if (progress.phase != ExportPhase::Appliances && progress.phase != ExportPhase::Measurements) return;
  if (newPhase) {
    setFittedText(m_view.m_statusLabel, QString::fromStdString(progress.status));
    // A maximum of 0 would make Qt's bar a moving busy indicator: the bar stays still and empty.
    m_maximum = std::max(progress.total, 0);
    bar->setRange(0, std::max(m_maximum, 1));
  }
  bar->setValue(m_maximum == 0 ? 0 : std::clamp(progress.done, 0, m_maximum));
}

void ExportStatusView::RunObserver::processEvents() { QCoreApplication::processEvents(); }

// The end of the session (SIGTERM, SIGHUP) ends the run and then the program.
bool ExportStatusView::RunObserver::stopRequested() { return stop_signals::received() != 0; }

void ExportStatusView::RunObserver::completed(const std::string& message) {
  m_view.m_dialogs.information(QString::fromStdString(message));
  m_view.m_saveButton->setEnabled(true);
  setFittedText(m_view.m_statusLabel, QString());
  m_view.m_progressBar->setVisible(false);
}

}  // namespace dravelo::ui

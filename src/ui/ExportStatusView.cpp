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

namespace dravelo::ui {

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
  m_layout = nullptr;
  setFittedText(m_statusLabel, QString());
  m_progressBar->setVisible(false);
  m_folderButton->setVisible(false);
}

void ExportStatusView::showNote(const QString& text, const QString& path) {
  reset();
  const qsizetype at = text.indexOf(QLatin1String("%1"));
  const QString before = at < 0 ? text : text.left(at);
  const QString after = at < 0 ? QString() : text.mid(at + 2);
  showLaidOut([this, before, path, after] { showPathIn(before, path, after); });
}

void ExportStatusView::openSavedFolder() {
  if (m_savedFolder.isEmpty()) return;
  if (!m_dialogs.openFolder(m_savedFolder, m_savedFile)) {
    m_dialogs.warning(QString(), QCoreApplication::translate("ExportStatusView",
                                                             "Složku „%1“ se nepodařilo otevřít ve správci souborů.\n"
                                                             "Otevřete ji prosím ručně.")
                                     .arg(shownPath(m_savedFolder)));
  }
}

// The room right of the label on its panel, and above the folder button.
int ExportStatusView::resultWidth() const {
  return std::max(m_statusLabel->parentWidget()->width() - m_statusLabel->x() - 8, 120);
}
int ExportStatusView::resultHeight() const { return m_folderButton->y() - 2 - m_statusLabel->y(); }

void ExportStatusView::showLaidOut(std::function<void()> layout) {
  m_layout = std::move(layout);
  m_layout();
}

void ExportStatusView::refit() {
  if (m_layout) m_layout();
}

// Wrapped within the room right of the label's place and above the folder button; `fullText`,
// the text before a long path was shortened, as its tooltip.
void ExportStatusView::showResult(const QString& text, const QString& fullText) {
  const int width = resultWidth();
  m_statusLabel->setWordWrap(true);
  m_statusLabel->setText(text);
  m_statusLabel->setToolTip(fullText);
  m_statusLabel->resize(width, std::min(m_statusLabel->heightForWidth(width), resultHeight()));
}

void ExportStatusView::showSaved(const QString& targetPath, const exporter::ExportSummary& summary, int retired) {
  showLaidOut([this, targetPath, summary, retired] { layOutSaved(targetPath, summary, retired); });
  m_savedFolder = QFileInfo(targetPath).absolutePath();
  m_savedFile = QFileInfo(targetPath).absoluteFilePath();
  m_folderButton->setVisible(true);
}

void ExportStatusView::layOutSaved(const QString& targetPath, const exporter::ExportSummary& summary, int retired) {
  // The count picks the plural form (translations/dravelo_cs.ts, dravelo_en.ts); %Ln writes it
  // with the digit groups of the language in use.
  const auto counted = [](const char* text, int count) {
    return QCoreApplication::translate("ExportStatusView", text, nullptr, count);
  };
  QString contents =
      QStringLiteral(" – ") + counted(QT_TRANSLATE_N_NOOP("ExportStatusView", "%Ln spotřebičů"), summary.appliances);
  if (retired > 0)
    contents += QStringLiteral(" (%1)").arg(
        counted(QT_TRANSLATE_N_NOOP("ExportStatusView", "%Ln vyřazených se neukládá"), retired));
  contents +=
      QStringLiteral(", ") + counted(QT_TRANSLATE_N_NOOP("ExportStatusView", "%Ln měření"), summary.measurements);
  showPathIn(QCoreApplication::translate("ExportStatusView", "Uloženo: "),
             shownPath(QFileInfo(targetPath).absoluteFilePath()), contents);
}

// The path is whole when it fits: on one line, or over the lines above the folder button,
// broken after its separators (a zero-width space marks where); else shortened in its middle,
// to the rest of the line after `before` or to a line of its own.
void ExportStatusView::showPathIn(const QString& before, const QString& path, const QString& after) {
  const QFontMetrics metrics = m_statusLabel->fontMetrics();
  const int width = resultWidth();
  const int height = resultHeight();
  const auto fits = [&](const QString& text) {
    const QRect lines = metrics.boundingRect(QRect(0, 0, width, 10 * height), Qt::TextWordWrap, text);
    return lines.width() <= width && lines.height() <= height;
  };
  const QString whole = before + path + after;
  if (metrics.horizontalAdvance(whole) <= width) {
    showResult(whole, whole);
    return;
  }
  QString broken = path;
  // The shown path has the system's separators: backslashes on Windows.
  broken.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
  if (fits(before + broken + after)) {
    showResult(before + broken + after, whole);
    return;
  }
  QString shortened;
  for (const int room : {width - metrics.horizontalAdvance(before), width}) {
    shortened = before + metrics.elidedText(path, Qt::ElideMiddle, room) + after;
    if (room > 0 && fits(shortened)) break;
  }
  showResult(shortened, whole);
}

void ExportStatusView::showFailure(const QString& status) {
  // The whole text gets the room; the bar of the failed run would only look like progress.
  m_progressBar->setVisible(false);
  m_folderButton->setVisible(false);
  showLaidOut([this, status] { showResult(status, status); });
}

void ExportStatusView::RunProgress::progressChanged(const exporter::ExportProgress& progress) {
  using exporter::ExportPhase;
  const bool newPhase = progress.phase != m_phase;
  m_phase = progress.phase;
  QProgressBar* bar = m_view.m_progressBar;
  if (progress.phase == ExportPhase::Starting) {
    m_view.m_saveButton->setEnabled(false);
    m_view.m_folderButton->setVisible(false);
    m_view.m_layout = nullptr;
    setFittedText(m_view.m_statusLabel, QString());
    bar->setValue(0);
    bar->setVisible(true);
    return;
  }
  if (progress.phase != ExportPhase::Appliances && progress.phase != ExportPhase::Measurements) return;
  if (newPhase) {
    setFittedText(m_view.m_statusLabel, shownText(exporter::statusMessage(progress.phase)));
    // A maximum of 0 would make Qt's bar a moving busy indicator: the bar stays still and empty.
    m_maximum = std::max(progress.total, 0);
    bar->setRange(0, std::max(m_maximum, 1));
  }
  bar->setValue(m_maximum == 0 ? 0 : std::clamp(progress.done, 0, m_maximum));
}

void ExportStatusView::RunProgress::completed() {
  m_view.m_saveButton->setEnabled(true);
  setFittedText(m_view.m_statusLabel, QString());
  m_view.m_progressBar->setVisible(false);
}

}  // namespace dravelo::ui

#include "Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include "common/Utf8.h"

namespace dravelo::ui {

QString shownPath(const QString& path) {
  return QString::fromStdString(utf8::visiblePath(QDir::toNativeSeparators(path).toStdString()));
}

QString applicationTitle() {
  const QString name = QCoreApplication::applicationName();
  return name.isEmpty() ? QStringLiteral("Dravelo") : name;
}

namespace {

// Windows' own file dialogs, which its users know; Qt's own elsewhere, the same on every desktop.
#ifdef Q_OS_WIN
constexpr bool kNativeFileDialogs = true;
#else
constexpr bool kNativeFileDialogs = false;
#endif

// Message texts come from files and libraries; they are shown as they are, never as markup.
int showMessage(QMessageBox::Icon icon, const QString& caption, const QString& text,
                QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption.isEmpty() ? applicationTitle() : caption, text, buttons, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  return box.exec();
}

}  // namespace

std::optional<QString> QtDialogs::getOpenFileName(QWidget* owner, const OpenDialogSettings& settings) {
  QFileDialog dialog(owner, settings.title, settings.folder, settings.filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog, !kNativeFileDialogs);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> QtDialogs::getSaveFileName(QWidget* owner, const SaveDialogSettings& settings) {
  // Qt titles only its own dialog by itself; Windows' would be left without a caption.
  QFileDialog dialog(owner, QFileDialog::tr("Save As"), settings.folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog, !kNativeFileDialogs);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(settings.filter);
  dialog.setDefaultSuffix(settings.defaultSuffix);
  dialog.selectFile(settings.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

void QtDialogs::information(const QString& text) { showMessage(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok); }

void QtDialogs::warning(const QString& caption, const QString& text) {
  showMessage(QMessageBox::Warning, caption, text, QMessageBox::Ok);
}

bool QtDialogs::question(const QString& caption, const QString& text) {
  return showMessage(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::errorBox(const QString& text) { showMessage(QMessageBox::Critical, QString(), text, QMessageBox::Ok); }

void QtDialogs::about(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("O programu"), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setIconPixmap(QApplication::windowIcon().pixmap(48, 48));
  box.exec();
}

bool QtDialogs::openFolder(const QString& folder, const QString& file) {
#ifdef Q_OS_WIN
  // Explorer opens the folder with the file selected, as Windows programs show a saved file.
  if (!file.isEmpty() && QProcess::startDetached(QStringLiteral("explorer.exe"),
                                                 {QStringLiteral("/select,") + QDir::toNativeSeparators(file)}))
    return true;
#else
  Q_UNUSED(file);
#endif
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace dravelo::ui

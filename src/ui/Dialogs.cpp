#include "Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTreeView>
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

// A file dialog's size at 96 dpi; Qt's own default leaves the names and dates cut short.
constexpr QSize kFileDialogSize(800, 500);

// Qt's own dialog writes sizes and dates in the system's locale (C when LANG is unset); this
// writes them in the dialog's. The columns are QFileSystemModel's: name, size, type, date.
class FileDetailsInLocale : public QIdentityProxyModel {
 public:
  explicit FileDetailsInLocale(QFileDialog* dialog) : QIdentityProxyModel(dialog), m_dialog(dialog) {}

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const QModelIndex file = mapToSource(index);
    const QLocale locale = m_dialog->locale();
    if (file.column() == 1 && !files->isDir(file)) return locale.formattedDataSize(files->size(file));
    if (file.column() == 3) return locale.toString(files->lastModified(file), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
  }

 private:
  const QFileDialog* m_dialog;
};

// What both file dialogs share: whose dialog, its language and its size.
void prepareFileDialog(QFileDialog& dialog, QWidget* owner) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, !kNativeFileDialogs);
  // The program's language (Application::useLanguage): Czech, or English.
  dialog.setLocale(QLocale());
  if (!kNativeFileDialogs) {
    // Only Qt's own dialog has views to show through the proxy; the dialog takes ownership.
    dialog.setProxyModel(new FileDetailsInLocale(&dialog));
    // The names take the room the size gives; the details keep Qt's widths.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
      details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  dialog.resize(screen ? kFileDialogSize.boundedTo(screen->availableSize()) : kFileDialogSize);
}

// Message texts come from files and libraries; they are shown as they are, never as markup.
int showMessage(QMessageBox::Icon icon, const QString& caption, const QString& text,
                QMessageBox::StandardButtons buttons) {
  // activeWindow() is null when no window of the program has the focus; the box then opens without
  // a parent.
  QMessageBox box(icon, caption.isEmpty() ? applicationTitle() : caption, text, buttons, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  return box.exec();
}

}  // namespace

std::optional<QString> QtDialogs::getOpenFileName(QWidget* owner, const OpenDialogSettings& settings) {
  QFileDialog dialog(owner, settings.title, settings.folder, settings.filter);
  prepareFileDialog(dialog, owner);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> QtDialogs::getSaveFileName(QWidget* owner, const SaveDialogSettings& settings) {
  // Qt titles only its own dialog by itself; Windows' would be left without a caption.
  QFileDialog dialog(owner, QFileDialog::tr("Save As"), settings.folder);
  prepareFileDialog(dialog, owner);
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
  // Escape or closing the box counts as No, hence false.
  return showMessage(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::errorBox(const QString& text) { showMessage(QMessageBox::Critical, QString(), text, QMessageBox::Ok); }

void QtDialogs::about(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::translate("Dialogs", "O programu"), text, QMessageBox::Ok,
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

/*
 * Carries out the program's dialogs with Qt widgets; each call blocks until the user answers.
 * Simple messages share UkazatZpravu(), which fills in a missing caption and uses the active
 * window as parent, while OProgramu() builds its own box to add a picture. The file choosers
 * return a path, or nullopt when the user cancels.
 */
#include "DialogSeam.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace dravelo::ui {

QString TitulekAplikace() {
  const QString name = QCoreApplication::applicationName();
  // Qt falls back to the executable's name when none is set, so the literal serves only a name
  // that is really empty.
  return name.isEmpty() ? QStringLiteral("Dravelo") : name;
}

namespace {

// Message texts come from files and libraries; they are shown as they are, never as markup.
int UkazatZpravu(QMessageBox::Icon icon, const QString& caption, const QString& text,
                 QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption.isEmpty() ? TitulekAplikace() : caption, text, buttons,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  return box.exec();
}

}  // namespace

std::optional<QString> TQtDialogy::GetOpenFileName(QWidget* owner, const TOtevritSoubor& settings) {
  QFileDialog dialog(owner, settings.Titulek, settings.Slozka, settings.Filtr);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // This mode allows one existing file, so the first selected entry is the whole choice.
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> TQtDialogy::GetSaveFileName(QWidget* owner, const TUlozitSoubor& settings) {
  QFileDialog dialog(owner, QString(), settings.Slozka);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Choosing an existing file raises no question here; a caller that wants one must ask after this
  // returns.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(settings.Filtr);
  // Added only to a name typed without a suffix: with "txt", "seznam" comes back as "seznam.txt"
  // and "seznam.csv" is unchanged.
  dialog.setDefaultSuffix(settings.VychoziPripona);
  dialog.selectFile(settings.Soubor);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

void TQtDialogy::Informace(const QString& text) {
  UkazatZpravu(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
}

void TQtDialogy::Varovani(const QString& caption, const QString& text) {
  UkazatZpravu(QMessageBox::Warning, caption, text, QMessageBox::Ok);
}

bool TQtDialogy::Dotaz(const QString& caption, const QString& text) {
  // Closing the box with Escape counts as No, so true comes only from an explicit Yes.
  return UkazatZpravu(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void TQtDialogy::ErrorBox(const QString& text) {
  UkazatZpravu(QMessageBox::Critical, QString(), text, QMessageBox::Ok);
}

void TQtDialogy::OProgramu(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("O programu"), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  // Without a window icon the pixmap is null and the box shows no picture.
  box.setIconPixmap(QApplication::windowIcon().pixmap(48, 48));
  box.exec();
}

}  // namespace dravelo::ui

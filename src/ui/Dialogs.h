#pragma once
// Every file dialog and message box of the window goes through Dialogs, so that tests can
// answer them by script and see what was shown.
#include <QString>
#include <optional>

class QWidget;

namespace dravelo::ui {

// A path as the window shows it: the system's separators, control and direction characters
// escaped ("\u202E"), so that a file name cannot show itself as another.
QString shownPath(const QString& path);

struct OpenDialogSettings {
  QString title;
  QString folder;  // start folder
  QString filter;  // Qt name filter; the dialog shows only its name, not the patterns
};

// No title: the dialog's own (translated) one shows.
struct SaveDialogSettings {
  QString filter;         // Qt name filter; shown by its name only
  QString defaultSuffix;  // added to a name given without an extension
  QString fileName;       // proposed file name
  QString folder;         // start folder
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The chosen file's full path, or nothing when the user cancelled.
  virtual std::optional<QString> getOpenFileName(QWidget* owner, const OpenDialogSettings& settings) = 0;
  virtual std::optional<QString> getSaveFileName(QWidget* owner, const SaveDialogSettings& settings) = 0;

  // Plain box: no icon, OK, the application title as caption.
  virtual void information(const QString& text) = 0;
  // Warning icon, OK; an empty caption shows the application title.
  virtual void warning(const QString& caption, const QString& text) = 0;
  // Question icon, Yes and No; true when the answer is Yes.
  virtual bool question(const QString& caption, const QString& text) = 0;
  // The application-level error box: critical icon, OK, the application title.
  virtual void errorBox(const QString& text) = 0;
  // The "O programu" box: the program's icon, OK.
  virtual void about(const QString& text) = 0;
  // Shows `folder` in the user's file manager, with `file` in it selected where the file manager
  // can be asked to (Explorer); false when no program could be asked to.
  virtual bool openFolder(const QString& folder, const QString& file) = 0;
};

// Qt's own dialogs (never the native ones) and QMessageBox.
class QtDialogs : public Dialogs {
 public:
  std::optional<QString> getOpenFileName(QWidget* owner, const OpenDialogSettings& settings) override;
  std::optional<QString> getSaveFileName(QWidget* owner, const SaveDialogSettings& settings) override;
  void information(const QString& text) override;
  void warning(const QString& caption, const QString& text) override;
  bool question(const QString& caption, const QString& text) override;
  void errorBox(const QString& text) override;
  void about(const QString& text) override;
  bool openFolder(const QString& folder, const QString& file) override;
};

// "Dravelo": the caption of every box that has none of its own.
QString applicationTitle();

}  // namespace dravelo::ui

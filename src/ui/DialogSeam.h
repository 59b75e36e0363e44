#pragma once
// Every file dialog and message box of the window goes through TDialogy, so that
// tests can answer them by script and see what was shown.
#include <QString>
#include <optional>

class QWidget;

namespace dravelo::ui {

// Settings of the open-file dialog.
struct TOtevritSoubor {
  QString Titulek;  // window title
  QString Slozka;   // start folder
  QString Filtr;    // Qt name filter; the dialog shows only its name, not the patterns
};

// Settings of the save-file dialog. No title: the dialog's own (translated) one shows.
struct TUlozitSoubor {
  QString Filtr;           // Qt name filter; shown by its name only
  QString VychoziPripona;  // added to a name given without an extension
  QString Soubor;          // proposed file name
  QString Slozka;          // start folder
};

class TDialogy {
 public:
  virtual ~TDialogy() = default;

  // The chosen file's full path, or nothing when the user cancelled.
  virtual std::optional<QString> GetOpenFileName(QWidget* owner, const TOtevritSoubor& settings) = 0;
  virtual std::optional<QString> GetSaveFileName(QWidget* owner, const TUlozitSoubor& settings) = 0;

  // Plain box: no icon, OK, the application title as caption.
  virtual void Informace(const QString& text) = 0;
  // Warning icon, OK; an empty caption shows the application title.
  virtual void Varovani(const QString& caption, const QString& text) = 0;
  // Question icon, Yes and No; true when the answer is Yes.
  virtual bool Dotaz(const QString& caption, const QString& text) = 0;
  // The application-level error box: critical icon, OK, the application title.
  virtual void ErrorBox(const QString& text) = 0;
  // The "O programu" box: the program's icon, OK.
  virtual void OProgramu(const QString& text) = 0;
};

// Qt's own dialogs (never the native ones) and QMessageBox.
class TQtDialogy : public TDialogy {
 public:
  std::optional<QString> GetOpenFileName(QWidget* owner, const TOtevritSoubor& settings) override;
  std::optional<QString> GetSaveFileName(QWidget* owner, const TUlozitSoubor& settings) override;
  void Informace(const QString& text) override;
  void Varovani(const QString& caption, const QString& text) override;
  bool Dotaz(const QString& caption, const QString& text) override;
  void ErrorBox(const QString& text) override;
  void OProgramu(const QString& text) override;
};

// "Dravelo": the caption of every box that has none of its own.
QString TitulekAplikace();

}  // namespace dravelo::ui

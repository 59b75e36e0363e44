#pragma once
// THlavni, the one window of the program: open a source database, choose a customer,
// look at the customer's appliances, save the customer into a SQLite file.
#include <QString>
#include <QWidget>
#include <memory>

#include "DataSource.h"
#include "source/AdoData.h"
#include "sqlite/SQLiteWrap.h"

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace dravelo::ui {

class TDialogy;

class THlavni : public QWidget {
  Q_OBJECT
 public:
  // Builds the window and every component, then runs FormCreate.
  explicit THlavni(TDialogy& dialogy, QWidget* parent = nullptr);
  ~THlavni() override;

  // Components without a view. The connection comes first: the data sets bind to it.
  source::TADOConnection ADOConnection1;
  source::TADODataSet ADODataSet1;
  TDataSource* DataSource1;
  source::TADODataSet ADODataSet_Funkce;

  // Controls.
  QWidget* Panel1;
  QPushButton* Tl_Otevrit;
  QLabel* La_Cesta;
  QTableView* DBGrid1;
  QLabel* La_Zakaznici;
  QComboBox* CBox_Zakaznici;
  QPushButton* Tl_UlozitZakaznika;
  QLabel* La_PocetZaznamu;
  QProgressBar* ProgressBar1;
  QLabel* La_Stav;

  // The program's folder with a trailing "/"; where the open dialog starts.
  QString SlozkaProgramu;

  // Handlers. Errors leave them; the window routes them to the application's error box.
  void FormCreate();
  void FormClose();
  void Tl_OtevritClick();
  void CBox_ZakazniciSelect();
  void Tl_UlozitZakaznikaClick();
  void DataSource1DataChange();

  void OtevritDatabazi(const QString& path);
  // A file chosen outside the open dialog (command line, drop): checked as the dialog checks
  // it, then opened as a file chosen there.
  void OtevritSoubor(const QString& path);
  // F1: version, licence, the libraries used.
  void OProgramu();

  // Where the open dialog starts: the program folder when a database lies there (the build
  // tree), else the user's Documents folder (an installed program).
  QString SlozkaOtevreni() const;
  // Where the save dialog starts: the folder of the last file saved in this run, else the
  // source's folder when it is writable, else Documents; never the program folder.
  QString SlozkaUlozeni() const;

  // Keeps the window inside `available` (a screen's available area, frame included); on a
  // screen smaller than the design size the minimum gives way and the grid shrinks.
  void UmistitNaObrazovku(const QRect& available);
  // `nahradit`: the user agreed to replace an existing file at `targetPath`.
  void ExportovatZakaznika(const QString& targetPath, const QString& customerId, bool nahradit = false);

  // True while an export run is in progress.
  bool ExportBezi() const { return FExportBezi; }
  // True once a failed connection has told the application to end.
  bool UkonceniPozadovano() const { return FUkoncit; }
  // True while a close request waits for the running export to end.
  bool ZavreniOdlozeno() const { return FZavritPoExportu; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TOknoExportu;

  void NastavitText(QLabel* label, const QString& text);  // for labels that fit their text
  void ZavritOdlozene();
  void NastavitVysledek(const QString& text, const QString& uplnyText);

  TDialogy& FDialogy;
  bool FExportBezi = false;
  bool FZavritPoExportu = false;
  bool FUkoncit = false;
  QString FPosledniSlozka;  // folder of the last file saved in this run
};

// The program-wide reference to the main window; set while it exists.
extern THlavni* Hlavni;

}  // namespace dravelo::ui

// THlavni under the offscreen platform: real widgets, writer-made source files, real
// SQLite targets, scripted answers for the dialogs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Aplikace.h"
#include "Hlavni_f.h"
#include "ScriptedDialogs.h"
#include "WindowSource.h"
#include "export/TargetFile.h"
#include "source/AdoData.h"
#include "sqlite/SQLiteWrap.h"

namespace dravelo::uitest {
namespace {

using ui::THlavni;

const QString kHotovo = QStringLiteral("Konverze je dokončena.");

ui::TAplikace* App() { return qobject_cast<ui::TAplikace*>(QCoreApplication::instance()); }

// One value of a query on a SQLite file, as text.
QString Scalar(const QString& file, const char* sql) {
  sqlite3* db = nullptr;
  QString result = QStringLiteral("<error>");
  if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    App()->SetDialogy(&dialogy);
    window = std::make_unique<THlavni>(dialogy);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    window.reset();
    App()->SetDialogy(nullptr);
  }

  QString Path(const QString& name) const { return dir.filePath(name); }
  QString Source(const TZdroj& zdroj, const QString& name = QStringLiteral("zdroj.mdb")) {
    const QString path = Path(name);
    WriteSource(path.toStdString(), zdroj);
    return path;
  }
  void Open(const QString& path) {
    dialogy.openAnswers.push_back(path);
    window->Tl_OtevritClick();
  }
  // As the user does it: the arrow key on the closed list.
  void ChooseNext() { QTest::keyClick(window->CBox_Zakaznici, Qt::Key_Down); }
  void Choose(int index) {
    window->CBox_Zakaznici->setCurrentIndex(index);
    window->CBox_ZakazniciSelect();
  }
  QStringList Items() const {
    QStringList items;
    for (int i = 0; i < window->CBox_Zakaznici->count(); ++i) items << window->CBox_Zakaznici->itemText(i);
    return items;
  }
  int GridRows() const { return window->DBGrid1->model()->rowCount(); }
  int GridColumns() const { return window->DBGrid1->model()->columnCount(); }
  QString Count() const { return window->La_PocetZaznamu->text(); }
  // Waits for the deferred close that follows a run.
  bool WaitClosed() {
    for (int i = 0; i < 200 && window->isVisible(); ++i) QTest::qWait(10);
    return !window->isVisible();
  }

  QTemporaryDir dir;
  TScriptedDialogs dialogy;
  std::unique_ptr<THlavni> window;
};

const TZdroj kTri{{{12, "Elektro Novák s.r.o.", 3}, {7, "", 0}, {5, "A=B", 25}}};

// ---------------------------------------------------------------------------
// The window after start

TEST_F(WindowTest, FirstStateShowsEveryControlInPlace) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Dravelo MS Access do SQLite [verze 2026-06-22]"));
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Dravelo"));
  EXPECT_EQ(window->size(), QSize(804, 578));
  EXPECT_EQ(window->minimumSize(), QSize(804, 578));
  EXPECT_EQ(window->SlozkaProgramu, QCoreApplication::applicationDirPath() + "/");
  EXPECT_EQ(window->CilovaDatabaze, nullptr);
  EXPECT_EQ(ui::Hlavni, window.get());

  struct Control {
    const char* name;
    QRect place;  // an empty size: a label that fits its text
    QString text;
    bool enabled;
    bool visible;
  };
  const Control controls[] = {
      {"Panel1", {0, 0, 804, 97}, {}, true, true},
      {"Tl_Otevrit", {16, 24, 75, 25}, "Otevřít", true, true},
      {"La_Cesta", {16, 55, 0, 0}, "Soubor: ", true, true},
      {"La_PocetZaznamu", {16, 74, 177, 13}, "Pocet záznamů: 0", true, true},
      {"La_Zakaznici", {144, 11, 0, 0}, "Výběr zákazníka", true, true},
      {"CBox_Zakaznici", {144, 26, 201, 22}, "", true, true},
      {"Tl_UlozitZakaznika", {416, 24, 137, 25}, "Uložit zákazníka do *sqlite", false, true},
      {"La_Stav", {600, 11, 0, 0}, "", true, true},
      {"ProgressBar1", {600, 26, 150, 17}, {}, true, false},
      {"DBGrid1", {0, 97, 804, 481}, {}, true, true},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    auto* widget = window->findChild<QWidget*>(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->pos(), c.place.topLeft());
    if (!c.place.size().isEmpty()) {
      EXPECT_EQ(widget->size(), c.place.size());
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text(), c.text);
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(button->text(), c.text);
    }
    EXPECT_EQ(widget->isEnabled(), c.enabled);
    EXPECT_EQ(widget->isVisible(), c.visible);
  }
  EXPECT_TRUE(window->La_Stav->text().isEmpty());
  EXPECT_EQ(window->CBox_Zakaznici->count(), 0);
  EXPECT_EQ(window->CBox_Zakaznici->currentIndex(), -1);
  EXPECT_FALSE(window->CBox_Zakaznici->isEditable());
  EXPECT_EQ(window->CBox_Zakaznici->maxVisibleItems(), 8);
  EXPECT_EQ(window->ProgressBar1->minimum(), 0);
  EXPECT_EQ(window->ProgressBar1->maximum(), 100);
  EXPECT_EQ(window->ProgressBar1->value(), 0);
  EXPECT_EQ(GridRows(), 0);
  EXPECT_EQ(GridColumns(), 0);
  EXPECT_FALSE(window->ADOConnection1.Connected());

  // Every control takes the window's font: Wine's Tahoma at 8 pt where it is installed.
  EXPECT_EQ(window->Tl_Otevrit->font().pointSize(), 8);
  if (QFile::exists("/usr/share/wine/fonts/tahoma.ttf")) {
    EXPECT_EQ(window->font().family(), "Tahoma");
  }
}

TEST_F(WindowTest, TabOrderRunsThroughTheControlsAndTheGrid) {
  const QList<QWidget*> expected{window->Tl_Otevrit, window->CBox_Zakaznici, window->Tl_UlozitZakaznika,
                                 window->ProgressBar1, window->DBGrid1};
  QList<QWidget*> seen;
  QWidget* w = window->Tl_Otevrit;
  do {
    if (expected.contains(w)) seen << w;
    w = w->nextInFocusChain();
  } while (w != window->Tl_Otevrit && seen.size() < 10);
  EXPECT_EQ(seen, expected);
}

TEST_F(WindowTest, GridTakesTheRoomBelowThePanelWhenTheWindowGrows) {
  window->resize(1000, 700);
  QTest::qWait(20);
  EXPECT_EQ(window->DBGrid1->geometry(), QRect(0, 97, 1000, 603));
  EXPECT_EQ(window->Panel1->geometry(), QRect(0, 0, 1000, 97));
  window->resize(500, 300);  // below the minimum: stays at the minimum
  QTest::qWait(20);
  EXPECT_EQ(window->size(), QSize(804, 578));
}

// ---------------------------------------------------------------------------
// Opening a source database

TEST_F(WindowTest, OpenFillsTheListInQueryOrderWithNothingChosen) {
  const QString path = Source(kTri);
  Open(path);
  ASSERT_EQ(dialogy.openRequests.size(), 1u);
  EXPECT_EQ(dialogy.openRequests[0].Titulek, QStringLiteral("Vyberte soubor databáze MDB"));
  EXPECT_EQ(dialogy.openRequests[0].Slozka, window->SlozkaProgramu);
  EXPECT_EQ(dialogy.openRequests[0].Filtr, QStringLiteral("Databaze MDB (*.mdb)"));

  EXPECT_EQ(Items(), (QStringList{"12=Elektro Novák s.r.o.", "7=", "5=A=B"}));
  EXPECT_EQ(window->CBox_Zakaznici->currentIndex(), -1);
  EXPECT_FALSE(window->Tl_UlozitZakaznika->isEnabled());
  EXPECT_EQ(window->La_Cesta->text(), "Soubor: " + path);
  EXPECT_GE(window->La_Cesta->width(), window->La_Cesta->fontMetrics().horizontalAdvance(window->La_Cesta->text()));
  EXPECT_EQ(Count(), "Pocet záznamů: 0");
  EXPECT_TRUE(window->ADOConnection1.Connected());
  EXPECT_FALSE(window->ADODataSet_Funkce.Active());
  EXPECT_TRUE(dialogy.shown.empty());
}

TEST_F(WindowTest, OpenWithAnEmptyCustomerTableLeavesTheListEmpty) {
  Open(Source({}));
  EXPECT_EQ(window->CBox_Zakaznici->count(), 0);
  EXPECT_FALSE(window->Tl_UlozitZakaznika->isEnabled());
  EXPECT_TRUE(window->ADOConnection1.Connected());
}

TEST_F(WindowTest, CancellingTheOpenDialogChangesNothing) {
  const QString path = Source(kTri);
  Open(path);
  Choose(0);
  dialogy.openAnswers.push_back(std::nullopt);
  window->Tl_OtevritClick();
  EXPECT_EQ(Items().size(), 3);
  EXPECT_EQ(window->CBox_Zakaznici->currentIndex(), 0);
  EXPECT_EQ(GridRows(), 3);
  EXPECT_EQ(Count(), "Pocet záznamů: 3");
  EXPECT_TRUE(window->Tl_UlozitZakaznika->isEnabled());
  EXPECT_EQ(window->La_Cesta->text(), "Soubor: " + path);
  EXPECT_TRUE(window->ADOConnection1.Connected());
}

TEST_F(WindowTest, ASecondFileReplacesTheFirst) {
  Open(Source(kTri));
  Choose(2);
  ASSERT_EQ(GridRows(), 25);
  const QString second = Source({{{1, "Druhá", 2}}}, "druhy.mdb");
  Open(second);
  EXPECT_EQ(Items(), QStringList{"1=Druhá"});
  EXPECT_EQ(window->CBox_Zakaznici->currentIndex(), -1);
  EXPECT_FALSE(window->ADODataSet1.Active());
  EXPECT_EQ(GridRows(), 0);
  EXPECT_EQ(GridColumns(), 0);
  EXPECT_FALSE(window->Tl_UlozitZakaznika->isEnabled());
  EXPECT_EQ(Count(), "Pocet záznamů: 0");
  EXPECT_EQ(window->La_Cesta->text(), "Soubor: " + second);
}

TEST_F(WindowTest, AFailedConnectionWarnsAndEndsTheProgramWithoutFormClose) {
  const QString good = Source(kTri);
  Open(good);
  const QString bad = Path("neni.mdb");
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("This is no Access database, only text with an .mdb name.");
  }
  dialogy.openAnswers.push_back(bad);
  // Inside the running loop, as the click would be; the loop must end by itself.
  QTimer::singleShot(0, window.get(), [this] { ui::SpustitObsluhu([this] { window->Tl_OtevritClick(); }); });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
  EXPECT_EQ(QCoreApplication::exec(), 0);

  ASSERT_EQ(dialogy.shown.size(), 1u);
  EXPECT_EQ(dialogy.shown[0].kind, "Varovani");
  EXPECT_EQ(dialogy.shown[0].caption, "");  // the box bears the application title
  EXPECT_EQ(dialogy.shown[0].text, QStringLiteral("Selhalo připojení k databázi. Aplikace bude ukončena."));
  EXPECT_TRUE(window->UkonceniPozadovano());
  EXPECT_FALSE(window->ADOConnection1.Connected());
  EXPECT_FALSE(window->Tl_UlozitZakaznika->isEnabled());
  EXPECT_EQ(Items().size(), 3);  // the list is left as it was
  EXPECT_EQ(window->La_Cesta->text(), "Soubor: " + bad);
  // The window was not closed: the loop ended without a close request, so no FormClose.
  EXPECT_TRUE(window->isVisible());
  // Closing it while the program ends skips FormClose.
  EXPECT_TRUE(window->close());
}

TEST_F(WindowTest, ACustomerListThatCannotBeReadReachesTheErrorBox) {
  Open(Source(kTri));
  TZdroj zdroj;
  zdroj.bezZakaznik = true;
  const QString path = Source(zdroj, "bez.mdb");
  dialogy.openAnswers.push_back(path);
  QTest::mouseClick(window->Tl_Otevrit, Qt::LeftButton);

  ASSERT_EQ(dialogy.Of("ErrorBox").size(), 1u);
  EXPECT_TRUE(dialogy.Of("ErrorBox")[0].text.contains("Zakaznik")) << dialogy.Of("ErrorBox")[0].text.toStdString();
  EXPECT_TRUE(window->ADOConnection1.Connected());
  EXPECT_EQ(window->CBox_Zakaznici->count(), 0);
  EXPECT_FALSE(window->ADODataSet_Funkce.Active());
  EXPECT_FALSE(window->Tl_UlozitZakaznika->isEnabled());
  EXPECT_TRUE(window->La_Cesta->text().endsWith("zdroj.mdb"));  // kept its earlier text
  EXPECT_FALSE(window->UkonceniPozadovano());
}

// ---------------------------------------------------------------------------
// Choosing customers

TEST_F(WindowTest, ArrowKeysOnTheClosedListLoadEachCustomerPassed) {
  Open(Source(kTri));
  struct Step {
    int index;
    int rows;
  };
  for (const Step s : {Step{0, 3}, Step{1, 0}, Step{2, 25}}) {
    SCOPED_TRACE(s.index);
    ChooseNext();
    EXPECT_EQ(window->CBox_Zakaznici->currentIndex(), s.index);
    EXPECT_EQ(GridRows(), s.rows);
    EXPECT_EQ(GridColumns(), static_cast<int>(SpotrebicColumns().size()));
    EXPECT_EQ(Count(), QStringLiteral("Pocet záznamů: %1").arg(s.rows));
    EXPECT_TRUE(window->Tl_UlozitZakaznika->isEnabled());
  }
}

TEST_F(WindowTest, GridShowsEveryResultColumnByNameWithTextForms) {
  Open(Source(kTri));
  Choose(0);
  const QAbstractItemModel* model = window->DBGrid1->model();
  const std::vector<std::string> names = SpotrebicColumns();
  ASSERT_EQ(model->columnCount(), static_cast<int>(names.size()));
  int datum = -1, proud = -1, id = -1;
  for (int c = 0; c < model->columnCount(); ++c) {
    const QString title = model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(title.toStdString(), names[static_cast<std::size_t>(c)]);
    if (title == "DatumNakupu") datum = c;
    if (title == "JmenProud") proud = c;
    if (title == "Id") id = c;
  }
  EXPECT_EQ(model->data(model->index(0, datum)).toString(), "5.3.2024 14:30:00");
  EXPECT_EQ(model->data(model->index(0, proud)).toString(), "2,5");
  EXPECT_EQ(model->data(model->index(2, id)).toString(), "102");
  EXPECT_EQ(model->data(model->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
            Qt::AlignRight);

  // Read-only: no cell can be edited.
  EXPECT_FALSE(model->flags(model->index(0, 3)) & Qt::ItemIsEditable);
  EXPECT_EQ(window->DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
  // The row indicator marks the current row.
  EXPECT_TRUE(window->DBGrid1->verticalHeader()->isVisible());
  EXPECT_FALSE(model->headerData(0, Qt::Vertical).toString().isEmpty());
  EXPECT_TRUE(model->headerData(1, Qt::Vertical).toString().isEmpty());
}

TEST_F(WindowTest, MovingThroughTheGridRewritesTheCount) {
  Open(Source(kTri));
  Choose(0);
  window->La_PocetZaznamu->setText("x");
  window->DBGrid1->setFocus();
  QTest::keyClick(window->DBGrid1, Qt::Key_Down);
  EXPECT_EQ(window->DBGrid1->currentIndex().row(), 1);
  EXPECT_EQ(Count(), "Pocet záznamů: 3");
  EXPECT_FALSE(window->DBGrid1->model()->headerData(1, Qt::Vertical).toString().isEmpty());
  EXPECT_TRUE(window->DBGrid1->model()->headerData(0, Qt::Vertical).toString().isEmpty());
}

TEST_F(WindowTest, ProgramChangesToTheListRunNoHandler) {
  Open(Source(kTri));
  window->CBox_Zakaznici->setCurrentIndex(2);
  EXPECT_EQ(GridRows(), 0);
  EXPECT_FALSE(window->Tl_UlozitZakaznika->isEnabled());
  EXPECT_EQ(Count(), "Pocet záznamů: 0");
}

TEST_F(WindowTest, AnApplianceQueryThatFailsKeepsTheSaveButtonEnabled) {
  TZdroj zdroj = kTri;
  zdroj.bezSpotrebic = true;
  Open(Source(zdroj));
  window->La_PocetZaznamu->setText("Pocet záznamů: 9");
  ChooseNext();
  ASSERT_EQ(dialogy.Of("ErrorBox").size(), 1u);
  EXPECT_TRUE(dialogy.Of("ErrorBox")[0].text.endsWith('.'));
  EXPECT_FALSE(window->ADODataSet1.Active());
  EXPECT_EQ(GridRows(), 0);
  EXPECT_EQ(Count(), "Pocet záznamů: 9");
  EXPECT_TRUE(window->Tl_UlozitZakaznika->isEnabled());
}

// ---------------------------------------------------------------------------
// Saving a customer

TEST_F(WindowTest, SaveProposesANameMadeFromTheCompanyName) {
  Open(Source({{{1, "Elektro Novák s.r.o.", 0},
                {2, "Servis: Kříž & syn", 0},
                {5, "A=B", 0},
                {7, "", 0},
                {8, "„Firma“ a/b\\c", 0}}}));
  const QString expected[] = {"ElektroNovaksro", "Servis_Kriz&syn", "A_B", "", "_Firma“a_b\\c"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    Choose(i);
    dialogy.saveAnswers.push_back(std::nullopt);  // cancel: nothing happens
    window->Tl_UlozitZakaznikaClick();
    ASSERT_EQ(dialogy.saveRequests.size(), static_cast<std::size_t>(i + 1));
    const ui::TUlozitSoubor& request = dialogy.saveRequests.back();
    EXPECT_EQ(request.Soubor, expected[i]);
    EXPECT_EQ(request.Filtr, QStringLiteral("Database SQLite (*.sqlite)"));
    EXPECT_EQ(request.VychoziPripona, QStringLiteral("sqlite"));
  }
  EXPECT_TRUE(dialogy.shown.empty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QStringList{"*.sqlite"}).isEmpty());
}

TEST_F(WindowTest, SaveWithoutAChosenCustomerOnlyInforms) {
  Open(Source(kTri));
  window->Tl_UlozitZakaznikaClick();
  ASSERT_EQ(dialogy.shown.size(), 1u);
  EXPECT_EQ(dialogy.shown[0].kind, "Informace");
  EXPECT_EQ(dialogy.shown[0].text, QStringLiteral("Není vybraný zákazník!"));
  EXPECT_TRUE(dialogy.saveRequests.empty());
}

TEST_F(WindowTest, SaveWritesTheCustomerAndReports) {
  Open(Source(kTri));
  Choose(0);
  const QString target = Path("ElektroNovaksro.sqlite");
  dialogy.saveAnswers.push_back(target);
  bool seenDuringRun = false;
  dialogy.onInformace = [&](const QString&) {
    // The completion box is still part of the run: nothing may disturb it.
    seenDuringRun = true;
    EXPECT_TRUE(window->ExportBezi());
    EXPECT_FALSE(window->Tl_Otevrit->isEnabled());
    EXPECT_FALSE(window->CBox_Zakaznici->isEnabled());
    EXPECT_FALSE(window->Tl_UlozitZakaznika->isEnabled());
    EXPECT_TRUE(window->ProgressBar1->isVisible());
    EXPECT_EQ(window->La_Stav->text(), QStringLiteral("Export měření"));
    EXPECT_EQ(window->CilovaDatabaze, nullptr);  // the file is closed before the box
  };
  QTest::mouseClick(window->Tl_UlozitZakaznika, Qt::LeftButton);

  EXPECT_TRUE(seenDuringRun);
  ASSERT_EQ(dialogy.shown.size(), 1u);
  EXPECT_EQ(dialogy.shown[0].kind, "Informace");
  EXPECT_EQ(dialogy.shown[0].text, kHotovo);
  EXPECT_EQ(Scalar(target, "SELECT count(*) FROM spotrebice"), "3");
  EXPECT_EQ(Scalar(target, "SELECT count(*) FROM mereni"), "3");
  EXPECT_EQ(Scalar(target, "SELECT Hodnota FROM nastaveni WHERE Klic='Nazev'"), "Elektro Novák s.r.o.");
  EXPECT_FALSE(window->ExportBezi());
  EXPECT_TRUE(window->Tl_Otevrit->isEnabled());
  EXPECT_TRUE(window->CBox_Zakaznici->isEnabled());
  EXPECT_TRUE(window->Tl_UlozitZakaznika->isEnabled());
  EXPECT_FALSE(window->ProgressBar1->isVisible());
  EXPECT_TRUE(window->La_Stav->text().isEmpty());
  EXPECT_EQ(GridRows(), 3);  // the run leaves the grid alone
}

TEST_F(WindowTest, AnExistingTargetIsReplacedOnlyAfterYes) {
  Open(Source(kTri));
  Choose(0);
  const QString target = Path("cil.sqlite");
  struct Case {
    bool answer;
    bool exported;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.answer);
    dialogy.shown.clear();
    QFile::remove(target);
    {
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old content");
    }
    dialogy.saveAnswers.push_back(target);
    dialogy.dotazAnswers.push_back(c.answer);
    window->Tl_UlozitZakaznikaClick();
    ASSERT_GE(dialogy.shown.size(), 1u);
    EXPECT_EQ(dialogy.shown[0].kind, "Dotaz");
    EXPECT_EQ(dialogy.shown[0].caption, "Pozor");
    EXPECT_EQ(dialogy.shown[0].text, QStringLiteral("Soubor existuje. Chcete tento soubor smazat?"));
    if (c.exported) {
      ASSERT_EQ(dialogy.shown.size(), 2u);
      EXPECT_EQ(dialogy.shown[1].text, kHotovo);
      EXPECT_EQ(Scalar(target, "SELECT count(*) FROM nastaveni"), "12");
    } else {
      EXPECT_EQ(dialogy.shown.size(), 1u);
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), QByteArray("old content"));
    }
  }
}

TEST_F(WindowTest, AFolderAtTheTargetPathIsNoExistingFile) {
  Open(Source(kTri));
  Choose(0);
  const QString target = Path("slozka.sqlite");
  ASSERT_TRUE(QDir().mkdir(target));
  dialogy.saveAnswers.push_back(target);
  EXPECT_THROW(window->Tl_UlozitZakaznikaClick(), dravelo::exporter::ETargetError);
  EXPECT_TRUE(dialogy.Of("Dotaz").empty());
  EXPECT_TRUE(QFileInfo(target).isDir());
  EXPECT_FALSE(window->ExportBezi());
  EXPECT_TRUE(window->Tl_Otevrit->isEnabled());
  EXPECT_TRUE(window->CBox_Zakaznici->isEnabled());
  EXPECT_FALSE(window->Tl_UlozitZakaznika->isEnabled());  // until a customer is chosen again
  ChooseNext();
  EXPECT_TRUE(window->Tl_UlozitZakaznika->isEnabled());
}

TEST_F(WindowTest, AnExportErrorIsShownWithTheWindowStateOfTheRun) {
  TZdroj zdroj = kTri;
  zdroj.bezMereni = true;
  Open(Source(zdroj));
  Choose(0);
  const QString target = Path("chyba.sqlite");
  dialogy.saveAnswers.push_back(target);
  QTest::mouseClick(window->Tl_UlozitZakaznika, Qt::LeftButton);

  ASSERT_EQ(dialogy.shown.size(), 1u);
  EXPECT_EQ(dialogy.shown[0].kind, "ErrorBox");
  EXPECT_TRUE(dialogy.shown[0].text.contains("Mereni")) << dialogy.shown[0].text.toStdString();
  // The run's state stays: save disabled, progress shown, the phase named.
  EXPECT_FALSE(window->Tl_UlozitZakaznika->isEnabled());
  EXPECT_TRUE(window->ProgressBar1->isVisible());
  EXPECT_EQ(window->La_Stav->text(), QStringLiteral("Export měření"));
  // The window's own guard is lifted on every way out.
  EXPECT_FALSE(window->ExportBezi());
  EXPECT_TRUE(window->Tl_Otevrit->isEnabled());
  EXPECT_TRUE(window->CBox_Zakaznici->isEnabled());
  EXPECT_EQ(window->CilovaDatabaze, nullptr);
  // The file keeps the schema and the appliances written before the failure.
  EXPECT_EQ(Scalar(target, "SELECT count(*) FROM spotrebice"), "3");
  EXPECT_EQ(Scalar(target, "SELECT count(*) FROM nastaveni"), "0");
  // ... and can be replaced by the next save.
  dialogy.saveAnswers.push_back(target);
  dialogy.dotazAnswers.push_back(true);
  Choose(0);
  EXPECT_ANY_THROW(window->Tl_UlozitZakaznikaClick());
  EXPECT_EQ(Scalar(target, "SELECT count(*) FROM spotrebice"), "3");
}

// ---------------------------------------------------------------------------
// Closing the window

TEST_F(WindowTest, CloseBeforeOpeningClosesNothing) {
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->ADOConnection1.Connected());
  EXPECT_TRUE(dialogy.shown.empty());
}

TEST_F(WindowTest, CloseWithACustomerShownClosesDataSetsAndConnection) {
  Open(Source(kTri));
  Choose(2);
  ASSERT_TRUE(window->ADODataSet1.Active());
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->ADODataSet1.Active());
  EXPECT_FALSE(window->ADODataSet_Funkce.Active());
  EXPECT_FALSE(window->ADOConnection1.Connected());
  EXPECT_EQ(GridRows(), 0);
}

TEST_F(WindowTest, CloseDuringAnExportIsHeldUntilTheRunEnds) {
  Open(Source(kTri));
  Choose(0);
  const QString target = Path("beh.sqlite");
  dialogy.saveAnswers.push_back(target);
  dialogy.onInformace = [&](const QString&) {
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->ZavreniOdlozeno());
    EXPECT_TRUE(window->ADOConnection1.Connected());
  };
  window->Tl_UlozitZakaznikaClick();
  EXPECT_EQ(dialogy.shown.size(), 1u);
  EXPECT_EQ(Scalar(target, "SELECT count(*) FROM nastaveni"), "12");
  ASSERT_TRUE(WaitClosed());
  EXPECT_FALSE(window->ADOConnection1.Connected());  // FormClose ran
  EXPECT_FALSE(window->ZavreniOdlozeno());
}

TEST_F(WindowTest, CloseDuringAFailingExportFollowsTheErrorBox) {
  TZdroj zdroj = kTri;
  zdroj.bezMereni = true;
  Open(Source(zdroj));
  Choose(0);
  dialogy.saveAnswers.push_back(Path("spatne.sqlite"));
  // Arrives while the run processes pending events.
  QTimer::singleShot(0, window.get(), [this] { window->close(); });
  QTest::mouseClick(window->Tl_UlozitZakaznika, Qt::LeftButton);
  ASSERT_EQ(dialogy.Of("ErrorBox").size(), 1u);
  ASSERT_TRUE(WaitClosed());
  EXPECT_FALSE(window->ADOConnection1.Connected());
}

}  // namespace
}  // namespace dravelo::uitest

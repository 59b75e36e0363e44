// THlavni under the offscreen platform: real widgets, writer-made source files, real
// SQLite targets, scripted answers for the dialogs.
#include <gtest/gtest.h>

#include <csignal>
#include <sqlite3.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <unistd.h>

#include "Aplikace.h"
#include "common/StopSignals.h"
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
    // The offscreen screen is 800 x 600; these tests look at the window on a screen with room.
    window->UmistitNaObrazovku(QRect(0, 0, 1280, 1024));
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
      {"Tl_Otevrit", {16, 24, 75, 25}, "&Otevřít", true, true},
      {"La_Cesta", {16, 55, 0, 0}, "Soubor: ", true, true},
      {"La_PocetZaznamu", {16, 74, 177, 13}, "Pocet záznamů: 0", true, true},
      {"La_Zakaznici", {144, 11, 0, 0}, "Výběr zákazníka", true, true},
      {"CBox_Zakaznici", {144, 26, 201, 22}, "", true, true},
      {"Tl_UlozitZakaznika", {416, 24, 137, 25}, "&Uložit zákazníka do *sqlite", false, true},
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
  EXPECT_EQ(dialogy.openRequests[0].Filtr, QStringLiteral("Databáze MS Access (*.mdb *.accdb)"));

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
  // The sentence, then the reader's reason under it.
  EXPECT_TRUE(dialogy.shown[0].text.startsWith(
      QStringLiteral("Selhalo připojení k databázi. Aplikace bude ukončena.\n\nUnrecognized database format")))
      << dialogy.shown[0].text.toStdString();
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
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("-journal")));  // the file is closed before the box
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
  // The status line says where the file went and what it holds; a long path is shortened in
  // the line and given whole in its tooltip.
  const QString result = QStringLiteral(" – 3 spotřebiče, 3 měření");
  EXPECT_EQ(window->La_Stav->toolTip(), QStringLiteral("Uloženo: ") + target + result);
  EXPECT_TRUE(window->La_Stav->text().startsWith(QStringLiteral("Uloženo: "))) << window->La_Stav->text().toStdString();
  EXPECT_TRUE(window->La_Stav->text().endsWith(result)) << window->La_Stav->text().toStdString();
  EXPECT_LE(window->La_Stav->geometry().right(), window->Panel1->width());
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
  // Save stays disabled; the bar of the failed run is gone and the status says, whole and
  // clear of the bar, that no file was made.
  EXPECT_FALSE(window->Tl_UlozitZakaznika->isEnabled());
  EXPECT_FALSE(window->ProgressBar1->isVisible());
  EXPECT_EQ(window->La_Stav->text(), QStringLiteral("Export nebyl dokončen. Cílový soubor nebyl vytvořen."));
  EXPECT_GE(window->La_Stav->height(), window->La_Stav->heightForWidth(window->La_Stav->width()));
  // The window's own guard is lifted on every way out.
  EXPECT_FALSE(window->ExportBezi());
  EXPECT_TRUE(window->Tl_Otevrit->isEnabled());
  EXPECT_TRUE(window->CBox_Zakaznici->isEnabled());
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_EQ(QDir(Path("")).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".part")), QStringList());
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

// The end of the session (SIGTERM, SIGHUP) during an export: the run stops, leaves no file, shows
// no box nobody could close, and the window closes.
TEST_F(WindowTest, EndOfSessionDuringAnExportLeavesNoFileAndCloses) {
  stop_signals::Install();
  Open(Source(kTri));
  Choose(0);
  const QString target = Path("odhlaseni.sqlite");
  dialogy.saveAnswers.push_back(target);
  QTimer::singleShot(0, window.get(), [] { std::raise(SIGTERM); });
  QTest::mouseClick(window->Tl_UlozitZakaznika, Qt::LeftButton);
  const QString status = window->La_Stav->text();
  const bool closed = WaitClosed();
  stop_signals::Forget();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(dialogy.shown.empty());
  EXPECT_EQ(status, QStringLiteral("Export byl přerušen. Cílový soubor nebyl vytvořen."));
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_EQ(QDir(Path("")).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".part")), QStringList());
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

// ---------------------------------------------------------------------------
// The keyboard, the screen, the start folders, files from outside the dialog

// HOME (and with it Documents) pointed at a folder of the test's own for the test's duration.
class TDomov {
 public:
  explicit TDomov(const QString& home) : FHome(qgetenv("HOME")), FConfig(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());  // no user-dirs.dirs: Documents is ~/Documents
  }
  ~TDomov() {
    qputenv("HOME", FHome);
    if (FConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME"); else qputenv("XDG_CONFIG_HOME", FConfig);
  }

 private:
  QByteArray FHome, FConfig;
};

QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

TEST_F(WindowTest, TabAndCtrlTabLeaveTheGrid) {
  Open(Source(kTri));
  Choose(2);  // 25 appliances
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QWidget* next;  // the chain wraps from the grid to the first control and back
  };
  for (const Case& c : {Case{Qt::Key_Tab, Qt::NoModifier, window->Tl_Otevrit},
                        Case{Qt::Key_Backtab, Qt::ShiftModifier, window->Tl_UlozitZakaznika},
                        Case{Qt::Key_Tab, Qt::ControlModifier, window->Tl_Otevrit},
                        Case{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, window->Tl_UlozitZakaznika}}) {
    SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
    window->DBGrid1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->DBGrid1);
    const QModelIndex cell = window->DBGrid1->currentIndex();
    QTest::keyClick(window->DBGrid1, c.key, c.modifiers);
    EXPECT_EQ(QApplication::focusWidget(), c.next);
    EXPECT_EQ(window->DBGrid1->currentIndex(), cell);  // no cell was moved to
  }
}

TEST_F(WindowTest, AcceleratorsShortcutsAndEnterPressTheButtons) {
  Open(Source(kTri));
  Choose(0);
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  struct Case {
    const char* what;
    std::function<void()> press;
    bool opens;  // the open dialog, else the save dialog
  };
  const Case cases[] = {
      {"Alt+O", [&] { QTest::keyClick(window.get(), Qt::Key_O, Qt::AltModifier); }, true},
      {"Ctrl+O", [&] { QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier); }, true},
      {"Enter on Otevřít", [&] { window->Tl_Otevrit->setFocus(); QTest::keyClick(window->Tl_Otevrit, Qt::Key_Return); }, true},
      {"Alt+U", [&] { QTest::keyClick(window.get(), Qt::Key_U, Qt::AltModifier); }, false},
      {"Ctrl+S", [&] { QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier); }, false},
      {"Enter on Uložit", [&] { window->Tl_UlozitZakaznika->setFocus(); QTest::keyClick(window->Tl_UlozitZakaznika, Qt::Key_Enter); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t opens = dialogy.openRequests.size(), saves = dialogy.saveRequests.size();
    (c.opens ? dialogy.openAnswers : dialogy.saveAnswers).push_back(std::nullopt);  // cancelled
    c.press();
    // A mnemonic presses its button the way a click looks: a moment later.
    for (int i = 0; i < 100 && dialogy.openRequests.size() == opens && dialogy.saveRequests.size() == saves; ++i)
      QTest::qWait(10);
    EXPECT_EQ(dialogy.openRequests.size(), opens + (c.opens ? 1 : 0));
    EXPECT_EQ(dialogy.saveRequests.size(), saves + (c.opens ? 0 : 1));
  }
}

TEST_F(WindowTest, ProgressBarHoldsStillAtMaximumZero) {
  Open(Source(kTri));
  Choose(1);  // 7=, no appliances: both phases have a maximum of 0
  dialogy.saveAnswers.push_back(Path("prazdny.sqlite"));
  bool seen = false;
  dialogy.onInformace = [&](const QString&) {
    seen = true;
    // A range of 0..0 would be Qt's moving busy indicator.
    EXPECT_LT(window->ProgressBar1->minimum(), window->ProgressBar1->maximum());
    EXPECT_EQ(window->ProgressBar1->value(), window->ProgressBar1->minimum());
  };
  window->Tl_UlozitZakaznikaClick();
  EXPECT_TRUE(seen);
  EXPECT_EQ(window->La_Stav->toolTip(), "Uloženo: " + Path("prazdny.sqlite") + " – 0 spotřebičů, 0 měření");
}

TEST_F(WindowTest, SaveDialogStartsInTheLastFolderElseBesideTheSourceElseInDocuments) {
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
  const TDomov domov(home.path());
  const QString documents = home.path() + "/Documents";
  ASSERT_TRUE(QDir(dir.path()).mkpath("zdroj") && QDir(dir.path()).mkpath("jinam"));
  const QString source = Source(kTri, "zdroj/zdroj.mdb");

  const auto startFolder = [&] {
    dialogy.saveAnswers.push_back(std::nullopt);
    window->Tl_UlozitZakaznikaClick();
    return dialogy.saveRequests.back().Slozka;
  };
  Open(source);
  Choose(0);
  EXPECT_EQ(Canonical(startFolder()), Canonical(Path("zdroj")));  // beside the source

  dialogy.saveAnswers.push_back(Path("jinam/ElektroNovaksro.sqlite"));
  window->Tl_UlozitZakaznikaClick();
  EXPECT_EQ(Canonical(startFolder()), Canonical(Path("jinam")));  // where the last file went

  // A new window (a new run of the program) whose program folder is the source's folder.
  window = std::make_unique<THlavni>(dialogy);
  window->SlozkaProgramu = Path("zdroj") + "/";
  Open(source);
  Choose(0);
  EXPECT_EQ(Canonical(startFolder()), Canonical(documents));  // never the program folder

  if (::geteuid() != 0) {  // root may write anywhere
    window = std::make_unique<THlavni>(dialogy);
    Open(source);
    Choose(0);
    QFile::setPermissions(Path("zdroj"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(Canonical(startFolder()), Canonical(documents));  // a folder that takes no file
    QFile::setPermissions(Path("zdroj"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

TEST_F(WindowTest, OpenDialogStartsBesideADatabaseElseInDocuments) {
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
  const TDomov domov(home.path());
  ASSERT_TRUE(QDir(dir.path()).mkpath("program"));
  window->SlozkaProgramu = Path("program") + "/";
  EXPECT_EQ(Canonical(window->SlozkaOtevreni()), Canonical(home.path() + "/Documents"));  // installed
  Source(kTri, "program/ukazka.mdb");
  EXPECT_EQ(window->SlozkaOtevreni(), window->SlozkaProgramu);  // the build tree
}

TEST_F(WindowTest, AFileNamedOutsideTheDialogOpensAsFromTheDialog) {
  const QString path = Source(kTri);
  window->OtevritSoubor(path);
  EXPECT_EQ(Items(), (QStringList{"12=Elektro Novák s.r.o.", "7=", "5=A=B"}));
  EXPECT_EQ(window->La_Cesta->text(), "Soubor: " + path);
  EXPECT_TRUE(dialogy.openRequests.empty());

  // A name that is no file gets the open dialog's own words, and the program goes on.
  const QString missing = Path("chybi.mdb");
  window->OtevritSoubor(missing);
  ASSERT_EQ(dialogy.Of("Varovani").size(), 1u);
  const QString text = dialogy.Of("Varovani")[0].text;
  EXPECT_TRUE(text.startsWith(missing + "\n")) << text.toStdString();
  EXPECT_FALSE(text.contains("File not found")) << text.toStdString();  // Qt's Czech texts are loaded
  EXPECT_FALSE(window->UkonceniPozadovano());
  EXPECT_EQ(Items().size(), 3);
}

TEST_F(WindowTest, ADroppedFileIsOpened) {
  const QString path = Source(kTri, "pretazeny.mdb");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  for (int i = 0; i < 100 && Items().isEmpty(); ++i) QTest::qWait(10);
  EXPECT_EQ(Items().size(), 3);
  EXPECT_EQ(window->La_Cesta->text(), "Soubor: " + path);

  QMimeData two;
  two.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)});
  QDragEnterEvent twoEnter(QPoint(300, 300), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
  twoEnter.ignore();
  QApplication::sendEvent(window.get(), &twoEnter);
  EXPECT_FALSE(twoEnter.isAccepted());  // one database at a time
}

TEST_F(WindowTest, TheWindowStaysOnSmallAndScaledScreens) {
  struct Case {
    const char* what;
    QRect available;
  };
  for (const Case& c : {Case{"1366x768 at 150 %, a panel at the bottom", {0, 0, 911, 480}},
                        Case{"800x600", {0, 0, 800, 600}}, Case{"640x480 beside a left panel", {48, 0, 592, 480}},
                        Case{"a large screen", {0, 0, 1920, 1040}}}) {
    SCOPED_TRACE(c.what);
    window->UmistitNaObrazovku(c.available);
    QTest::qWait(20);
    const QRect client = window->geometry();
    // The frame (title bar included) is on the screen.
    EXPECT_TRUE(c.available.contains(window->frameGeometry()))
        << client.x() << "," << client.y() << " " << client.width() << "x" << client.height();
    EXPECT_LE(window->minimumWidth(), client.width());
    EXPECT_LE(window->minimumHeight(), client.height());
    EXPECT_EQ(client.size(), QSize(804, 578).boundedTo(client.size()));
    if (c.available.width() >= 900 && c.available.height() >= 700) {
      EXPECT_EQ(client.size(), QSize(804, 578));
      EXPECT_EQ(window->minimumSize(), QSize(804, 578));
    }
    for (QWidget* control : {static_cast<QWidget*>(window->Tl_Otevrit), static_cast<QWidget*>(window->CBox_Zakaznici),
                             static_cast<QWidget*>(window->Tl_UlozitZakaznika)}) {
      EXPECT_LE(control->geometry().right(), client.width()) << control->objectName().toStdString();
    }
    EXPECT_GT(window->DBGrid1->height(), 100);  // the grid shrinks, and keeps room for rows
    EXPECT_EQ(window->DBGrid1->geometry().bottom(), client.height() - 1);
  }
}

TEST_F(WindowTest, TheCustomerListDropsDownEightRows) {
  TZdroj zdroj;
  for (int i = 1; i <= 30; ++i) zdroj.zakaznici.push_back({i, "Firma " + std::to_string(i), 0});
  Open(Source(zdroj));
  ASSERT_EQ(window->CBox_Zakaznici->count(), 30);
  window->CBox_Zakaznici->showPopup();
  QTest::qWait(50);
  QAbstractItemView* view = window->CBox_Zakaznici->view();
  ASSERT_TRUE(view->isVisible());
  const int rows = view->viewport()->height() / view->sizeHintForRow(0);
  EXPECT_EQ(view->sizeHintForRow(0), 16);
  EXPECT_EQ(rows, 8);
  window->CBox_Zakaznici->hidePopup();
}

TEST_F(WindowTest, F1ShowsAboutTheProgram) {
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_F1);
  ASSERT_EQ(dialogy.Of("OProgramu").size(), 1u);
  const QString text = dialogy.Of("OProgramu")[0].text;
  for (const char* part : {"Dravelo", "2026-06-22", "Licence", "Qt 6.", "SQLite 3."})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << " in " << text.toStdString();
}

}  // namespace
}  // namespace dravelo::uitest

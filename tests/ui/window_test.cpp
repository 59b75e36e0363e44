// The main window under the offscreen platform: real widgets, writer-made source files, real
// SQLite targets, scripted answers for the dialogs.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <csignal>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>  // GetShortPathNameW
#else
#include <unistd.h>
#endif
#include <QAccessible>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <future>
#include <memory>

#include "Application.h"
#include "ExportController.h"
#include "GridReader.h"
#include "MainWindow.h"
#include "ScriptedDialogs.h"
#include "UserSettings.h"
#include "WindowFont.h"
#include "WindowSource.h"
#include "common/Utf8.h"
#include "export/TargetFile.h"
#include "platform/FileInUse.h"
#include "platform/FilePublishing.h"
#include "platform/StopSignals.h"
#include "sqlite/SqliteDatabase.h"

namespace dravelo::uitest {
namespace {

using ui::MainWindow;

const QString kDone = QStringLiteral("Konverze je dokončena.");

ui::Application* App() { return qobject_cast<ui::Application*>(QCoreApplication::instance()); }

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

// What the window stored for the user, read where the program keeps it: the settings file, on
// Windows the registry key.
std::unique_ptr<QSettings> StoredSettings() {
#ifdef Q_OS_WIN
  return std::make_unique<QSettings>(ui::UserSettings::filePath(), QSettings::NativeFormat);
#else
  return std::make_unique<QSettings>(qEnvironmentVariable("XDG_CONFIG_HOME") + "/dravelo/dravelo.conf",
                                     QSettings::IniFormat);
#endif
}

// A path as the window shows it: with the system's separators, backslashes on Windows.
QString AsShown(const QString& path) { return QDir::toNativeSeparators(path); }
QStringList AsShown(const QStringList& paths) {
  QStringList shown;
  for (const QString& path : paths) shown << AsShown(path);
  return shown;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Each test starts as a first run: nothing remembered.
#ifdef Q_OS_WIN
    StoredSettings()->clear();
#else
    QFile::remove(ui::UserSettings::filePath());
#endif
    App()->setDialogs(&dialogs);
    NewWindow();
  }
  void TearDown() override {
    window.reset();
    App()->setDialogs(nullptr);
  }

  // A new window, as a new run of the program shows it.
  void NewWindow() {
    window = std::make_unique<MainWindow>(dialogs);
    // The offscreen screen is 800 x 600; these tests look at the window on a screen with room.
    window->placeOnScreen(QRect(0, 0, 1280, 1024));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  template <typename W>
  W* find(const char* name) const {
    auto* widget = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QWidget* Toolbar() const { return find<QWidget>("toolbar"); }
  QPushButton* OpenButton() const { return find<QPushButton>("openButton"); }
  QPushButton* SaveButton() const { return find<QPushButton>("saveButton"); }
  QToolButton* RecentButton() const { return find<QToolButton>("recentButton"); }
  QPushButton* FolderButton() const { return find<QPushButton>("openFolderButton"); }
  QLabel* PathLabel() const {
    WaitForReads();
    return find<QLabel>("pathLabel");
  }
  QLabel* CountLabel() const { return find<QLabel>("countLabel"); }
  QLabel* StatusLabel() const { return find<QLabel>("statusLabel"); }
  QComboBox* CustomerBox() const { return find<QComboBox>("customerBox"); }
  QProgressBar* ProgressBar() const { return find<QProgressBar>("progressBar"); }
  QTableView* Grid() const { return find<QTableView>("grid"); }

  // A file named outside the dialog; returns once it is open.
  void OpenFile(const QString& path) {
    window->openFile(path);
    WaitForReads();
  }
  QString tempPath(const QString& name) const { return dir.filePath(name); }
  QString Source(const FixtureSource& source, const QString& name = QStringLiteral("zdroj.mdb")) {
    const QString path = tempPath(name);
    WriteSource(path.toStdString(), source);
    return path;
  }
  // A click on "Otevřít" with `path` chosen in the open dialog.
  void open(const QString& path) {
    dialogs.openAnswers.push_back(path);
    QTest::mouseClick(OpenButton(), Qt::LeftButton);
    WaitForReads();
  }
  // A click on "Uložit…"; returns once the run it started has ended and its boxes are closed.
  void Save() {
    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    WaitForRun();
  }
  // The run goes on beside the window; its outcome arrives as one event, boxes included.
  void WaitForRun() {
    for (int i = 0; i < 60000 && window->isExporting(); ++i) QTest::qWait(1);
    EXPECT_FALSE(window->isExporting());
  }
  // As the user does it: the arrow key on the closed list; returns once the rows are read.
  void ChooseNext() {
    QTest::keyClick(CustomerBox(), Qt::Key_Down);
    WaitForReads();
  }
  // The file and the chosen customer's rows are read beside the window and arrive as events.
  void WaitForReads() const {
    for (int i = 0; i < 60000 && window->isLoading(); ++i) QTest::qWait(1);
    EXPECT_FALSE(window->isLoading());
  }
  // As the user does it: F4 drops the list down, the arrow keys go to the item, Enter takes it
  // (also the item already shown).
  void Choose(int index) {
    QComboBox* box = CustomerBox();
    QTest::keyClick(box, Qt::Key_F4);
    QAbstractItemView* list = box->view();
    EXPECT_TRUE(list->isVisible());
    // The user looks at the list once it is up; its activation arrives meanwhile.
    EXPECT_TRUE(QTest::qWaitForWindowActive(list->window()));
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    // The offscreen platform hands the activation to the closed list a moment later; a window
    // manager gives it back to the window.
    QCoreApplication::processEvents();
    if (QApplication::activeWindow() != window.get()) {
      QApplication::setActiveWindow(window.get());
      EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    WaitForReads();
  }
  QStringList Items() const {
    WaitForReads();
    QStringList items;
    for (int i = 0; i < CustomerBox()->count(); ++i) items << CustomerBox()->itemText(i);
    return items;
  }
  int GridRows() {
    WaitForReads();
    return Grid()->model()->rowCount();
  }
  int GridColumns() {
    WaitForReads();
    return Grid()->model()->columnCount();
  }
  QString Count() {
    WaitForReads();
    return CountLabel()->text();
  }
  // The recently opened databases as the menu offers them, by their full paths (as shown).
  QStringList Recent() const {
    WaitForReads();
    QStringList paths;
    for (const QAction* action : RecentButton()->menu()->actions()) paths << action->toolTip();
    return paths;
  }
  void Activate() {
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  // Waits for the deferred close that follows a run.
  bool WaitClosed() {
    for (int i = 0; i < 200 && window->isVisible(); ++i) QTest::qWait(10);
    return !window->isVisible();
  }

  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  std::unique_ptr<MainWindow> window;
};

const FixtureSource kThreeCustomers{{{12, "Elektro Novák s.r.o.", 3}, {7, "", 0}, {5, "A=B", 25}}};

// ---------------------------------------------------------------------------
// The window after start

// What the user relies on in the layout, whatever the pixels: every control shown (the bar
// only during a run), in its order left to right and top to bottom, none covering another,
// all inside the window; labels that fit their text show it whole; the grid fills the room
// below the toolbar.
void ExpectLayoutHolds(QWidget* window) {
  const auto rectOf = [window](const char* name) {
    QWidget* widget = window->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget ? QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()) : QRect();
  };
  const char* const toolbarControls[] = {"openButton",    "recentButton",    "pathLabel",  "countLabel",
                                         "customerLabel", "customerBox",     "saveButton", "statusLabel",
                                         "progressBar",   "openFolderButton"};
  for (const char* name : toolbarControls) {
    SCOPED_TRACE(name);
    auto* widget = window->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->isVisible(), QByteArray(name) != "progressBar" && QByteArray(name) != "openFolderButton");
    EXPECT_TRUE(window->rect().contains(rectOf(name)));
    EXPECT_FALSE(rectOf(name).intersects(rectOf("grid")));
    for (const char* other : toolbarControls) {
      if (QByteArray(name) < QByteArray(other)) {
        EXPECT_FALSE(rectOf(name).intersects(rectOf(other))) << "overlaps " << other;
      }
    }
  }
  for (const char* name : {"pathLabel", "customerLabel"}) {
    auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
  }
  struct Before {
    const char* first;
    const char* second;
    bool leftOf;  // else above
  };
  for (const Before& b : {Before{"openButton", "recentButton", true}, Before{"recentButton", "customerBox", true},
                          Before{"customerBox", "saveButton", true}, Before{"progressBar", "openFolderButton", false},
                          Before{"saveButton", "progressBar", true}, Before{"saveButton", "statusLabel", true},
                          Before{"openButton", "customerLabel", true}, Before{"customerLabel", "saveButton", true},
                          Before{"openButton", "pathLabel", false}, Before{"pathLabel", "countLabel", false},
                          Before{"customerLabel", "customerBox", false}, Before{"statusLabel", "progressBar", false},
                          Before{"toolbar", "grid", false}}) {
    SCOPED_TRACE(std::string(b.first) + (b.leftOf ? " left of " : " above ") + b.second);
    const QRect first = rectOf(b.first), second = rectOf(b.second);
    if (b.leftOf) {
      EXPECT_LT(first.left(), second.left());
    } else {
      EXPECT_LT(first.top(), second.top());
    }
  }
  const QRect toolbar = rectOf("toolbar"), grid = rectOf("grid");
  EXPECT_EQ(toolbar.width(), window->width());
  EXPECT_EQ(grid.top(), toolbar.bottom() + 1);
  EXPECT_EQ(grid.left(), 0);
  EXPECT_EQ(grid.right(), window->width() - 1);
  EXPECT_EQ(grid.bottom(), window->height() - 1);
  EXPECT_TRUE(window->findChild<QWidget*>("grid")->isVisible());
}

TEST_F(WindowTest, FirstStateShowsEveryControl) {
  EXPECT_EQ(window->objectName(), "mainWindow");
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Dravelo MS Access do SQLite [verze 2026-06-22]"));
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Dravelo"));
  EXPECT_EQ(window->size(), QSize(804, 578));
  EXPECT_EQ(window->minimumSize(), QSize(804, 578));
  EXPECT_EQ(window->programFolder(), QCoreApplication::applicationDirPath() + "/");

  struct Control {
    const char* name;
    QString text;
    bool enabled;
    bool visible;
  };
  const Control controls[] = {
      {"toolbar", {}, true, true},
      {"openButton", "&Otevřít", true, true},
      {"recentButton", {}, false, true},  // nothing opened yet
      {"pathLabel", "Soubor: ", true, true},
      {"countLabel", "Počet záznamů: 0", true, true},
      {"customerLabel", "Výběr zákazníka", true, true},
      {"customerBox", "", true, true},
      {"saveButton", "&Uložit zákazníka do SQLite…", false, true},
      {"statusLabel", "", true, true},
      {"progressBar", {}, true, false},
      {"openFolderButton", "Otevřít &složku", true, false},  // after a save only
      {"grid", {}, true, true},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    auto* widget = window->findChild<QWidget*>(c.name);
    ASSERT_NE(widget, nullptr);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text(), c.text);
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(button->text(), c.text);
    }
    EXPECT_EQ(widget->isEnabled(), c.enabled);
    EXPECT_EQ(widget->isVisible(), c.visible);
  }
  ExpectLayoutHolds(window.get());
  EXPECT_TRUE(StatusLabel()->text().isEmpty());
  EXPECT_EQ(CustomerBox()->count(), 0);
  EXPECT_EQ(CustomerBox()->currentIndex(), -1);
  // Editable for finding a customer by typing; nothing typed is ever added to the list.
  EXPECT_TRUE(CustomerBox()->isEditable());
  EXPECT_EQ(CustomerBox()->insertPolicy(), QComboBox::NoInsert);
  EXPECT_EQ(CustomerBox()->maxVisibleItems(), 8);
  EXPECT_EQ(ProgressBar()->minimum(), 0);
  EXPECT_EQ(ProgressBar()->maximum(), 100);
  EXPECT_EQ(ProgressBar()->value(), 0);
  EXPECT_EQ(GridRows(), 0);
  EXPECT_EQ(GridColumns(), 0);
  EXPECT_FALSE(window->isSourceOpen());

  // Every control takes the window's font: Wine's Tahoma at 8 pt where it is installed.
  EXPECT_EQ(OpenButton()->font().pointSize(), 8);
#ifdef Q_OS_WIN
  // The system's own Tahoma, found, not a substitute.
  EXPECT_EQ(window->font().family(), "Tahoma");
  EXPECT_EQ(QFontInfo(OpenButton()->font()).family(), "Tahoma");
#else
  if (QFile::exists("/usr/share/wine/fonts/tahoma.ttf")) {
    EXPECT_EQ(window->font().family(), "Tahoma");
  }
#endif
}

QString AccessibleName(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible ? accessible->text(QAccessible::Name) : QString();
}

// A screen reader names each control as the user sees it: by its text, by its label, or, where
// the screen shows no text, by what it is.
TEST_F(WindowTest, EveryControlHasAnAccessibleName) {
  open(Source(kThreeCustomers));
  Choose(0);
  struct Case {
    const char* name;
    QString accessible;
  };
  const Case cases[] = {
      {"openButton", "Otevřít"},
      {"recentButton", "Naposledy otevřené"},
      {"pathLabel", PathLabel()->text()},  // "Soubor: " and the path
      {"countLabel", "Počet záznamů: 3"},
      {"customerLabel", "Výběr zákazníka"},
#ifdef Q_OS_WIN
      // Qt on Windows names a combo box by its label.
      {"customerBox", "Výběr zákazníka"},
#else
      // Qt on Linux names a combo box by what it shows; its label reaches the reader as a relation.
      {"customerBox", "12=Elektro Novák s.r.o."},
#endif
      {"saveButton", "Uložit zákazníka do SQLite…"},
      {"statusLabel", "Stav ukládání"},
      {"progressBar", "Průběh ukládání"},
      {"openFolderButton", "Otevřít složku s uloženým souborem"},
      {"grid", "Spotřebiče zákazníka"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* widget = window->findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(AccessibleName(widget), c.accessible);
  }
  EXPECT_EQ(find<QLabel>("customerLabel")->buddy(), CustomerBox());
  bool labelled = false;
  for (const auto& [other, relation] :
       QAccessible::queryAccessibleInterface(CustomerBox())->relations(QAccessible::Label))
    labelled = labelled || other->text(QAccessible::Name) == "Výběr zákazníka";
  EXPECT_TRUE(labelled);
  EXPECT_EQ(AccessibleName(CustomerBox()->lineEdit()), "Výběr zákazníka");
  // Whatever takes the keyboard, the line typed into included, has a name.
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisible()) continue;
    EXPECT_FALSE(AccessibleName(widget).isEmpty())
        << widget->metaObject()->className() << " " << widget->objectName().toStdString();
  }
}

TEST_F(WindowTest, TabOrderRunsThroughTheControlsAndTheGrid) {
  const QList<QWidget*> expected{OpenButton(),  RecentButton(), CustomerBox(), SaveButton(),
                                 ProgressBar(), FolderButton(), Grid()};
  QList<QWidget*> seen;
  QWidget* w = OpenButton();
  do {
    if (expected.contains(w)) seen << w;
    w = w->nextInFocusChain();
  } while (w != OpenButton() && seen.size() < 10);
  EXPECT_EQ(seen, expected);
}

TEST_F(WindowTest, LayoutHoldsAtTheMinimumSizeAndWhenEnlarged) {
  struct Case {
    QSize asked;
    QSize got;
  };
  for (const Case& c : {Case{{804, 578}, {804, 578}}, Case{{1000, 700}, {1000, 700}},
                        Case{{500, 300}, {804, 578}}}) {  // below the minimum: stays at the minimum
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.asked.width()).arg(c.asked.height()).toStdString());
    window->resize(c.asked);
    QTest::qWait(20);
    EXPECT_EQ(window->size(), c.got);
    ExpectLayoutHolds(window.get());
  }
}

// ---------------------------------------------------------------------------
// Opening a source database

TEST_F(WindowTest, OpenFillsTheListInQueryOrderWithNothingChosen) {
  const QString path = Source(kThreeCustomers);
  open(path);
  ASSERT_EQ(dialogs.openRequests.size(), 1u);
  EXPECT_EQ(dialogs.openRequests[0].title, QStringLiteral("Vyberte soubor databáze MDB"));
  EXPECT_EQ(dialogs.openRequests[0].folder, window->programFolder());
  EXPECT_EQ(dialogs.openRequests[0].filter, QStringLiteral("Databáze MS Access (*.mdb *.accdb)"));

  EXPECT_EQ(Items(), (QStringList{"12=Elektro Novák s.r.o.", "7=", "5=A=B"}));
  EXPECT_EQ(CustomerBox()->currentIndex(), -1);
  EXPECT_FALSE(SaveButton()->isEnabled());
  EXPECT_EQ(PathLabel()->text(), "Soubor: " + AsShown(path));
  EXPECT_GE(PathLabel()->width(), PathLabel()->fontMetrics().horizontalAdvance(PathLabel()->text()));
  EXPECT_EQ(Count(), "Počet záznamů: 0");
  EXPECT_TRUE(window->isSourceOpen());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(WindowTest, OpenWithAnEmptyCustomerTableLeavesTheListEmpty) {
  open(Source({}));
  EXPECT_EQ(CustomerBox()->count(), 0);
  EXPECT_FALSE(SaveButton()->isEnabled());
  EXPECT_TRUE(window->isSourceOpen());
}

TEST_F(WindowTest, CancellingTheOpenDialogChangesNothing) {
  const QString path = Source(kThreeCustomers);
  open(path);
  Choose(0);
  dialogs.openAnswers.push_back(std::nullopt);
  QTest::mouseClick(OpenButton(), Qt::LeftButton);
  EXPECT_EQ(Items().size(), 3);
  EXPECT_EQ(CustomerBox()->currentIndex(), 0);
  EXPECT_EQ(GridRows(), 3);
  EXPECT_EQ(Count(), "Počet záznamů: 3");
  EXPECT_TRUE(SaveButton()->isEnabled());
  EXPECT_EQ(PathLabel()->text(), "Soubor: " + AsShown(path));
  EXPECT_TRUE(window->isSourceOpen());
}

TEST_F(WindowTest, ASecondFileReplacesTheFirst) {
  open(Source(kThreeCustomers));
  Choose(2);
  ASSERT_EQ(GridRows(), 25);
  const QString second = Source({{{1, "Druhá", 2}}}, "druhy.mdb");
  open(second);
  EXPECT_EQ(Items(), QStringList{"1=Druhá"});
  EXPECT_EQ(CustomerBox()->currentIndex(), -1);
  EXPECT_FALSE(window->isGridQueryOpen());
  EXPECT_EQ(GridRows(), 0);
  EXPECT_EQ(GridColumns(), 0);
  EXPECT_FALSE(SaveButton()->isEnabled());
  EXPECT_EQ(Count(), "Počet záznamů: 0");
  EXPECT_EQ(PathLabel()->text(), "Soubor: " + AsShown(second));
}

TEST_F(WindowTest, AFailedConnectionWarnsAndEndsTheProgramWithoutFormClose) {
  const QString good = Source(kThreeCustomers);
  open(good);
  const QString bad = tempPath("neni.mdb");
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("This is no Access database, only text with an .mdb name.");
  }
  dialogs.openAnswers.push_back(bad);
  // Inside the running loop, as the click would be; the loop must end by itself.
  QTimer::singleShot(0, window.get(), [this] { QTest::mouseClick(OpenButton(), Qt::LeftButton); });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
  EXPECT_EQ(QCoreApplication::exec(), 0);

  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, "warning");
  EXPECT_EQ(dialogs.shown[0].caption, "");  // the box bears the application title
  // The sentence, then the reader's reason under it, with advice that fits the program's end.
  EXPECT_EQ(dialogs.shown[0].text,
            QStringLiteral("Selhalo připojení k databázi. Aplikace bude ukončena.\n\nSoubor neni.mdb není databáze "
                           "Accessu. Spusťte Dravelo znovu a otevřete soubor databáze Accessu (.mdb nebo .accdb)."));
  EXPECT_TRUE(window->isQuitRequested());
  EXPECT_FALSE(window->isSourceOpen());
  EXPECT_FALSE(SaveButton()->isEnabled());
  EXPECT_EQ(Items().size(), 3);  // the list is left as it was
  EXPECT_EQ(PathLabel()->text(), "Soubor: " + AsShown(bad));
  // The window was not closed: the loop ended without a close request, so closeEvent never ran.
  EXPECT_TRUE(window->isVisible());
  // Closing it while the program ends leaves the source as it is.
  EXPECT_TRUE(window->close());
}

TEST_F(WindowTest, ACustomerListThatCannotBeReadReachesTheErrorBox) {
  open(Source(kThreeCustomers));
  FixtureSource source;
  source.noZakaznik = true;
  const QString path = Source(source, "bez.mdb");
  dialogs.openAnswers.push_back(path);
  QTest::mouseClick(OpenButton(), Qt::LeftButton);
  WaitForReads();

  ASSERT_EQ(dialogs.shownOf("errorBox").size(), 1u);
  EXPECT_TRUE(dialogs.shownOf("errorBox")[0].text.contains("Zakaznik"))
      << dialogs.shownOf("errorBox")[0].text.toStdString();
  EXPECT_TRUE(window->isSourceOpen());
  EXPECT_EQ(CustomerBox()->count(), 0);
  EXPECT_FALSE(SaveButton()->isEnabled());
  EXPECT_TRUE(PathLabel()->text().endsWith("zdroj.mdb"));  // kept its earlier text
  EXPECT_FALSE(window->isQuitRequested());
}

// ---------------------------------------------------------------------------
// Choosing customers

TEST_F(WindowTest, ArrowKeysOnTheClosedListLoadEachCustomerPassed) {
  open(Source(kThreeCustomers));
  struct Step {
    int index;
    int rows;
  };
  for (const Step s : {Step{0, 3}, Step{1, 0}, Step{2, 25}}) {
    SCOPED_TRACE(s.index);
    ChooseNext();
    EXPECT_EQ(CustomerBox()->currentIndex(), s.index);
    EXPECT_EQ(GridRows(), s.rows);
    EXPECT_EQ(GridColumns(), static_cast<int>(SpotrebicColumns().size()));
    EXPECT_EQ(Count(), QStringLiteral("Počet záznamů: %1").arg(s.rows));
    EXPECT_TRUE(SaveButton()->isEnabled());
  }
}

TEST_F(WindowTest, GridShowsEveryResultColumnByNameWithTextForms) {
  open(Source(kThreeCustomers));
  Choose(0);
  const QAbstractItemModel* model = Grid()->model();
  const std::vector<std::string> names = SpotrebicColumns();
  ASSERT_EQ(model->columnCount(), static_cast<int>(names.size()));
  int datum = -1, proud = -1, id = -1, zaruka = -1;
  for (int c = 0; c < model->columnCount(); ++c) {
    const QString title = model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(title.toStdString(), names[static_cast<std::size_t>(c)]);
    if (title == "DatumNakupu") datum = c;
    if (title == "JmenProud") proud = c;
    if (title == "Id") id = c;
    if (title == "Zaruka") zaruka = c;
  }
  EXPECT_EQ(model->data(model->index(0, datum)).toString(), "5.3.2024 14:30:00");
  EXPECT_EQ(model->data(model->index(0, proud)).toString(), "2,5");
  EXPECT_EQ(model->data(model->index(2, id)).toString(), "102");
  // A Yes/No column in Czech words, not the source layer's True/False.
  EXPECT_EQ(model->data(model->index(0, zaruka)).toString(), "Ano");
  EXPECT_EQ(model->data(model->index(1, zaruka)).toString(), "Ne");
  EXPECT_EQ(model->data(model->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
            Qt::AlignRight);

  // Read-only: no cell can be edited.
  EXPECT_FALSE(model->flags(model->index(0, 3)) & Qt::ItemIsEditable);
  EXPECT_EQ(Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
  // The row indicator marks the current row.
  EXPECT_TRUE(Grid()->verticalHeader()->isVisible());
  EXPECT_FALSE(model->headerData(0, Qt::Vertical).toString().isEmpty());
  EXPECT_TRUE(model->headerData(1, Qt::Vertical).toString().isEmpty());
}

TEST_F(WindowTest, MovingThroughTheGridRewritesTheCount) {
  open(Source(kThreeCustomers));
  Choose(0);
  CountLabel()->setText("x");
  Grid()->setFocus();
  QTest::keyClick(Grid(), Qt::Key_Down);
  EXPECT_EQ(Grid()->currentIndex().row(), 1);
  EXPECT_EQ(Count(), "Počet záznamů: 3");
  EXPECT_FALSE(Grid()->model()->headerData(1, Qt::Vertical).toString().isEmpty());
  EXPECT_TRUE(Grid()->model()->headerData(0, Qt::Vertical).toString().isEmpty());
}

TEST_F(WindowTest, ProgramChangesToTheListRunNoHandler) {
  open(Source(kThreeCustomers));
  CustomerBox()->setCurrentIndex(2);
  EXPECT_EQ(GridRows(), 0);
  EXPECT_FALSE(SaveButton()->isEnabled());
  EXPECT_EQ(Count(), "Počet záznamů: 0");
}

TEST_F(WindowTest, AnApplianceQueryThatFailsKeepsTheSaveButtonEnabled) {
  FixtureSource source = kThreeCustomers;
  source.noSpotrebic = true;
  open(Source(source));
  CountLabel()->setText("Počet záznamů: 9");
  ChooseNext();
  ASSERT_EQ(dialogs.shownOf("errorBox").size(), 1u);
  EXPECT_TRUE(dialogs.shownOf("errorBox")[0].text.endsWith('.'));
  EXPECT_FALSE(window->isGridQueryOpen());
  EXPECT_EQ(GridRows(), 0);
  EXPECT_EQ(Count(), "Počet záznamů: 9");
  EXPECT_TRUE(SaveButton()->isEnabled());
}

// ---------------------------------------------------------------------------
// Finding a customer by typing

const FixtureSource kSearchCustomers{
    {{12, "Elektro Novák s.r.o.", 3}, {7, "ŠKODA Kříž", 0}, {5, "A=B", 25}, {112, "Nováková Jana", 1}}};

class CustomerSearchTest : public WindowTest {
 public:  // the cases' actions call these
  QAbstractItemView* Popup() const { return CustomerBox()->completer()->popup(); }
  // Keys go to the drop-down while it is up, as the platform routes them, else to the box.
  QWidget* KeyTarget() const { return Popup()->isVisible() ? static_cast<QWidget*>(Popup()) : CustomerBox(); }
  void Key(Qt::Key key) { QTest::keyClick(KeyTarget(), key); }
  // Character by character, accented letters included, into the box with the keyboard focus.
  void Type(const QString& text) {
    if (!Popup()->isVisible()) {
      QApplication::setActiveWindow(window.get());
      EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
      CustomerBox()->setFocus();
    }
    for (const QChar c : text)
      QTest::sendKeyEvent(QTest::Click, KeyTarget(), static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                          Qt::NoModifier);
  }
  // The entries the drop-down offers; none while it is hidden.
  QStringList Offered() const {
    QStringList offered;
    if (!Popup()->isVisible()) return offered;
    const QAbstractItemModel* model = Popup()->model();
    for (int r = 0; r < model->rowCount(); ++r) offered << model->index(r, 0).data().toString();
    return offered;
  }
  QString EditText() const { return CustomerBox()->lineEdit()->text(); }
};

TEST_F(CustomerSearchTest, TypingOffersTheEntriesContainingTheTextCaseAndAccentsIgnored) {
  open(Source(kSearchCustomers));
  const QStringList items = Items();
  struct Case {
    const char* typed;
    QStringList offered;
  };
  const Case cases[] = {
      {"novak", {"12=Elektro Novák s.r.o.", "112=Nováková Jana"}},
      {"NOVÁK", {"12=Elektro Novák s.r.o.", "112=Nováková Jana"}},
      {"kriz", {"7=ŠKODA Kříž"}},
      {"škoda", {"7=ŠKODA Kříž"}},
      {"12", {"12=Elektro Novák s.r.o.", "112=Nováková Jana"}},
      {"112", {"112=Nováková Jana"}},
      {"a=b", {"5=A=B"}},
      {"elektro novák s.r.o", {"12=Elektro Novák s.r.o."}},
      {"xyz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(QString::fromUtf8(c.typed));
    EXPECT_EQ(EditText(), QString::fromUtf8(c.typed));
    EXPECT_EQ(Offered(), c.offered);
    if (!c.offered.isEmpty()) {
      EXPECT_LE(Popup()->height(), 8 * 16 + 8);  // at most eight rows, then a scroll bar
    }
    // Typing chooses nothing and leaves the list as it was.
    EXPECT_EQ(CustomerBox()->currentIndex(), -1);
    EXPECT_EQ(Items(), items);
    EXPECT_EQ(GridRows(), 0);
    EXPECT_FALSE(SaveButton()->isEnabled());
    Key(Qt::Key_Escape);
    EXPECT_EQ(EditText(), QString());
    EXPECT_FALSE(Popup()->isVisible());
  }
}

TEST_F(CustomerSearchTest, TheDropDownScrollsBeyondEightRows) {
  FixtureSource source;
  for (int i = 1; i <= 30; ++i) source.customers.push_back({i, "Firma " + std::to_string(i), 0});
  open(Source(source));
  Type("firma");
  ASSERT_EQ(Offered().size(), 30);
  EXPECT_EQ(Popup()->viewport()->height() / Popup()->sizeHintForRow(0), 8);
  EXPECT_TRUE(Popup()->verticalScrollBar()->isVisible());
}

TEST_F(CustomerSearchTest, AnOfferedEntryIsChosenByKeyboardOrClick) {
  struct Case {
    const char* what;
    const char* typed;
    std::function<void(CustomerSearchTest&)> choose;
    int index;
    int rows;
  };
  const Case cases[] = {
      {"Down, Enter", "a=b",
       [](CustomerSearchTest& t) {
         t.Key(Qt::Key_Down);
         t.Key(Qt::Key_Return);
       },
       2, 25},
      {"Down, Down, Enter", "novak",
       [](CustomerSearchTest& t) {
         t.Key(Qt::Key_Down);
         t.Key(Qt::Key_Down);
         t.Key(Qt::Key_Enter);
       },
       3, 1},
      {"a click", "novak",
       [](CustomerSearchTest& t) {
         QAbstractItemView* popup = t.Popup();
         const QRect row = popup->visualRect(popup->model()->index(0, 0));
         QTest::mouseClick(popup->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
       },
       0, 3},
      {"the whole entry and Enter", "5=A=B", [](CustomerSearchTest& t) { t.Key(Qt::Key_Return); }, 2, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewWindow();
    open(Source(kSearchCustomers));
    Type(QString::fromUtf8(c.typed));
    ASSERT_FALSE(Offered().isEmpty());
    c.choose(*this);
    EXPECT_FALSE(Popup()->isVisible());
    // As a choice from the list: the customer's appliances, the save button.
    EXPECT_EQ(CustomerBox()->currentIndex(), c.index);
    EXPECT_EQ(EditText(), Items().value(c.index));
    EXPECT_EQ(GridRows(), c.rows);
    EXPECT_EQ(Count(), QStringLiteral("Počet záznamů: %1").arg(c.rows));
    EXPECT_TRUE(SaveButton()->isEnabled());
    EXPECT_EQ(Items().size(), 4);
  }
}

TEST_F(CustomerSearchTest, EscapeAndTextNamingNoEntryRestoreThePreviousChoice) {
  open(Source(kSearchCustomers));
  Choose(2);
  ASSERT_EQ(GridRows(), 25);
  struct Case {
    const char* what;
    const char* typed;
    Qt::Key key;
  };
  for (const Case& c :
       {Case{"Escape on the drop-down", "nov", Qt::Key_Escape}, Case{"Escape without a match", "xyz", Qt::Key_Escape},
        Case{"Enter without a match", "xyz", Qt::Key_Return},
        Case{"Enter on a part of an entry", "Elektro", Qt::Key_Return}}) {
    SCOPED_TRACE(c.what);
    CustomerBox()->lineEdit()->selectAll();
    Type(QString::fromUtf8(c.typed));
    EXPECT_EQ(EditText(), QString::fromUtf8(c.typed));
    Key(c.key);
    EXPECT_FALSE(Popup()->isVisible());
    EXPECT_EQ(EditText(), "5=A=B");
    EXPECT_EQ(CustomerBox()->currentIndex(), 2);
    EXPECT_EQ(GridRows(), 25);
    EXPECT_TRUE(SaveButton()->isEnabled());
  }
}

// ---------------------------------------------------------------------------
// Saving a customer

TEST_F(WindowTest, SaveProposesANameMadeFromTheCompanyName) {
  open(Source({{{1, "Elektro Novák s.r.o.", 0},
                {2, "Servis: Kříž & syn", 0},
                {5, "A=B", 0},
                {7, "", 0},
                {8, "„Firma“ a/b\\c", 0}}}));
  const QString expected[] = {"ElektroNovaksro", "Servis_Kriz&syn", "A_B", "", "_Firma_a_b_c"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    Choose(i);
    dialogs.saveAnswers.push_back(std::nullopt);  // cancel: nothing happens
    Save();
    ASSERT_EQ(dialogs.saveRequests.size(), static_cast<std::size_t>(i + 1));
    const ui::SaveDialogSettings& request = dialogs.saveRequests.back();
    EXPECT_EQ(request.fileName, expected[i]);
    EXPECT_EQ(request.filter, QStringLiteral("Database SQLite (*.sqlite)"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("sqlite"));
  }
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QStringList{"*.sqlite"}).isEmpty());
}

TEST_F(WindowTest, SaveWithoutAChosenCustomerOnlyInforms) {
  open(Source(kThreeCustomers));
  // The button is disabled while nothing is chosen; its command still guards against that.
  ASSERT_FALSE(SaveButton()->isEnabled());
  SaveButton()->setEnabled(true);
  Save();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, "information");
  EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Není vybraný zákazník!"));
  EXPECT_TRUE(dialogs.saveRequests.empty());
}

TEST_F(WindowTest, SaveWritesTheCustomerAndReports) {
  open(Source(kThreeCustomers));
  Choose(0);
  const QString target = tempPath("ElektroNovaksro.sqlite");
  dialogs.saveAnswers.push_back(target);
  bool seenDuringRun = false;
  dialogs.onInformation = [&](const QString&) {
    // The completion box is still part of the run: nothing may disturb it.
    seenDuringRun = true;
    EXPECT_TRUE(window->isExporting());
    EXPECT_FALSE(OpenButton()->isEnabled());
    EXPECT_FALSE(CustomerBox()->isEnabled());
    EXPECT_FALSE(SaveButton()->isEnabled());
    EXPECT_TRUE(ProgressBar()->isVisible());
    EXPECT_EQ(StatusLabel()->text(), QStringLiteral("Export měření"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("-journal")));  // the file is closed before the box
  };
  Save();

  EXPECT_TRUE(seenDuringRun);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, "information");
  EXPECT_EQ(dialogs.shown[0].text, kDone);
  EXPECT_EQ(Scalar(target, "SELECT count(*) FROM spotrebice"), "3");
  EXPECT_EQ(Scalar(target, "SELECT count(*) FROM mereni"), "3");
  EXPECT_EQ(Scalar(target, "SELECT Hodnota FROM nastaveni WHERE Klic='Nazev'"), "Elektro Novák s.r.o.");
  EXPECT_FALSE(window->isExporting());
  EXPECT_TRUE(OpenButton()->isEnabled());
  EXPECT_TRUE(CustomerBox()->isEnabled());
  EXPECT_TRUE(SaveButton()->isEnabled());
  EXPECT_FALSE(ProgressBar()->isVisible());
  // The status line says where the file went and what it holds; a long path is shortened in
  // the line and given whole in its tooltip.
  const QString result = QStringLiteral(" – 3 spotřebiče, 3 měření");
  EXPECT_EQ(StatusLabel()->toolTip(), QStringLiteral("Uloženo: ") + AsShown(target) + result);
  EXPECT_TRUE(StatusLabel()->text().startsWith(QStringLiteral("Uloženo: "))) << StatusLabel()->text().toStdString();
  EXPECT_TRUE(StatusLabel()->text().endsWith(result)) << StatusLabel()->text().toStdString();
  EXPECT_LE(StatusLabel()->geometry().right(), Toolbar()->width());
  EXPECT_EQ(GridRows(), 3);  // the run leaves the grid alone
}

TEST_F(WindowTest, StatusAfterASaveCountsTheRetiredAppliancesAndShowsTheFolder) {
  const FixtureSource source{{{12, "Elektro Novák s.r.o.", 5, 2}, {3, "Velký odběratel", 1003, 3}}};
  open(Source(source));
  ASSERT_EQ(Items(), (QStringList{"12=Elektro Novák s.r.o.", "3=Velký odběratel"}));
  const QString nbsp(QChar(0x00A0));
  enum class Shown { OneLine, OverLines, Shortened };
  struct Case {
    int customer;
    int windowWidth;
    QString folder;  // below the temporary folder
    QString contents;
    Shown shown;
  };
  const QString few = " – 3 spotřebiče (2 vyřazené se neukládají), 3 měření";
  const Case cases[] = {
      {0, 804, "", few, Shown::OverLines},
      {0, 804, QString(120, QLatin1Char('d')), few, Shown::Shortened},
      {1, 1600, "", " – 1" + nbsp + "000 spotřebičů (3 vyřazené se neukládají), 1" + nbsp + "000 měření",
       Shown::OneLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    window->resize(c.windowWidth, window->height());
    Choose(c.customer);
    if (!c.folder.isEmpty()) {
      ASSERT_TRUE(QDir(dir.path()).mkpath(c.folder));
    }
    const QString target = tempPath((c.folder.isEmpty() ? QString() : c.folder + "/") +
                                    QStringLiteral("zakaznik%1.sqlite").arg(c.customer));
    dialogs.saveAnswers.push_back(target);
    Save();
    ASSERT_EQ(dialogs.shownOf("information").size(), 1u);
    dialogs.shown.clear();
    EXPECT_EQ(StatusLabel()->toolTip(), "Uloženo: " + AsShown(target) + c.contents);
    // The path whole when the room has it, on one line or broken over a few after its slashes,
    // else shortened in its middle.
    const QString text = StatusLabel()->text();
    switch (c.shown) {
      case Shown::OneLine:
        EXPECT_EQ(text, StatusLabel()->toolTip());
        break;
      case Shown::OverLines:
        EXPECT_NE(text, StatusLabel()->toolTip());
        EXPECT_EQ(QString(text).remove(QChar(0x200B)), StatusLabel()->toolTip());
        EXPECT_GT(StatusLabel()->height(), StatusLabel()->fontMetrics().height() * 2);
        break;
      case Shown::Shortened:
        EXPECT_TRUE(text.startsWith("Uloženo: ") && text.endsWith(c.contents)) << text.toStdString();
        EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
        break;
    }
    EXPECT_EQ(Scalar(target, "SELECT count(*) FROM spotrebice"), c.customer == 0 ? "3" : "1000");
    // The folder button, below the text, shows the folder in the file manager.
    ASSERT_TRUE(FolderButton()->isVisible());
    EXPECT_LE(StatusLabel()->geometry().bottom(), FolderButton()->geometry().top());
    dialogs.openedFolders.clear();
    QTest::mouseClick(FolderButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs.openedFolders, std::vector<QString>{QFileInfo(target).absolutePath()});
  }

  // No file manager to ask: said in a box.
  dialogs.folderOpens = false;
  QTest::mouseClick(FolderButton(), Qt::LeftButton);
  ASSERT_EQ(dialogs.shownOf("warning").size(), 1u);
  EXPECT_EQ(dialogs.shownOf("warning")[0].text, "Složku „" + AsShown(dir.path()) +
                                                    "“ se nepodařilo otevřít ve správci souborů.\n"
                                                    "Otevřete ji prosím ručně.");

  // A failed run has no folder to show.
  dialogs.saveAnswers.push_back(tempPath("chybi/zakaznik.sqlite"));
  Save();
  EXPECT_FALSE(FolderButton()->isVisible());
  EXPECT_FALSE(StatusLabel()->text().startsWith("Uloženo")) << StatusLabel()->text().toStdString();
}

// Counts in the status line take their Czech plural forms: 1, 2 to 4, and 0 or 5 and more.
TEST_F(WindowTest, TheStatusLineCountsInCzechPluralForms) {
  struct Case {
    FixtureCustomer customer;  // its appliances and, of these, the retired ones
    QString contents;
  };
  const Case cases[] = {
      {{1, "Jeden", 1, 0}, " – 1 spotřebič, 1 měření"},
      {{2, "Dva", 3, 1}, " – 2 spotřebiče (1 vyřazený se neukládá), 2 měření"},
      {{3, "Čtyři", 8, 4}, " – 4 spotřebiče (4 vyřazené se neukládají), 4 měření"},
      {{4, "Pět", 7, 2}, " – 5 spotřebičů (2 vyřazené se neukládají), 5 měření"},
      {{5, "Dvacet jedna", 26, 5}, " – 21 spotřebičů (5 vyřazených se neukládá), 21 měření"},
      {{6, "Dvacet dva", 43, 21}, " – 22 spotřebičů (21 vyřazených se neukládá), 22 měření"},
      {{7, "Nula", 2, 2}, " – 0 spotřebičů (2 vyřazené se neukládají), 0 měření"},
      {{8, "Prázdný", 0, 0}, " – 0 spotřebičů, 0 měření"},
  };
  FixtureSource source;
  for (const Case& c : cases) source.customers.push_back(c.customer);
  open(Source(source));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.customer.company);
    Choose(static_cast<int>(&c - cases));
    const QString target = tempPath(QStringLiteral("zakaznik%1.sqlite").arg(c.customer.id));
    dialogs.saveAnswers.push_back(target);
    Save();
    ASSERT_EQ(dialogs.shownOf("information").size(), 1u);
    dialogs.shown.clear();
    EXPECT_EQ(StatusLabel()->toolTip(), "Uloženo: " + AsShown(target) + c.contents);
  }
}

TEST_F(WindowTest, AnExistingTargetIsReplacedOnlyAfterYes) {
  open(Source(kThreeCustomers));
  Choose(0);
  const QString target = tempPath("cil.sqlite");
  struct Case {
    bool answer;
    bool exported;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.answer);
    dialogs.shown.clear();
    QFile::remove(target);
    {
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old content");
    }
    dialogs.saveAnswers.push_back(target);
    dialogs.questionAnswers.push_back(c.answer);
    Save();
    ASSERT_GE(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "question");
    EXPECT_EQ(dialogs.shown[0].caption, "Pozor");
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Soubor existuje. Chcete tento soubor smazat?"));
    if (c.exported) {
      ASSERT_EQ(dialogs.shown.size(), 2u);
      EXPECT_EQ(dialogs.shown[1].text, kDone);
      EXPECT_EQ(Scalar(target, "SELECT count(*) FROM nastaveni"), "12");
    } else {
      EXPECT_EQ(dialogs.shown.size(), 1u);
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), QByteArray("old content"));
    }
  }
}

// A link at the chosen name (a dangling one too) is named as a link, and it is the link that is
// replaced: the file it points at stays as it was.
TEST_F(WindowTest, ALinkAtTheTargetIsNamedAndReplacedItself) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine makes no symbolic links";
#endif
  open(Source(kThreeCustomers));
  Choose(0);
  const QString pointed = tempPath("jinam.sqlite");
  {
    QFile f(pointed);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old content");
  }
  for (const QString& linkTo : {pointed, tempPath("nikde.sqlite")}) {
    SCOPED_TRACE(linkTo.toStdString());
    dialogs.shown.clear();
    const QString link = tempPath("odkaz.sqlite");
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(linkTo, link));
    dialogs.saveAnswers.push_back(link);
    dialogs.questionAnswers.push_back(true);
    Save();
    ASSERT_GE(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "question");
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Soubor je odkaz na „%1“. Chcete odkaz nahradit novým souborem?\n"
                                                    "Soubor, na který odkazuje, zůstane beze změny.")
                                         .arg(linkTo));
    EXPECT_FALSE(QFileInfo(link).isSymbolicLink());
    EXPECT_EQ(Scalar(link, "SELECT count(*) FROM nastaveni"), "12");
    QFile f(pointed);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old content"));
  }
}

TEST_F(WindowTest, AFolderAtTheTargetPathIsNoExistingFile) {
  open(Source(kThreeCustomers));
  Choose(0);
  const QString target = tempPath("slozka.sqlite");
  ASSERT_TRUE(QDir().mkdir(target));
  dialogs.saveAnswers.push_back(target);
  Save();
  // The target's error reaches the error box.
  ASSERT_EQ(dialogs.shownOf("errorBox").size(), 1u);
  EXPECT_TRUE(dialogs.shownOf("errorBox")[0].text.contains(QStringLiteral("je složka")))
      << dialogs.shownOf("errorBox")[0].text.toStdString();
  EXPECT_TRUE(dialogs.shownOf("question").empty());
  EXPECT_TRUE(QFileInfo(target).isDir());
  EXPECT_FALSE(window->isExporting());
  EXPECT_TRUE(OpenButton()->isEnabled());
  EXPECT_TRUE(CustomerBox()->isEnabled());
  EXPECT_FALSE(SaveButton()->isEnabled());  // until a customer is chosen again
  ChooseNext();
  EXPECT_TRUE(SaveButton()->isEnabled());
}

TEST_F(WindowTest, AnExportErrorIsShownWithTheWindowStateOfTheRun) {
  FixtureSource source = kThreeCustomers;
  source.noMereni = true;
  open(Source(source));
  Choose(0);
  const QString target = tempPath("chyba.sqlite");
  dialogs.saveAnswers.push_back(target);
  Save();

  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, "errorBox");
  EXPECT_TRUE(dialogs.shown[0].text.contains("Mereni")) << dialogs.shown[0].text.toStdString();
  // Save stays disabled; the bar of the failed run is gone and the status says, whole and
  // clear of the bar, that no file was made.
  EXPECT_FALSE(SaveButton()->isEnabled());
  EXPECT_FALSE(ProgressBar()->isVisible());
  EXPECT_EQ(StatusLabel()->text(), QStringLiteral("Export nebyl dokončen. Cílový soubor nebyl vytvořen."));
  EXPECT_GE(StatusLabel()->height(), StatusLabel()->heightForWidth(StatusLabel()->width()));
  // The window's own guard is lifted on every way out.
  EXPECT_FALSE(window->isExporting());
  EXPECT_TRUE(OpenButton()->isEnabled());
  EXPECT_TRUE(CustomerBox()->isEnabled());
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_EQ(QDir(tempPath("")).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".part")), QStringList());
}

// ---------------------------------------------------------------------------
// Closing the window

TEST_F(WindowTest, CloseBeforeOpeningClosesNothing) {
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->isSourceOpen());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(WindowTest, CloseWithACustomerShownClosesDataSetsAndConnection) {
  open(Source(kThreeCustomers));
  Choose(2);
  ASSERT_TRUE(window->isGridQueryOpen());
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isGridQueryOpen());
  EXPECT_FALSE(window->isSourceOpen());
  EXPECT_EQ(GridRows(), 0);
}

TEST_F(WindowTest, CloseDuringAnExportIsHeldUntilTheRunEnds) {
  open(Source(kThreeCustomers));
  Choose(0);
  const QString target = tempPath("beh.sqlite");
  dialogs.saveAnswers.push_back(target);
  dialogs.onInformation = [&](const QString&) {
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isCloseDeferred());
    EXPECT_TRUE(window->isSourceOpen());
  };
  Save();
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(Scalar(target, "SELECT count(*) FROM nastaveni"), "12");
  ASSERT_TRUE(WaitClosed());
  EXPECT_FALSE(window->isSourceOpen());  // closeEvent ran
  EXPECT_FALSE(window->isCloseDeferred());
}

// The end of the session (SIGTERM, SIGHUP) during an export: the run stops, leaves no file, shows
// no box nobody could close, and the window closes.
TEST_F(WindowTest, EndOfSessionDuringAnExportLeavesNoFileAndCloses) {
  stop_signals::install();
  open(Source(kThreeCustomers));
  ChooseNext();
  const QString target = tempPath("odhlaseni.sqlite");
  dialogs.saveAnswers.push_back(target);
  // The session ends while the run is under way: at its first report, on the run's thread.
  window->exportController().setWorkerHook([](const exporter::ExportProgress& progress) {
    if (progress.phase != exporter::ExportPhase::Starting) return;
#ifdef Q_OS_WIN
    // Log-off and shut-down reach the program as this request (Qt's commitDataRequest).
    stop_signals::request(SIGTERM);
#else
    std::raise(SIGTERM);
#endif
  });
  Save();
  const QString status = StatusLabel()->text();
  const bool closed = WaitClosed();
  // Also empties the notifier: the window may close before reading the signal's byte, and the
  // next window of this process must not take it for a new end of the session.
  stop_signals::forget();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(status, QStringLiteral("Export byl přerušen. Cílový soubor nebyl vytvořen."));
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_EQ(QDir(tempPath("")).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".part")), QStringList());
}

TEST_F(WindowTest, CloseDuringAFailingExportFollowsTheErrorBox) {
  FixtureSource source = kThreeCustomers;
  source.noMereni = true;
  open(Source(source));
  Choose(0);
  dialogs.saveAnswers.push_back(tempPath("spatne.sqlite"));
  // Arrives while the run goes on beside the window.
  QTimer::singleShot(0, window.get(), [this] { window->close(); });
  Save();
  ASSERT_EQ(dialogs.shownOf("errorBox").size(), 1u);
  ASSERT_TRUE(WaitClosed());
  EXPECT_FALSE(window->isSourceOpen());
}

// The run goes on beside the window: the window handles its events meanwhile (a timer fires while
// the run is held at its start), and a close that comes then is carried out after the outcome's box.
TEST_F(WindowTest, TheWindowHandlesEventsDuringARunAndClosesAfterItsOutcome) {
  open(Source(kThreeCustomers));
  Choose(0);
  const QString target = tempPath("vedle.sqlite");
  dialogs.saveAnswers.push_back(target);
  std::promise<void> handled;
  std::shared_future<void> windowHandled = handled.get_future().share();
  window->exportController().setWorkerHook([windowHandled](const exporter::ExportProgress& progress) {
    if (progress.phase == exporter::ExportPhase::Starting) windowHandled.wait();
  });
  bool timerFired = false;
  QTimer::singleShot(0, window.get(), [&] {
    timerFired = true;
    EXPECT_TRUE(window->isExporting());
    EXPECT_FALSE(OpenButton()->isEnabled());
    EXPECT_FALSE(CustomerBox()->isEnabled());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isCloseDeferred());
    handled.set_value();
  });
  bool visibleAtBox = false;
  dialogs.onInformation = [&](const QString&) { visibleAtBox = window->isVisible(); };
  Save();

  EXPECT_TRUE(timerFired);
  ASSERT_EQ(dialogs.shownOf("information").size(), 1u);
  EXPECT_TRUE(visibleAtBox);  // the outcome first, then the close
  EXPECT_EQ(Scalar(target, "SELECT count(*) FROM nastaveni"), "12");
  ASSERT_TRUE(WaitClosed());
  EXPECT_FALSE(window->isSourceOpen());
  EXPECT_FALSE(window->isCloseDeferred());
}

// A stop asked of a run going, and the window gone before its outcome arrives: the run ends,
// takes its unfinished file with it, and nothing is shown by a window that is no more.
TEST_F(WindowTest, AStoppedRunOfAWindowGoneLeavesNoFile) {
  open(Source(kThreeCustomers));
  Choose(2);
  const QString target = tempPath("pryc.sqlite");
  dialogs.saveAnswers.push_back(target);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  window->exportController().setWorkerHook([released](const exporter::ExportProgress& progress) {
    if (progress.phase == exporter::ExportPhase::Schema) released.wait();  // the target is open
  });
  QTest::mouseClick(SaveButton(), Qt::LeftButton);
  ASSERT_TRUE(window->isExporting());
  window->exportController().requestStop();
  release.set_value();
  window.reset();
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_EQ(QDir(tempPath("")).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".part")), QStringList());
}

// A file is opened beside the window: meanwhile the window says it is busy and offers nothing
// that would touch a source; a close then is carried out once the file is open.
TEST_F(WindowTest, OpeningAFileShowsTheWindowBusyAndAWaitingCloseFollowsIt) {
  const QString path = Source(kThreeCustomers);
  window->openFile(path);
  EXPECT_EQ(window->state(), ui::WindowState::Opening);
  EXPECT_TRUE(window->isLoading());
  EXPECT_EQ(window->cursor().shape(), Qt::BusyCursor);
  EXPECT_FALSE(OpenButton()->isEnabled());
  EXPECT_FALSE(CustomerBox()->isEnabled());
  EXPECT_FALSE(SaveButton()->isEnabled());
  WaitForReads();
  EXPECT_EQ(window->state(), ui::WindowState::Idle);
  EXPECT_NE(window->cursor().shape(), Qt::BusyCursor);
  EXPECT_TRUE(OpenButton()->isEnabled());
  EXPECT_EQ(Items().size(), 3);

  window->openFile(path);
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isCloseDeferred());
  ASSERT_TRUE(WaitClosed());
  EXPECT_FALSE(window->isSourceOpen());
  EXPECT_TRUE(dialogs.shown.empty());
}

// A customer's rows reach the grid in pages, the first at once with the count of them all; a
// newer choice wins over a read still going, whose pages never reach the grid.
TEST_F(WindowTest, TheGridFillsInPagesAndTheNewestChoiceWins) {
  constexpr int kRows = 2 * ui::GridReader::kPageRows + 17;
  open(Source({{{1, "Velký", kRows}, {2, "Malý", 3}}}));
  auto* reader = window->findChild<ui::GridReader*>();
  ASSERT_NE(reader, nullptr);
  std::vector<int> pageRows;
  QString countAtFirstPage;
  QObject::connect(reader, &ui::GridReader::pageRead, window.get(),
                   [&](const std::shared_ptr<const ui::GridPage>& page) {
                     pageRows.push_back(page->rowCount());
                     // Connected after the window's own handler: the window has taken the page.
                     if (page->first) countAtFirstPage = CountLabel()->text();
                   });
  ChooseNext();
  EXPECT_EQ(pageRows, (std::vector<int>{ui::GridReader::kPageRows, ui::GridReader::kPageRows, 17}));
  EXPECT_EQ(countAtFirstPage, QStringLiteral("Počet záznamů: %1").arg(kRows));
  EXPECT_EQ(GridRows(), kRows);
  EXPECT_EQ(Count(), QStringLiteral("Počet záznamů: %1").arg(kRows));

  // The big customer again, then at once the small one: only the small one's rows arrive after.
  CustomerBox()->setCurrentIndex(1);
  QTest::keyClick(CustomerBox(), Qt::Key_Up);
  QTest::keyClick(CustomerBox(), Qt::Key_Down);
  pageRows.clear();
  WaitForReads();
  EXPECT_EQ(pageRows, std::vector<int>{3});
  EXPECT_EQ(CustomerBox()->currentIndex(), 1);
  EXPECT_EQ(GridRows(), 3);
  EXPECT_EQ(Count(), QStringLiteral("Počet záznamů: 3"));
}

// ---------------------------------------------------------------------------
// The keyboard, the screen, the start folders, files from outside the dialog

// HOME (and with it Documents) pointed at a folder of the test's own for the test's duration.
// Windows finds Documents without HOME: there only the settings move, to a key of their own.
class HomeOverride {
 public:
  explicit HomeOverride(const QString& home)
      : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")), m_key(qgetenv("DRAVELO_SETTINGS_KEY")) {
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());  // no user-dirs.dirs: Documents is ~/Documents
#ifdef Q_OS_WIN
    m_documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    qputenv("DRAVELO_SETTINGS_KEY", m_key + "\\home");
#else
    m_documents = home + "/Documents";
#endif
  }
  ~HomeOverride() {
#ifdef Q_OS_WIN
    StoredSettings()->clear();
    qputenv("DRAVELO_SETTINGS_KEY", m_key);
#endif
    qputenv("HOME", m_home);
    if (m_config.isEmpty())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", m_config);
  }
  // The Documents folder of that home.
  QString documents() const { return m_documents; }

 private:
  QByteArray m_home, m_config, m_key;
  QString m_documents;
};

QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

TEST_F(WindowTest, TabAndCtrlTabLeaveTheGrid) {
  open(Source(kThreeCustomers));
  Choose(2);  // 25 appliances
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QWidget* next;  // the chain wraps from the grid to the first control and back
  };
  for (const Case& c :
       {Case{Qt::Key_Tab, Qt::NoModifier, OpenButton()}, Case{Qt::Key_Backtab, Qt::ShiftModifier, SaveButton()},
        Case{Qt::Key_Tab, Qt::ControlModifier, OpenButton()},
        Case{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, SaveButton()}}) {
    SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
    Grid()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Grid());
    const QModelIndex cell = Grid()->currentIndex();
    QTest::keyClick(Grid(), c.key, c.modifiers);
    EXPECT_EQ(QApplication::focusWidget(), c.next);
    EXPECT_EQ(Grid()->currentIndex(), cell);  // no cell was moved to
  }
}

TEST_F(WindowTest, AcceleratorsShortcutsAndEnterPressTheButtons) {
  open(Source(kThreeCustomers));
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
      {"Enter on Otevřít",
       [&] {
         OpenButton()->setFocus();
         QTest::keyClick(OpenButton(), Qt::Key_Return);
       },
       true},
      {"Alt+U", [&] { QTest::keyClick(window.get(), Qt::Key_U, Qt::AltModifier); }, false},
      {"Ctrl+S", [&] { QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier); }, false},
      {"Enter on Uložit",
       [&] {
         SaveButton()->setFocus();
         QTest::keyClick(SaveButton(), Qt::Key_Enter);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t opens = dialogs.openRequests.size(), saves = dialogs.saveRequests.size();
    (c.opens ? dialogs.openAnswers : dialogs.saveAnswers).push_back(std::nullopt);  // cancelled
    c.press();
    // A mnemonic presses its button the way a click looks: a moment later.
    for (int i = 0; i < 100 && dialogs.openRequests.size() == opens && dialogs.saveRequests.size() == saves; ++i)
      QTest::qWait(10);
    EXPECT_EQ(dialogs.openRequests.size(), opens + (c.opens ? 1 : 0));
    EXPECT_EQ(dialogs.saveRequests.size(), saves + (c.opens ? 0 : 1));
  }
}

TEST_F(WindowTest, ProgressBarHoldsStillAtMaximumZero) {
  open(Source(kThreeCustomers));
  Choose(1);  // 7=, no appliances: both phases have a maximum of 0
  dialogs.saveAnswers.push_back(tempPath("prazdny.sqlite"));
  bool seen = false;
  dialogs.onInformation = [&](const QString&) {
    seen = true;
    // A range of 0..0 would be Qt's moving busy indicator.
    EXPECT_LT(ProgressBar()->minimum(), ProgressBar()->maximum());
    EXPECT_EQ(ProgressBar()->value(), ProgressBar()->minimum());
  };
  Save();
  EXPECT_TRUE(seen);
  EXPECT_EQ(StatusLabel()->toolTip(), "Uloženo: " + AsShown(tempPath("prazdny.sqlite")) + " – 0 spotřebičů, 0 měření");
}

TEST_F(WindowTest, SaveDialogStartsInTheLastFolderElseBesideTheSourceElseInDocuments) {
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
  const HomeOverride homeOverride(home.path());
  NewWindow();  // a run in that home
  const QString documents = homeOverride.documents();
  ASSERT_TRUE(QFileInfo(documents).isDir()) << documents.toStdString();
  ASSERT_TRUE(QDir(dir.path()).mkpath("zdroj") && QDir(dir.path()).mkpath("jinam"));
  const QString source = Source(kThreeCustomers, "zdroj/zdroj.mdb");

  const auto startFolder = [&] {
    dialogs.saveAnswers.push_back(std::nullopt);
    Save();
    return dialogs.saveRequests.back().folder;
  };
  open(source);
  Choose(0);
  EXPECT_EQ(Canonical(startFolder()), Canonical(tempPath("zdroj")));  // beside the source

  dialogs.saveAnswers.push_back(tempPath("jinam/ElektroNovaksro.sqlite"));
  Save();
  EXPECT_EQ(Canonical(startFolder()), Canonical(tempPath("jinam")));  // where the last file went

  // A new window (a new run of the program) remembers it.
  NewWindow();
  open(source);
  Choose(0);
  EXPECT_EQ(Canonical(startFolder()), Canonical(tempPath("jinam")));

  // Once that folder is gone, the rules above; with the source's folder as the program folder.
  ASSERT_TRUE(QDir(tempPath("jinam")).removeRecursively());
  NewWindow();
  window->setProgramFolder(tempPath("zdroj") + "/");
  open(source);
  Choose(0);
  EXPECT_EQ(Canonical(startFolder()), Canonical(documents));  // never the program folder

#ifndef Q_OS_WIN           // a folder's read-only attribute on Windows keeps no file out
  if (::geteuid() != 0) {  // root may write anywhere
    NewWindow();
    open(source);
    Choose(0);
    QFile::setPermissions(tempPath("zdroj"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(Canonical(startFolder()), Canonical(documents));  // a folder that takes no file
    QFile::setPermissions(tempPath("zdroj"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
#endif
}

// The sample beside the program is opened by paths spelled every way the system takes; a file
// saved from it still never goes into the program's folder.
TEST_F(WindowTest, SaveDialogNeverStartsInTheProgramFolderHoweverItIsSpelled) {
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
  const HomeOverride homeOverride(home.path());
  NewWindow();  // a run in that home
  ASSERT_TRUE(QDir(dir.path()).mkpath("Program Files/Dravelo"));
  const QString program = tempPath("Program Files/Dravelo");
  window->setProgramFolder(program + "/");
  const QString sample = Source(kThreeCustomers, "Program Files/Dravelo/ukazka.mdb");
  struct Case {
    const char* what;
    QString path;
  };
  std::vector<Case> cases{{"as the program names it", sample},
                          {"through a parent", program + "/../Dravelo/ukazka.mdb"},
                          {"with a doubled slash", program + "//ukazka.mdb"}};
#ifdef Q_OS_WIN
  cases.push_back({"with backslashes", QDir::toNativeSeparators(sample)});
  cases.push_back({"in capitals", sample.toUpper()});
  cases.push_back({"in small letters", sample.toLower()});
  std::wstring shortName(MAX_PATH, L'\0');
  shortName.resize(GetShortPathNameW(sample.toStdWString().c_str(), shortName.data(), MAX_PATH));
  ASSERT_FALSE(shortName.empty());
  cases.push_back({"by its short name", QString::fromStdWString(shortName)});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenFile(c.path);
    ASSERT_EQ(Items().size(), 3) << c.path.toStdString();
    Choose(0);
    dialogs.saveAnswers.push_back(std::nullopt);
    Save();
    EXPECT_EQ(Canonical(dialogs.saveRequests.back().folder), Canonical(homeOverride.documents()))
        << dialogs.saveRequests.back().folder.toStdString();
  }
}

TEST_F(WindowTest, OpenDialogStartsInTheLastFolderElseBesideADatabaseElseInDocuments) {
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
  const HomeOverride homeOverride(home.path());
  NewWindow();  // a run in that home
  ASSERT_TRUE(QDir(dir.path()).mkpath("program"));
  window->setProgramFolder(tempPath("program") + "/");
  const auto startFolder = [&] {
    dialogs.openAnswers.push_back(std::nullopt);
    QTest::mouseClick(OpenButton(), Qt::LeftButton);
    return dialogs.openRequests.back().folder;
  };
  EXPECT_EQ(Canonical(startFolder()), Canonical(homeOverride.documents()));  // installed
  Source(kThreeCustomers, "program/ukazka.mdb");
  EXPECT_EQ(startFolder(), window->programFolder());  // the build tree

  // The folder a file was last chosen in, also in the next run, while it exists.
  ASSERT_TRUE(QDir(dir.path()).mkpath("jinde"));
  open(Source(kThreeCustomers, "jinde/zdroj.mdb"));
  NewWindow();
  window->setProgramFolder(tempPath("program") + "/");
  EXPECT_EQ(Canonical(startFolder()), Canonical(tempPath("jinde")));
  ASSERT_TRUE(QDir(tempPath("jinde")).removeRecursively());
  EXPECT_EQ(startFolder(), window->programFolder());

  // Installed on Windows, the sample lies beside the program with the installer's uninstaller:
  // the program's folder is no place for the user's files.
  QFile uninstaller(tempPath("program/uninstall.exe"));
  ASSERT_TRUE(uninstaller.open(QIODevice::WriteOnly));
  uninstaller.close();
  EXPECT_EQ(Canonical(startFolder()), Canonical(homeOverride.documents()));
}

// Access working on the database (its lock file held) is said in the status line; the database
// opens all the same.
TEST_F(WindowTest, ADatabaseAccessHoldsOpenIsNamedInTheStatusLine) {
  const QString path = Source(kThreeCustomers, "evidence.mdb");
  const QString lock = tempPath("evidence.ldb");
  {
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  int error = 0;
  const FileHandle holder = openExisting(lock.toStdString(), error);
  ASSERT_TRUE(holder != kNoFile && takeRunMark(holder));
  open(path);
  EXPECT_EQ(Items().size(), 3);
  // Wrapped in the status line's room, the path broken after its separators (zero-width spaces).
  EXPECT_EQ(QString(StatusLabel()->text()).remove(QChar(0x200B)),
            "Databázi má otevřenou i jiný program (zámek „" + AsShown(lock) + "“).");
  EXPECT_EQ(StatusLabel()->toolTip(), "Databázi má otevřenou i jiný program (zámek „" + AsShown(lock) + "“).");
  closeFile(holder);
  open(path);
  EXPECT_EQ(StatusLabel()->text(), "");
}

TEST_F(WindowTest, AFileNamedOutsideTheDialogOpensAsFromTheDialog) {
  const QString path = Source(kThreeCustomers);
  OpenFile(path);
  EXPECT_EQ(Items(), (QStringList{"12=Elektro Novák s.r.o.", "7=", "5=A=B"}));
  EXPECT_EQ(PathLabel()->text(), "Soubor: " + AsShown(path));
  EXPECT_TRUE(dialogs.openRequests.empty());

  // A name that is no file gets the open dialog's own words, and the program goes on.
  const QString missing = tempPath("chybi.mdb");
  OpenFile(missing);
  ASSERT_EQ(dialogs.shownOf("warning").size(), 1u);
  const QString text = dialogs.shownOf("warning")[0].text;
  EXPECT_TRUE(text.startsWith(AsShown(missing) + "\n")) << text.toStdString();
  EXPECT_FALSE(text.contains("File not found")) << text.toStdString();  // Qt's Czech texts are loaded
  EXPECT_FALSE(window->isQuitRequested());
  EXPECT_EQ(Items().size(), 3);
}

TEST_F(WindowTest, ADroppedFileIsOpened) {
  const QString path = Source(kThreeCustomers, "pretazeny.mdb");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  for (int i = 0; i < 100 && Items().isEmpty(); ++i) QTest::qWait(10);
  EXPECT_EQ(Items().size(), 3);
  EXPECT_EQ(PathLabel()->text(), "Soubor: " + AsShown(path));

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
  for (const Case& c :
       {Case{"1366x768 at 150 %, a panel at the bottom", {0, 0, 911, 480}}, Case{"800x600", {0, 0, 800, 600}},
        Case{"640x480 beside a left panel", {48, 0, 592, 480}}, Case{"a large screen", {0, 0, 1920, 1040}}}) {
    SCOPED_TRACE(c.what);
    window->placeOnScreen(c.available);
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
    for (QWidget* control : {static_cast<QWidget*>(OpenButton()), static_cast<QWidget*>(CustomerBox()),
                             static_cast<QWidget*>(SaveButton())}) {
      EXPECT_LE(control->geometry().right(), client.width()) << control->objectName().toStdString();
    }
    EXPECT_GT(Grid()->height(), 100);  // the grid shrinks, and keeps room for rows
    EXPECT_EQ(Grid()->geometry().bottom(), client.height() - 1);
  }
}

TEST_F(WindowTest, TheCustomerListDropsDownEightRows) {
  FixtureSource source;
  for (int i = 1; i <= 30; ++i) source.customers.push_back({i, "Firma " + std::to_string(i), 0});
  open(Source(source));
  ASSERT_EQ(CustomerBox()->count(), 30);
  QTest::keyClick(CustomerBox(), Qt::Key_F4);
  QTest::qWait(50);
  QAbstractItemView* view = CustomerBox()->view();
  ASSERT_TRUE(view->isVisible());
  const int rows = view->viewport()->height() / view->sizeHintForRow(0);
  EXPECT_EQ(view->sizeHintForRow(0), 16);
  EXPECT_EQ(rows, 8);
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(view->isVisible());
}

// The list drops down as wide as its longest line, whatever the box's own width; so does the
// list offered while typing.
TEST_F(CustomerSearchTest, TheDropDownListsShowTheLongestLineWhole) {
  const std::string longName = "Elektroinstalace a revize spotřebičů Dlouhý Název Společnosti s.r.o.";
  struct Case {
    const char* what;
    int customers;  // more than eight: a scroll bar takes room too
  };
  for (const Case& c : {Case{"a few customers", 3}, Case{"more than eight rows", 30}}) {
    SCOPED_TRACE(c.what);
    FixtureSource source;
    for (int i = 1; i <= c.customers; ++i)
      source.customers.push_back({i, i == 2 ? longName : "Firma " + std::to_string(i), 0});
    open(Source(source, QStringLiteral("zdroj%1.mdb").arg(c.customers)));
    const QString longest = Items().at(1);
    ASSERT_EQ(longest, QStringLiteral("2=") + QString::fromStdString(longName));
    // The text of an item view's row has this margin on each side (Qt's common style).
    const auto needed = [&longest](const QAbstractItemView* list) {
      return list->fontMetrics().horizontalAdvance(longest) +
             2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    };

    QTest::keyClick(CustomerBox(), Qt::Key_F4);
    QAbstractItemView* list = CustomerBox()->view();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(CustomerBox()->geometry(), QRect(144, 26, 201, 22));  // the box keeps its place
    EXPECT_GT(list->window()->width(), CustomerBox()->width());
    EXPECT_GE(list->viewport()->width(), needed(list));
    EXPECT_EQ(list->verticalScrollBar()->isVisible(), c.customers > 8);
    QTest::keyClick(list, Qt::Key_Escape);
    ASSERT_FALSE(list->isVisible());

    Type("dlouh");
    ASSERT_EQ(Offered(), QStringList{longest});
    EXPECT_GE(Popup()->viewport()->width(), needed(Popup()));
    Key(Qt::Key_Escape);
  }
}

// Boxes, dialogs, menus and drop-down lists are windows of their own: they take the window's
// font from the application, as every control does.
TEST_F(CustomerSearchTest, EveryControlAndPopupTakesTheWindowsFont) {
  open(Source(kSearchCustomers));
  QTest::keyClick(CustomerBox(), Qt::Key_F4);
  ASSERT_TRUE(CustomerBox()->view()->isVisible());
  QTest::keyClick(CustomerBox()->view(), Qt::Key_Escape);
  Type("novak");
  ASSERT_TRUE(Popup()->isVisible());
  const QFont font = window->font();
  EXPECT_EQ(font, QApplication::font());
  expectWindowFont(font);
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets << CustomerBox()->view()->window() << Popup() << RecentButton()->menu();
  for (QWidget* widget : widgets) {
    SCOPED_TRACE(widget->metaObject()->className() + (" " + widget->objectName().toStdString()));
    EXPECT_EQ(QFontInfo(widget->font()).family(), QFontInfo(font).family());
    EXPECT_EQ(widget->font().pointSize(), 8);
  }
  Key(Qt::Key_Escape);
}

// ---------------------------------------------------------------------------
// The window's texts at the screen's scale. A second run of these tests shows the window at
// 150 % (QT_SCALE_FACTOR=1.5, tests/ui/CMakeLists.txt).

// The scale of this run.
double RunScale() {
  bool ok = false;
  const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
  return ok ? scale : 1.0;
}

// The room the style keeps between a button's text and its edges (Qt's common style's measure
// of a button, without a style's minimum width).
int ButtonMargins(const QPushButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  const QStyle* style = button->style();
  int margins = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
                2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
  if (button->autoDefault()) margins += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, button);
  return margins;
}

// Every button and label shown on the toolbar holds its text whole, inside the toolbar.
void ExpectTextsFit(QWidget* toolbar) {
  for (QPushButton* button : toolbar->findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    SCOPED_TRACE(button->objectName().toStdString());
    const QString text = QString(button->text()).remove(QLatin1Char('&'));
    EXPECT_LE(button->fontMetrics().horizontalAdvance(text) + ButtonMargins(button), button->width())
        << text.toStdString();
    EXPECT_LE(button->fontMetrics().height(), button->height());
    EXPECT_LE(button->geometry().right(), toolbar->width() - 1);
  }
  for (QLabel* label : toolbar->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    SCOPED_TRACE(label->objectName().toStdString() + ": " + label->text().toStdString());
    const QFontMetrics metrics = label->fontMetrics();
    if (label->wordWrap()) {
      // No line wider than the label, none below its bottom.
      const QRect lines = metrics.boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
      EXPECT_LE(lines.width(), label->width());
      EXPECT_LE(label->heightForWidth(label->width()), label->height());
    } else {
      EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
      EXPECT_LE(metrics.height(), label->height());
    }
    EXPECT_LE(label->geometry().right(), toolbar->width() - 1);
  }
}

using WindowTextsTest = WindowTest;

TEST_F(WindowTextsTest, EveryTextFitsItsPlaceAtTheScreensScale) {
  // The whole window is scaled: its places are those of the design at 96 dpi.
  EXPECT_DOUBLE_EQ(window->devicePixelRatioF(), RunScale());
  EXPECT_EQ(window->size(), QSize(804, 578));
  EXPECT_EQ(window->grab().size(), QSize(804, 578) * RunScale());
  struct Place {
    const char* name;
    QPoint topLeft;
  };
  for (const Place& p :
       {Place{"openButton", {16, 24}}, Place{"pathLabel", {16, 55}}, Place{"countLabel", {16, 74}},
        Place{"customerLabel", {144, 11}}, Place{"customerBox", {144, 26}}, Place{"saveButton", {416, 24}},
        Place{"statusLabel", {600, 11}}, Place{"progressBar", {600, 26}}, Place{"openFolderButton", {600, 68}}}) {
    EXPECT_EQ(window->findChild<QWidget*>(QString::fromLatin1(p.name))->pos(), p.topLeft) << p.name;
  }
  EXPECT_EQ(CustomerBox()->size(), QSize(201, 22));
  EXPECT_EQ(CountLabel()->size(), QSize(177, 13));
  EXPECT_EQ(ProgressBar()->size(), QSize(150, 17));
  {
    SCOPED_TRACE("at start");
    ExpectTextsFit(Toolbar());
  }

  const FixtureSource source{{{12, "Elektro Novák s.r.o.", 5, 1}, {3, "Velký odběratel", 1003, 3}}};
  open(Source(source));
  Choose(1);
  {
    SCOPED_TRACE("a customer chosen");
    ExpectTextsFit(Toolbar());
  }
  struct Case {
    const char* what;
    QString target;
  };
  const QString deep = QString(120, QLatin1Char('d'));
  ASSERT_TRUE(QDir(dir.path()).mkpath(deep));
  for (const Case& c : {Case{"saved", tempPath("ElektroNovaksro.sqlite")},
                        Case{"saved deep down", tempPath(deep + "/ElektroNovaksro.sqlite")},
                        Case{"failed", tempPath("chybi/ElektroNovaksro.sqlite")}}) {
    SCOPED_TRACE(c.what);
    Choose(c.target.contains("chybi") ? 1 : 0);
    dialogs.saveAnswers.push_back(c.target);
    bool seenDuringRun = false;
    dialogs.onInformation = [&](const QString&) {
      seenDuringRun = true;
      SCOPED_TRACE("during the run");
      EXPECT_TRUE(ProgressBar()->isVisible());
      ExpectTextsFit(Toolbar());
    };
    Save();
    EXPECT_EQ(seenDuringRun, !c.target.contains("chybi"));
    dialogs.onInformation = nullptr;
    dialogs.shown.clear();
    ExpectTextsFit(Toolbar());
  }
}

// The status line is laid out again when the window is resized: more room, fewer lines.
TEST_F(WindowTextsTest, TheStatusLineTakesTheRoomTheWindowGives) {
  open(Source(kThreeCustomers));
  Choose(0);
  const QString target = tempPath("ElektroNovaksro.sqlite");
  dialogs.saveAnswers.push_back(target);
  Save();
  const QString whole = "Uloženo: " + AsShown(target) + " – 3 spotřebiče, 3 měření";
  ASSERT_EQ(StatusLabel()->toolTip(), whole);
  const int line = StatusLabel()->fontMetrics().height();
  struct Case {
    int windowWidth;
    bool oneLine;
  };
  for (const Case& c : {Case{804, false}, Case{1600, true}, Case{804, false}}) {
    SCOPED_TRACE(c.windowWidth);
    window->resize(c.windowWidth, window->height());
    QTest::qWait(20);
    ASSERT_EQ(window->width(), c.windowWidth);
    EXPECT_EQ(QString(StatusLabel()->text()).remove(QChar(0x200B)), whole);
    if (c.oneLine) {
      EXPECT_EQ(StatusLabel()->height(), StatusLabel()->heightForWidth(StatusLabel()->width()));
      EXPECT_LT(StatusLabel()->height(), 2 * line);
    } else {
      EXPECT_GE(StatusLabel()->height(), 2 * line);
    }
    ExpectTextsFit(Toolbar());
    EXPECT_LE(StatusLabel()->geometry().bottom(), FolderButton()->geometry().top());
  }
}

// A path too long for its place is shortened in its middle, whole in the tooltip: the source's
// path before the status column, a lock file's in the status line.
TEST_F(WindowTextsTest, LongPathsAreShortenedInTheirMiddle) {
  const QString deep = QString(150, QLatin1Char('d'));
  ASSERT_TRUE(QDir(dir.path()).mkpath(deep));
  const QString path = Source(kThreeCustomers, deep + "/evidence.mdb");
  const QString lock = tempPath(deep + "/evidence.ldb");
  {
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  int error = 0;
  const FileHandle holder = openExisting(lock.toStdString(), error);
  ASSERT_TRUE(holder != kNoFile && takeRunMark(holder));
  open(path);
  EXPECT_EQ(PathLabel()->toolTip(), "Soubor: " + AsShown(path));
  EXPECT_TRUE(PathLabel()->text().startsWith("Soubor: ")) << PathLabel()->text().toStdString();
  EXPECT_TRUE(PathLabel()->text().endsWith("evidence.mdb")) << PathLabel()->text().toStdString();
  EXPECT_TRUE(PathLabel()->text().contains(QChar(0x2026)));
  EXPECT_LT(PathLabel()->geometry().right(), StatusLabel()->x());
  EXPECT_EQ(StatusLabel()->toolTip(), "Databázi má otevřenou i jiný program (zámek „" + AsShown(lock) + "“).");
  EXPECT_TRUE(StatusLabel()->text().contains(QChar(0x2026))) << StatusLabel()->text().toStdString();
  ExpectTextsFit(Toolbar());
  closeFile(holder);
}

// ---------------------------------------------------------------------------
// What the window remembers for the user

TEST_F(WindowTest, RecentDatabasesAreRememberedAcrossRunsAndOpenedFromTheMenuOrCtrlDigit) {
  QStringList paths;
  for (int i = 0; i < 6; ++i) paths << Source(kThreeCustomers, QStringLiteral("db%1.mdb").arg(i));
  open(paths[0]);
  open(paths[1]);
  EXPECT_EQ(Recent(), AsShown(QStringList{paths[1], paths[0]}));
  EXPECT_TRUE(RecentButton()->isEnabled());
  // Opened again, a file moves to the front; five are kept.
  for (const QString& path : paths) OpenFile(path);
  OpenFile(paths[2]);
  const QStringList expected{paths[2], paths[5], paths[4], paths[3], paths[1]};
  EXPECT_EQ(Recent(), AsShown(expected));
  const QList<QAction*> actions = RecentButton()->menu()->actions();
  EXPECT_EQ(actions[0]->text(), "&1 " + AsShown(paths[2]) + "\tCtrl+1");
  EXPECT_EQ(actions[4]->text(), "&5 " + AsShown(paths[1]) + "\tCtrl+5");

  // In the user's settings file (on Windows the user's registry key), which holds nothing else.
#ifdef Q_OS_WIN
  ASSERT_TRUE(StoredSettings()->contains("recent/databases"));
#else
  ASSERT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + "/dravelo/dravelo.conf"));
#endif
  window->close();
  {
    const std::unique_ptr<QSettings> stored = StoredSettings();
    EXPECT_EQ(stored->value("recent/databases").toStringList(), expected);
    QStringList keys = stored->allKeys();
    keys.sort();  // the registry lists them in its own order
    EXPECT_EQ(keys, (QStringList{"dialogs/openFolder", "recent/databases", "window/geometry"}));
  }

  // The next run offers the same list; Ctrl+1 and the menu open as the open dialog would.
  NewWindow();
  EXPECT_EQ(Recent(), AsShown(expected));
  Activate();
  const std::size_t opens = dialogs.openRequests.size();
  QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(PathLabel()->text(), "Soubor: " + AsShown(paths[2]));
  EXPECT_EQ(Items().size(), 3);
  EXPECT_EQ(CustomerBox()->currentIndex(), -1);
  RecentButton()->menu()->actions()[3]->trigger();
  EXPECT_EQ(PathLabel()->text(), "Soubor: " + AsShown(paths[3]));
  EXPECT_EQ(Recent().first(), AsShown(paths[3]));
  EXPECT_EQ(dialogs.openRequests.size(), opens);
  EXPECT_TRUE(dialogs.shown.empty());
}

// Where the window keeps what it remembers when nothing points it elsewhere: the user's config
// folder, on Windows the user's key in the registry.
TEST(UserSettingsPlace, IsTheUsersOwn) {
#ifdef Q_OS_WIN
  const QByteArray key = qgetenv("DRAVELO_SETTINGS_KEY");
  qunsetenv("DRAVELO_SETTINGS_KEY");
  const QString unset = ui::UserSettings::filePath();
  qputenv("DRAVELO_SETTINGS_KEY", key);
  EXPECT_EQ(unset, "HKEY_CURRENT_USER\\Software\\Dravelo");
  EXPECT_EQ(ui::UserSettings::filePath(), QString::fromUtf8(key));
#else
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  qunsetenv("XDG_CONFIG_HOME");
  const QString unset = ui::UserSettings::filePath();
  qputenv("XDG_CONFIG_HOME", config);
  EXPECT_EQ(unset, QDir::homePath() + "/.config/dravelo/dravelo.conf");
  EXPECT_EQ(ui::UserSettings::filePath(), QString::fromUtf8(config) + "/dravelo/dravelo.conf");
#endif
}

TEST_F(WindowTest, ARecentDatabaseThatIsGoneLeavesTheListWithAMessage) {
  const QString kept = Source(kThreeCustomers, "zustava.mdb");
  const QString gone = Source(kThreeCustomers, "zmizi.mdb");
  open(gone);
  open(kept);
  ASSERT_TRUE(QFile::remove(gone));
  Activate();
  QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, "warning");
  EXPECT_EQ(dialogs.shown[0].text,
            "Databáze „" + AsShown(gone) + "“ nebyla nalezena.\nByla odebrána ze seznamu naposledy otevřených.");
  EXPECT_EQ(Recent(), AsShown(QStringList{kept}));
  EXPECT_EQ(PathLabel()->text(), "Soubor: " + AsShown(kept));  // the open database stays
  EXPECT_EQ(Items().size(), 3);
  EXPECT_FALSE(window->isQuitRequested());

  // A file that is there but cannot be opened gets the usual message of a failed connection,
  // and stays in the list.
#ifdef Q_OS_WIN
  {
    // The open database keeps its name on Windows until it is closed: damaged where it lies.
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(QByteArray(4096, 'x')), 4096);
  }
#else
  const QString damaged = tempPath("poskozena.tmp");
  {
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
  }
  ASSERT_TRUE(QFile::remove(kept) && QFile::rename(damaged, kept));
#endif
  dialogs.shown.clear();
  // Inside the running loop, which the failed connection ends.
  QTimer::singleShot(0, window.get(), [this] { RecentButton()->menu()->actions()[0]->trigger(); });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(dialogs.shown[0].text.startsWith("Selhalo připojení k databázi. Aplikace bude ukončena."))
      << dialogs.shown[0].text.toStdString();
  EXPECT_TRUE(window->isQuitRequested());
  EXPECT_EQ(Recent(), AsShown(QStringList{kept}));
}

TEST_F(WindowTest, TheWindowPlaceIsRememberedAndKeptOnScreen) {
  const QRect primary(0, 0, 1920, 1040), second(1920, 0, 1280, 1024);
  // Written when the window closes, read by the next run.
  window->placeAsRemembered({primary});
  window->setGeometry(QRect(120, 140, 900, 650));
  QTest::qWait(20);
  window->close();
  NewWindow();
  window->placeAsRemembered({primary, second});
  EXPECT_EQ(window->geometry(), QRect(120, 140, 900, 650));
  // The frame, title bar included, goes on the screen too.
  const QRect outer = window->frameGeometry(), inner = window->geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());

  struct Case {
    const char* what;
    QRect saved;
    QList<QRect> screens;
    QRect expected;  // empty: centred on the primary screen, at the saved size
  };
  const Case cases[] = {
      {"on the second screen", {2100, 60, 1000, 700}, {primary, second}, {2100, 60, 1000, 700}},
      {"the second screen is gone", {2100, 60, 1000, 700}, {primary}, {}},
      {"off every screen", {-5000, 4000, 1000, 700}, {primary, second}, {}},
      {"partly beyond the right edge", {1500, 100, 900, 650}, {primary}, {1920 - frame.right() - 900, 100, 900, 650}},
      {"above the top edge", {100, -200, 900, 650}, {primary}, {100, frame.top(), 900, 650}},
      {"smaller than the minimum", {100, 100, 300, 200}, {primary}, {100, 100, 804, 578}},
      {"larger than the screen", {0, 0, 3000, 2000}, {primary}, primary.marginsRemoved(frame)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::UserSettings().setWindowGeometry(c.saved);
    window->placeAsRemembered(c.screens);
    const QRect placed = window->geometry();
    if (c.expected.isValid()) {
      EXPECT_EQ(placed, c.expected);
    } else {
      EXPECT_EQ(placed.size(), c.saved.size());
      EXPECT_LE(std::abs(placed.center().x() - primary.center().x()), 16);
      EXPECT_LE(std::abs(placed.center().y() - primary.center().y()), 16);
    }
    EXPECT_TRUE(primary.contains(window->frameGeometry()) || second.contains(window->frameGeometry()));
    EXPECT_EQ(window->minimumSize(), QSize(804, 578));
  }
}

TEST_F(WindowTest, F1ShowsAboutTheProgram) {
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_F1);
  ASSERT_EQ(dialogs.shownOf("about").size(), 1u);
  const QString text = dialogs.shownOf("about")[0].text;
  for (const char* part : {"Dravelo", "2026-06-22", "Licence", "Qt 6.", "SQLite 3."})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << " in " << text.toStdString();
}

// Opening disables the controls, which moves the keyboard focus on; once the file is open the
// focus is back where the user had it, or on the first control when the window was busy from
// its start (a file named on the command line).
TEST_F(WindowTest, TheFocusIsBackWhereItWasOnceAFileIsOpen) {
  const QString path = Source(kThreeCustomers);
  open(Source(kThreeCustomers, QStringLiteral("prvni.mdb")));
  WaitForReads();
  QApplication::setActiveWindow(window.get());
  CustomerBox()->setFocus();
  window->openFile(path);
  EXPECT_FALSE(CustomerBox()->hasFocus());
  WaitForReads();
  EXPECT_TRUE(CustomerBox()->hasFocus());

  NewWindow();
  QApplication::setActiveWindow(window.get());
  window->openFile(path);
  WaitForReads();
  EXPECT_TRUE(OpenButton()->hasFocus());
}

// ---------------------------------------------------------------------------
// The window in the user's language (on Windows the system's display language decides)

#ifndef Q_OS_WIN
// Sets the language variables for its life (nullptr: unset), the application speaking the
// language they choose, and puts both back.
class LanguageEnvironment {
 public:
  LanguageEnvironment(const char* language, const char* lang) {
    for (int i = 0; i < 4; ++i) m_saved[i] = qgetenv(kNames[i]);
    for (int i = 0; i < 4; ++i) m_was[i] = qEnvironmentVariableIsSet(kNames[i]);
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    put("LANGUAGE", language);
    put("LANG", lang);
    App()->useLanguage(userLanguage());
  }
  ~LanguageEnvironment() {
    for (int i = 0; i < 4; ++i) {
      if (m_was[i])
        qputenv(kNames[i], m_saved[i]);
      else
        qunsetenv(kNames[i]);
    }
    App()->useLanguage(userLanguage());
  }

 private:
  static void put(const char* name, const char* value) {
    if (value)
      qputenv(name, value);
    else
      qunsetenv(name);
  }
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  QByteArray m_saved[4];
  bool m_was[4] = {};
};

class EnglishWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    english = std::make_unique<LanguageEnvironment>("en", "cs_CZ.UTF-8");
    WindowTest::SetUp();
  }
  void TearDown() override {
    WindowTest::TearDown();
    english.reset();
  }
  std::unique_ptr<LanguageEnvironment> english;
};

TEST_F(EnglishWindowTest, LabelsCountsAndTheSavedStatusAreEnglish) {
  EXPECT_EQ(App()->language(), Language::English);
  EXPECT_EQ(OpenButton()->text(), QStringLiteral("&Open"));
  EXPECT_EQ(SaveButton()->text(), QStringLiteral("&Save the customer to SQLite…"));
  EXPECT_EQ(find<QLabel>("customerLabel")->text(), QStringLiteral("Choose a customer"));
  EXPECT_EQ(CountLabel()->text(), QStringLiteral("Records: 0"));
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Dravelo MS Access to SQLite [version ")))
      << window->windowTitle().toStdString();
  EXPECT_TRUE(PathLabel()->text().startsWith(QStringLiteral("File: ")));
  // The longer English words fit as the Czech ones do.
  ExpectLayoutHolds(window.get());

  // A plural form in English: one retired appliance of three, two exported.
  FixtureSource source;
  source.customers.push_back({2, "Dva", 3, 1});
  open(Source(source));
  Choose(0);
  const QString target = tempPath(QStringLiteral("customer.sqlite"));
  dialogs.saveAnswers.push_back(target);
  Save();
  ASSERT_EQ(dialogs.shownOf("information").size(), 1u);
  EXPECT_EQ(dialogs.shownOf("information")[0].text, QStringLiteral("The conversion is complete."));
  EXPECT_EQ(StatusLabel()->toolTip(),
            "Saved: " + AsShown(target) + " – 2 appliances (1 retired one is not saved), 2 measurements");
}

TEST_F(EnglishWindowTest, ACoreErrorIsRenderedInEnglish) {
  open(Source(kThreeCustomers));
  Choose(0);
  const QString target = tempPath("folder.sqlite");
  ASSERT_TRUE(QDir().mkdir(target));
  dialogs.saveAnswers.push_back(target);
  Save();
  ASSERT_EQ(dialogs.shownOf("errorBox").size(), 1u);
  const QString shown = QString::fromStdString(utf8::visiblePath(QDir::toNativeSeparators(target).toStdString()));
  EXPECT_EQ(dialogs.shownOf("errorBox")[0].text,
            QStringLiteral("The target file “%1” is a folder. Choose another name.\r\nThe export was not completed. "
                           "The original file “%1” stayed unchanged.")
                .arg(shown));
  EXPECT_EQ(StatusLabel()->toolTip(), QStringLiteral("The export was not completed. The original file “%1” stayed "
                                                     "unchanged.")
                                          .arg(shown));
  EXPECT_TRUE(QFileInfo(target).isDir());
}

// The reader's and the source layer's reasons in English; the reader's advice to open an Access
// file becomes the window's own, to start it again, whichever reason it follows.
TEST_F(EnglishWindowTest, TheReadersAndTheSourcesReasonsAreEnglish) {
  FixtureSource source;
  source.noZakaznik = true;
  open(Source(source, "bez.mdb"));
  ASSERT_EQ(dialogs.shownOf("errorBox").size(), 1u);
  EXPECT_EQ(dialogs.shownOf("errorBox")[0].text,
            QStringLiteral("The table Zakaznik is missing from the database bez.mdb. Open a database that has this "
                           "table."));
  dialogs.shown.clear();

  struct Refused {
    const char* name;
    QString reason;
  };
  const QString folder = tempPath("slozka.mdb");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString text = tempPath("neni.mdb");
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("This is no Access database, only text with an .mdb name.");
  }
  for (const Refused& c : {Refused{"neni.mdb", QStringLiteral("The file neni.mdb is not an Access database.")},
                           Refused{"slozka.mdb", QStringLiteral("The folder slozka.mdb is not an Access database.")}}) {
    SCOPED_TRACE(c.name);
    NewWindow();
    dialogs.shown.clear();
    dialogs.openAnswers.push_back(tempPath(c.name));
    QTimer::singleShot(0, window.get(), [this] { QTest::mouseClick(OpenButton(), Qt::LeftButton); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Connecting to the database failed. The application will "
                                                    "close.\n\n") +
                                         c.reason +
                                         QStringLiteral(" Start Dravelo again and open an Access database file "
                                                        "(.mdb or .accdb)."));
    EXPECT_TRUE(window->isQuitRequested());
  }
}

TEST_F(WindowTest, TheCLocaleAndOtherLanguagesAreCzech) {
  for (const char* lang : {"C", "POSIX", "de_DE.UTF-8"}) {
    SCOPED_TRACE(lang);
    const LanguageEnvironment environment(nullptr, lang);
    EXPECT_EQ(App()->language(), Language::Czech);
    NewWindow();
    EXPECT_EQ(OpenButton()->text(), QStringLiteral("&Otevřít"));
    EXPECT_EQ(CountLabel()->text(), QStringLiteral("Počet záznamů: 0"));
  }
}

#endif

}  // namespace
}  // namespace dravelo::uitest

// The application-level error box and the Qt side of the dialog seam: the real message
// boxes and file dialogs, answered from a timer while they are open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "Application.h"
#include "Dialogs.h"
#include "ScriptedDialogs.h"
#include "WindowFont.h"

namespace dravelo::uitest {
namespace {

// Needs a program that runs under a ui::Application: for another application object the cast gives
// null.
ui::Application* App() { return qobject_cast<ui::Application*>(QCoreApplication::instance()); }

// Windows' own file dialogs there (the offscreen platform has none, so Qt's stand in for them
// here); Qt's own elsewhere.
#ifdef Q_OS_WIN
constexpr bool kNativeFileDialogs = true;
#else
// Decides which DontUseNativeDialog setting the tests expect, and whether they read the details
// list of Qt's dialog.
constexpr bool kNativeFileDialogs = false;
#endif

// The full stop is 0x2E, so a closing bracket (0x29) gets none while letters do. The emoji sorts
// after it whether taken as a code point or as its last UTF-16 unit, 0xDE00. An empty message has
// no last character and stays empty.
TEST(ErrorText, FullStopAppendedWhenTheLastCharacterSortsAfterIt) {
  struct Case {
    const char* message;
    const char* shown;
  };
  const Case cases[] = {
      {"Sloupec Id v tabulce Zakaznik chybí", "Sloupec Id v tabulce Zakaznik chybí."},
      {"Hodnota 'abc' není číslo", "Hodnota 'abc' není číslo."},
      {"Hodnota 'abc'", "Hodnota 'abc'"},  // ' is 0x27: before the full stop
      {"no such table: x", "no such table: x."},
      {"ends with a full stop.", "ends with a full stop."},
      {"ends with a slash /", "ends with a slash /."},   // 0x2F
      {"ends with a hyphen -", "ends with a hyphen -"},  // 0x2D
      {"(in brackets)", "(in brackets)"},
      {"chybí", "chybí."},
      {"emoji 😀", "emoji 😀."},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::errorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
  }
}

// A widget whose event handler fails, like a command whose error nobody catches.
class FailingWidget : public QWidget {
 public:
  bool event(QEvent* e) override {
    // Throws for this one event type, so the events Qt itself sends the widget are handled as
    // usual.
    if (e->type() == QEvent::User) throw std::runtime_error("Soubor je poškozen");
    return QWidget::event(e);
  }
};

TEST(ErrorBox, AnErrorEscapingAnEventHandlerIsShownAndTheProgramGoesOn) {
  ScriptedDialogs dialogs;
  App()->setDialogs(&dialogs);
  FailingWidget widget;
  // sendEvent() leaves ownership with the caller, so this event can live on the stack; postEvent()
  // takes ownership, which is why the posted one is allocated with new.
  QEvent event(QEvent::User);
  // The exception must not come out of sendEvent(): the event counts as not handled and the test
  // carries on.
  EXPECT_FALSE(QCoreApplication::sendEvent(&widget, &event));
  // Also for a posted event, delivered by the loop.
  QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
  // Delivers the posted event while the scripted dialogs are still installed.
  QCoreApplication::processEvents();
  // Done before the assertions, which may leave the test early, so that the application does not
  // keep a pointer to the local object.
  App()->setDialogs(nullptr);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  for (const ShownBox& box : dialogs.shown) {
    EXPECT_EQ(box.kind, "errorBox");
    // The thrown text has no full stop; the box shows it with the one that errorBoxText() adds
    // after a letter.
    EXPECT_EQ(box.text, QStringLiteral("Soubor je poškozen."));
  }
}

// Runs `inspect` on the modal box or dialog once it is up.
void WhenModal(std::function<void(QWidget*)> inspect) {
  // Call this before opening the window: the opening call blocks in an event loop of its own, and
  // the timer fires in that loop. `inspect` is copied because this function has returned by then,
  // and it has to close the window for the blocked call to return.
  QTimer::singleShot(0, [inspect] {
    // Gives the window about two seconds, 200 rounds of 10 ms, and qWait() keeps events running in
    // between.
    for (int i = 0; i < 200; ++i) {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        inspect(modal);
        return;
      }
      QTest::qWait(10);
    }
    ADD_FAILURE() << "no modal window appeared";
  });
}

// Holds copies of what the box showed, because the box itself is gone when the test compares them.
struct BoxSeen {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  Qt::TextFormat format = Qt::AutoText;
};

// Looks at the message box and presses `press`.
void Answer(BoxSeen& seen, QMessageBox::StandardButton press) {
  // `press` is captured by value since it ends with this call; `seen` belongs to the test and must
  // live until the box has been answered.
  WhenModal([&seen, press](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    // Everything is read before the click, which closes the box.
    seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->textFormat()};
    box->button(press)->click();
  });
}

TEST(QtDialogs, MessageBoxesHaveTheirTitleIconAndButtons) {
  // Boxes without a caption of their own are expected to show this name as their title.
  QCoreApplication::setApplicationName("Dravelo");
  ui::QtDialogs dialogs;
  BoxSeen seen;

  Answer(seen, QMessageBox::Ok);
  dialogs.information("Konverze je dokončena.");
  EXPECT_EQ(seen.title, "Dravelo");
  EXPECT_EQ(seen.text, QStringLiteral("Konverze je dokončena."));
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);

  Answer(seen, QMessageBox::Ok);
  // An empty caption counts as none, so the title is again the application's name.
  dialogs.warning("", "Selhalo");
  EXPECT_EQ(seen.title, "Dravelo");
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);

  // Presses each button once, so that a question with a fixed answer would fail in one of the two
  // rounds.
  for (const auto press : {QMessageBox::Yes, QMessageBox::No}) {
    Answer(seen, press);
    EXPECT_EQ(dialogs.question("Pozor", "Smazat?"), press == QMessageBox::Yes);
    EXPECT_EQ(seen.title, "Pozor");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
  }

  // Error texts come from files: shown as plain text, never as markup.
  Answer(seen, QMessageBox::Ok);
  // The tags would vanish from the text if the box took it for markup, and the user would read a
  // changed message.
  dialogs.errorBox("<b>Field</b> not found.");
  EXPECT_EQ(seen.title, "Dravelo");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  EXPECT_EQ(seen.format, Qt::PlainText);
}

TEST(QtDialogs, OpenDialogStartsInTheFolderAndAcceptsOnlyExistingMdbFiles) {
  QTemporaryDir dir;
  const QString file = dir.filePath("ukazka.mdb");
  {
    // An empty file will do: the dialog checks that the file exists, not what it holds. The inner
    // block closes it before the dialog opens.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ui::QtDialogs dialogs;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vyberte soubor databáze MDB"));
    // Both sides go through QDir because the folder is handed over with a slash at its end, which
    // absolutePath() leaves out.
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Databáze MS Access (*.mdb *.accdb)"});
    EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));  // the name only
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->testOption(QFileDialog::DontUseNativeDialog), !kNativeFileDialogs);
    // The widget is found by the object name Qt's own file dialog gives its name field.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("ukazka.mdb");
    // accept() is protected in QFileDialog but public in QDialog, hence the cast; being virtual,
    // it still runs the file dialog's version.
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the name
  });
  const auto chosen = dialogs.getOpenFileName(nullptr, {QStringLiteral("Vyberte soubor databáze MDB"), dir.path() + "/",
                                                        QStringLiteral("Databáze MS Access (*.mdb *.accdb)")});
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, file);

  // A cancelled dialog must give no value at all, which callers can tell from a chosen name.
  WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(dialogs.getOpenFileName(nullptr, {"t", dir.path(), "Databaze MDB (*.mdb)"}).has_value());
}

TEST(QtDialogs, SaveDialogAddsTheSuffixAndDoesNotAskAboutReplacing) {
  QTemporaryDir dir;
  {
    // The file for the third case, where the user picks a name that is already taken.
    QFile f(dir.filePath("existuje.sqlite"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ui::QtDialogs dialogs;
  struct Case {
    QString typed;
    QString result;
  };
  // The first case leaves the suggested name alone and the second types one without a suffix; both
  // must gain ".sqlite". The third already has it and must not get it twice.
  for (const Case& c :
       {Case{"", "ElektroNovaksro.sqlite"}, Case{"jiny", "jiny.sqlite"}, Case{"existuje.sqlite", "existuje.sqlite"}}) {
    SCOPED_TRACE(c.typed.toStdString());
    // Capturing the loop's variables by reference works because the dialog opens and closes within
    // the same round.
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(dialog->nameFilters(), QStringList{"Database SQLite (*.sqlite)"});
      EXPECT_EQ(dialog->defaultSuffix(), "sqlite");
      EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
      EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
      EXPECT_EQ(dialog->testOption(QFileDialog::DontUseNativeDialog), !kNativeFileDialogs);
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      if (c.typed.isEmpty()) {
        EXPECT_EQ(name->text(), "ElektroNovaksro");
      } else {
        // Typed with its folder, so the result can be compared as a full path below; the untouched
        // suggestion is compared by file name alone.
        name->setText(dir.filePath(c.typed));
      }
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the name
    });
    const auto chosen = dialogs.getSaveFileName(nullptr, {QStringLiteral("Database SQLite (*.sqlite)"),
                                                          QStringLiteral("sqlite"), "ElektroNovaksro", dir.path()});
    ASSERT_TRUE(chosen.has_value());
    // A typed full path is taken as it stands.
    EXPECT_EQ(QFileInfo(*chosen).fileName(), c.result);
    if (!c.typed.isEmpty()) {
      EXPECT_EQ(*chosen, dir.filePath(c.result));
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // no question of the dialog's own
  }
}

// Qt's own texts are Czech whatever the system locale: buttons, titles, the file-type list.
TEST(QtDialogs, QtsOwnTextsAreCzech) {
  ui::QtDialogs dialogs;
  QStringList buttons;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    // The "&" marks the keyboard shortcut in a button's text and is no part of the word, so "&Ano"
    // is compared as "Ano".
    for (auto which : {QMessageBox::Yes, QMessageBox::No}) buttons << box->button(which)->text().remove('&');
    box->button(QMessageBox::No)->click();
  });
  EXPECT_FALSE(dialogs.question("Pozor", "Soubor existuje. Chcete tento soubor smazat?"));
  EXPECT_EQ(buttons, (QStringList{"Ano", "Ne"}));

  QTemporaryDir dir;
  QString title, fileType;
  QStringList labels;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    // If the box is missing, fileType stays empty and the comparison after the dialog fails.
    if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) fileType = types->currentText();
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
      if (auto* label = dialog->findChild<QLabel*>(name)) labels << label->text().remove('&');
    dialog->reject();
  });
  EXPECT_FALSE(dialogs
                   .getSaveFileName(nullptr, {QStringLiteral("Database SQLite (*.sqlite)"), QStringLiteral("sqlite"),
                                              "ElektroNovaksro", dir.path()})
                   .has_value());
  EXPECT_EQ(title, QStringLiteral("Uložit jako"));
  EXPECT_EQ(fileType, QStringLiteral("Database SQLite"));  // without "(*.sqlite)"
  // Comes first because a label that was not found is left out of the list, and the check for
  // English texts would pass on an empty list.
  ASSERT_EQ(labels.size(), 3);
  // Checks that the English texts are gone instead of naming the Czech ones, so a change of
  // wording in Qt's translation does not break the test.
  for (const char* english : {"Look in:", "File name:", "Files of type:"})
    EXPECT_FALSE(labels.contains(QString::fromLatin1(english)));
}

// Boxes and dialogs are windows of their own: they take the window's font from the application.
TEST(QtDialogs, BoxesAndDialogsTakeTheWindowsFont) {
  const QFont font = QApplication::font();
  // The application's font is checked first, since the widgets below are measured against its
  // family.
  expectWindowFont(font);
  ui::QtDialogs dialogs;
  QTemporaryDir dir;
  struct Case {
    const char* what;
    std::function<void()> show;
  };
  const Case cases[] = {
      {"information", [&] { dialogs.information("Konverze je dokončena."); }},
      {"warning", [&] { dialogs.warning("", "Selhalo připojení k databázi."); }},
      {"question", [&] { dialogs.question("Pozor", "Soubor existuje. Chcete tento soubor smazat?"); }},
      {"error box", [&] { dialogs.errorBox("Soubor je poškozen."); }},
      {"about", [&] { dialogs.about("Dravelo"); }},
      {"open dialog",
       [&] {
         dialogs.getOpenFileName(nullptr, {"Vyberte soubor databáze MDB", dir.path(), "*.mdb"});
       }},
      {"save dialog",
       [&] {
         dialogs.getSaveFileName(nullptr, {"Database SQLite (*.sqlite)", "sqlite", "ElektroNovaksro", dir.path()});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The font checks run inside the callback; without this flag a round that never reached them
    // could go unnoticed.
    bool inspected = false;
    WhenModal([&](QWidget* modal) {
      // findChildren() goes through all levels below the window but leaves out the window itself,
      // so that is added by hand.
      QList<QWidget*> widgets = modal->findChildren<QWidget*>();
      widgets << modal;
      for (QWidget* widget : widgets) {
        // Compares the families the system really uses, not the ones asked for, so the check also
        // holds where Tahoma is missing and another font stands in for both.
        EXPECT_EQ(QFontInfo(widget->font()).family(), QFontInfo(font).family())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        EXPECT_EQ(widget->font().pointSize(), 8)
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
      }
      inspected = !widgets.isEmpty();
      // Message boxes and file dialogs are both QDialogs, so one call closes each of the seven.
      qobject_cast<QDialog*>(modal)->reject();
    });
    c.show();
    EXPECT_TRUE(inspected);
  }
}

// Qt's own file dialog is cramped at its default size and writes sizes and dates in the system's
// locale: these have room and write them the Czech way, whatever LANG says.
TEST(QtDialogs, FileDialogsHaveRoomAndACzechLocale) {
  QTemporaryDir dir;
  const QString file = dir.filePath("evidence.mdb");
  // A fixed time makes the text in the date column predictable.
  const QDateTime modified(QDate(2026, 6, 22), QTime(14, 5));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 150000 bytes divided by 1024 is 146.48, which the Czech locale writes with a comma: "146,48
    // KiB".
    f.write(QByteArray(150000, 'x'));
    // Closing writes out the buffered bytes; a later write would set the modification time anew.
    // Reopening with ReadWrite keeps the content, whereas WriteOnly would cut the file to nothing.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
  }
  ui::QtDialogs dialogs;
  struct Case {
    const char* what;
    std::function<void()> show;
  };
  const Case cases[] = {
      {"open dialog",
       [&] {
         dialogs.getOpenFileName(nullptr, {"Vyberte soubor databáze MDB", dir.path(), "Databáze MS Access (*.mdb)"});
       }},
      // Lists the database too: its filter does not match it, but the details column shows.
      {"save dialog",
       [&] {
         dialogs.getSaveFileName(nullptr, {"Vše (*)", "sqlite", "ElektroNovaksro", dir.path()});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled in while the dialog is open and compared after it has closed, when its widgets can no
    // longer be asked.
    QSize size;
    QLocale locale;
    QStringList details;
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      size = dialog->size();
      locale = dialog->locale();
      if (!kNativeFileDialogs) {
        // Windows' own dialog writes them as the user's settings say.
        auto* view = dialog->findChild<QAbstractItemView*>("treeView");
        ASSERT_NE(view, nullptr);
        // The folder is read on a thread of the dialog's; its row shows once read.
        QModelIndex row;
        // Each try looks the row up afresh, because the model may still change while the folder is
        // read. The name can appear before the date, so the wait goes on until column 3 has text
        // too.
        EXPECT_TRUE(QTest::qWaitFor([&] {
          const QAbstractItemModel* model = view->model();
          for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            const QModelIndex name = model->index(r, 0, view->rootIndex());
            if (name.data().toString() == "evidence.mdb") row = name;
          }
          return row.isValid() && !row.siblingAtColumn(3).data().toString().isEmpty();
        }));
        // When the wait ran out, details stays empty and the comparison at the end fails as well.
        if (row.isValid())
          details << row.siblingAtColumn(1).data().toString() << row.siblingAtColumn(3).data().toString();
      }
      dialog->reject();
    });
    c.show();
    const QSize available = QGuiApplication::primaryScreen()->availableSize();
    // On a screen with less room the dialog shrinks to fit: 640 by 480 available gives 640 by 480.
    EXPECT_EQ(size, QSize(800, 500).boundedTo(available));
    EXPECT_EQ(locale, QLocale(QLocale::Czech, QLocale::CzechRepublic));
    if (!kNativeFileDialogs) {
      EXPECT_EQ(details, (QStringList{QStringLiteral("146,48 KiB"), QStringLiteral("22.06.26 14:05")}));
    }
  }
}

TEST(WindowFont, MissingTahomaFallsBackQuietly) {
  // The path names no file, so the font has to come from the fallback: the system's general
  // family, but still at the window's size of 8 pt.
  const QFont font = ui::windowFont("/nonexistent/tahoma.ttf");
  EXPECT_EQ(font.pointSize(), 8);
#ifdef Q_OS_WIN
  // No file is asked for: the system's own Tahoma.
  EXPECT_EQ(font.family(), "Tahoma");
#else
  EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
#endif
}

}  // namespace
}  // namespace dravelo::uitest

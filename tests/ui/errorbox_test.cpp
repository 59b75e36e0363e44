// The application-level error box and the Qt side of the dialog seam: the real message
// boxes and file dialogs, answered from a timer while they are open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "Application.h"
#include "Dialogs.h"
#include "ScriptedDialogs.h"

namespace dravelo::uitest {
namespace {

ui::Application* App() { return qobject_cast<ui::Application*>(QCoreApplication::instance()); }

// Windows' own file dialogs there (the offscreen platform has none, so Qt's stand in for them
// here); Qt's own elsewhere.
#ifdef Q_OS_WIN
constexpr bool kNativeFileDialogs = true;
#else
constexpr bool kNativeFileDialogs = false;
#endif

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
    if (e->type() == QEvent::User) throw std::runtime_error("Soubor je poškozen");
    return QWidget::event(e);
  }
};

TEST(ErrorBox, AnErrorEscapingAnEventHandlerIsShownAndTheProgramGoesOn) {
  ScriptedDialogs dialogs;
  App()->setDialogs(&dialogs);
  FailingWidget widget;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&widget, &event));
  // Also for a posted event, delivered by the loop.
  QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  App()->setDialogs(nullptr);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  for (const ShownBox& box : dialogs.shown) {
    EXPECT_EQ(box.kind, "errorBox");
    EXPECT_EQ(box.text, QStringLiteral("Soubor je poškozen."));
  }
}

// Runs `inspect` on the modal box or dialog once it is up.
void WhenModal(std::function<void(QWidget*)> inspect) {
  QTimer::singleShot(0, [inspect] {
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

struct BoxSeen {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  Qt::TextFormat format = Qt::AutoText;
};

// Looks at the message box and presses `press`.
void Answer(BoxSeen& seen, QMessageBox::StandardButton press) {
  WhenModal([&seen, press](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->textFormat()};
    box->button(press)->click();
  });
}

TEST(QtDialogs, MessageBoxesHaveTheirTitleIconAndButtons) {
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
  dialogs.warning("", "Selhalo");
  EXPECT_EQ(seen.title, "Dravelo");
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);

  for (const auto press : {QMessageBox::Yes, QMessageBox::No}) {
    Answer(seen, press);
    EXPECT_EQ(dialogs.question("Pozor", "Smazat?"), press == QMessageBox::Yes);
    EXPECT_EQ(seen.title, "Pozor");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
  }

  // Error texts come from files: shown as plain text, never as markup.
  Answer(seen, QMessageBox::Ok);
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
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ui::QtDialogs dialogs;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vyberte soubor databáze MDB"));
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Databáze MS Access (*.mdb *.accdb)"});
    EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));  // the name only
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->testOption(QFileDialog::DontUseNativeDialog), !kNativeFileDialogs);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("ukazka.mdb");
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the name
  });
  const auto chosen = dialogs.getOpenFileName(nullptr, {QStringLiteral("Vyberte soubor databáze MDB"), dir.path() + "/",
                                                        QStringLiteral("Databáze MS Access (*.mdb *.accdb)")});
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, file);

  WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(dialogs.getOpenFileName(nullptr, {"t", dir.path(), "Databaze MDB (*.mdb)"}).has_value());
}

TEST(QtDialogs, SaveDialogAddsTheSuffixAndDoesNotAskAboutReplacing) {
  QTemporaryDir dir;
  {
    QFile f(dir.filePath("existuje.sqlite"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ui::QtDialogs dialogs;
  struct Case {
    QString typed;
    QString result;
  };
  for (const Case& c :
       {Case{"", "ElektroNovaksro.sqlite"}, Case{"jiny", "jiny.sqlite"}, Case{"existuje.sqlite", "existuje.sqlite"}}) {
    SCOPED_TRACE(c.typed.toStdString());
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
  ASSERT_EQ(labels.size(), 3);
  for (const char* english : {"Look in:", "File name:", "Files of type:"})
    EXPECT_FALSE(labels.contains(QString::fromLatin1(english)));
}

TEST(WindowFont, MissingTahomaFallsBackQuietly) {
  const QFont font = ui::windowFont("/nonexistent/tahoma.ttf");
  EXPECT_EQ(font.pointSize(), 8);
#ifdef Q_OS_WIN
  // No file is asked for: the system's own Tahoma.
  EXPECT_EQ(font.family(), "Tahoma");
#else
  EXPECT_EQ(font.family(), QApplication::font().family());
#endif
}

}  // namespace
}  // namespace dravelo::uitest

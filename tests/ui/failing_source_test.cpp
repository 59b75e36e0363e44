// Every source the window cannot work with gives its Czech reason in a box: under the sentence
// about the failed connection when the file is refused, alone in the error box when the file
// opened but the customer list cannot be read. The program ends after a refused file, so where
// the reason advises opening an Access file, the window says to start it again with one.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>

#include "Application.h"
#include "FailingSources.h"
#include "MainWindow.h"
#include "ScriptedDialogs.h"

namespace dravelo::uitest {
namespace {

// The reasons the window words otherwise than the command-line tool, by case.
const std::map<std::string, QString>& WindowReasons() {
  static const std::map<std::string, QString> reasons = {
      {"TextFile",
       QStringLiteral("Soubor text.mdb není databáze Accessu. Spusťte Dravelo znovu a otevřete soubor databáze "
                      "Accessu (.mdb nebo .accdb).")},
      {"EmptyFile",
       QStringLiteral("Soubor prazdny.mdb je prázdný, není to databáze Accessu. Spusťte Dravelo znovu a otevřete "
                      "soubor databáze Accessu (.mdb nebo .accdb).")},
  };
  return reasons;
}

TEST(FailingSourceWindow, ShowsTheReasonInItsBox) {
  auto* app = qobject_cast<ui::Application*>(QCoreApplication::instance());
  for (const testsupport::FailingSource& c : testsupport::failingSources()) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QString::fromStdString(c.fileName)).toStdString();
    c.make(path);
    ScriptedDialogs dialogs;
    app->setDialogs(&dialogs);
    {
      ui::MainWindow window(dialogs);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      dialogs.openAnswers.push_back(QString::fromStdString(path));
      auto* openButton = window.findChild<QPushButton*>(QStringLiteral("openButton"));
      ASSERT_NE(openButton, nullptr);
      if (c.refusedAtConnection) {
        // A refused file ends the program's loop: the click comes inside a running loop, as the
        // user's does, so that ending it leaves nothing behind for a later loop.
        QTimer::singleShot(0, &window, [openButton] { QTest::mouseClick(openButton, Qt::LeftButton); });
        QTimer guard;  // a loop that does not end fails the test instead of hanging it
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(5000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
      } else {
        QTest::mouseClick(openButton, Qt::LeftButton);
        // The file is read beside the window; its outcome arrives as an event.
        for (int i = 0; i < 60000 && window.isLoading(); ++i) QTest::qWait(1);
      }

      const auto windowReason = WindowReasons().find(c.name);
      const QString reason =
          windowReason != WindowReasons().end() ? windowReason->second : QString::fromStdString(c.message(path));
      ASSERT_EQ(dialogs.shown.size(), 1u);
      if (c.refusedAtConnection) {
        EXPECT_EQ(dialogs.shown[0].kind, "warning");
        EXPECT_EQ(dialogs.shown[0].text,
                  QStringLiteral("Selhalo připojení k databázi. Aplikace bude ukončena.\n\n") + reason);
        EXPECT_TRUE(window.isQuitRequested());
      } else {
        EXPECT_EQ(dialogs.shown[0].kind, "errorBox");
        EXPECT_EQ(dialogs.shown[0].text, reason);
        EXPECT_FALSE(window.isQuitRequested());
      }
    }
    app->setDialogs(nullptr);
  }
}

#ifndef Q_OS_WIN
// A device named on the command line ("dravelo /dev/null") is refused as no file.
TEST(FailingSourceWindow, ADeviceIsRefusedWithTheAdviceToStartAgain) {
  auto* app = qobject_cast<ui::Application*>(QCoreApplication::instance());
  ScriptedDialogs dialogs;
  app->setDialogs(&dialogs);
  {
    ui::MainWindow window(dialogs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTimer::singleShot(0, &window, [&window] { window.openFile(QStringLiteral("/dev/null")); });
    QTimer guard;  // a loop that does not end fails the test instead of hanging it
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "warning");
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Selhalo připojení k databázi. Aplikace bude ukončena.\n\n/dev/null není soubor, ale "
                             "zařízení nebo roura. Spusťte Dravelo znovu a otevřete soubor databáze Accessu (.mdb nebo "
                             ".accdb)."));
    EXPECT_TRUE(window.isQuitRequested());
  }
  app->setDialogs(nullptr);
}
#endif

}  // namespace
}  // namespace dravelo::uitest

// Every source the window cannot work with gives its Czech reason in a box: under the sentence
// about the failed connection when the file is refused, alone in the error box when the file
// opened but the customer list cannot be read.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Application.h"
#include "FailingSources.h"
#include "MainWindow.h"
#include "ScriptedDialogs.h"

namespace dravelo::uitest {
namespace {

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
      }

      const QString reason = QString::fromStdString(c.message(path));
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

}  // namespace
}  // namespace dravelo::uitest

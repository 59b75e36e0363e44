#pragma once
// The application object: the program's texts in the user's language (Czech, or English), Qt's
// own texts to match, the window's font for every window, and the application-level error box for
// every error that leaves a command.
#include <QApplication>
#include <QString>
#include <QTranslator>
#include <exception>

#include "common/Message.h"
#include "platform/UserLanguage.h"

namespace dravelo::ui {

class Dialogs;

class Application : public QApplication {
  Q_OBJECT
 public:
  // Speaks the user's language (userLanguage()); sets windowFont() as the application's font.
  Application(int& argc, char** argv);

  // The program's texts, Qt's own and the numbers' locale in `language`, for the windows made
  // afterwards. Czech: Qt's Czech texts (qtbase_cs) and the plural forms of the program's own;
  // English: the program's English translation, Qt's texts as they are.
  void useLanguage(Language language);
  Language language() const { return m_language; }

  // Where the error box is shown; without one, errors are only written to stderr.
  void setDialogs(Dialogs* dialogs) { m_dialogs = dialogs; }
  Dialogs* dialogs() const { return m_dialogs; }

  // Shows the error box for an error that escaped a handler; the program goes on.
  void showError(const std::exception& error);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  Dialogs* m_dialogs = nullptr;
  Language m_language = Language::Czech;
  QTranslator m_qtTranslator;
  QTranslator m_programTexts;
};

// The language the program's texts are shown in: the application's, else the user's.
Language shownLanguage();
// A message of the core in `language`.
QString shownText(const Message& message, Language language = shownLanguage());
// What an error says, in `language`: a failed run's reason and outcome, the message an error of
// the core carries, else its what().
QString errorText(const std::exception& error, Language language = shownLanguage());

// The text of the error box: the message, with a full stop appended when its last
// character sorts after the full stop.
QString errorBoxText(const QString& message);

// Registers Wine's Tahoma (fonts-wine) and returns Tahoma 8 pt; when the font file is
// missing, the system's font at 8 pt.
QFont windowFont(const QString& tahomaFile = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));

// Shows any error that leaves `handler` in the application's error box: the route of
// every window event handler, so no exception unwinds through Qt's own code.
template <typename F>
void runHandler(F&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    if (auto* app = qobject_cast<Application*>(QCoreApplication::instance())) {
      app->showError(error);
    } else {
      throw;
    }
  }
}

}  // namespace dravelo::ui

#pragma once
// The application object: the title, the window font and the application-level
// error box for every error that leaves a command.
#include <QApplication>
#include <QString>
#include <QTranslator>
#include <exception>

namespace dravelo::ui {

class TDialogy;

class TAplikace : public QApplication {
  Q_OBJECT
 public:
  // Loads Qt's Czech texts (qtbase_cs) whatever the system locale: the interface is Czech.
  TAplikace(int& argc, char** argv);

  // Where the error box is shown; without one, errors are only written to stderr.
  void SetDialogy(TDialogy* dialogy) { FDialogy = dialogy; }
  TDialogy* Dialogy() const { return FDialogy; }

  // Shows the error box for an error that escaped a handler; the program goes on.
  void ZobrazitChybu(const std::exception& error);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  TDialogy* FDialogy = nullptr;
  QTranslator FPrekladQt;
};

// The text of the error box: the message, with a full stop appended when its last
// character sorts after the full stop.
QString TextChyby(const QString& message);

// Registers Wine's Tahoma (fonts-wine) and returns Tahoma 8 pt; when the font file is
// missing, the application's default font at 8 pt.
QFont PismoOkna(const QString& tahomaFile = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));

// Shows any error that leaves `handler` in the application's error box: the route of
// every window event handler, so no exception unwinds through Qt's own code.
template <typename F>
void SpustitObsluhu(F&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    if (auto* app = qobject_cast<TAplikace*>(QCoreApplication::instance())) {
      app->ZobrazitChybu(error);
    } else {
      throw;
    }
  }
}

}  // namespace dravelo::ui

/*
 * Catches exceptions during Qt event delivery and turns them into a message for the user. notify()
 * passes them to ZobrazitChybu(), which builds the text and gives it to the dialogs object, or to
 * stderr while none is set. PismoOkna() stands apart from this path and needs an existing
 * application object.
 */
#include "Aplikace.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <cstdio>
#include <new>

#include "DialogSeam.h"

namespace dravelo::ui {

TAplikace::TAplikace(int& argc, char** argv) : QApplication(argc, argv) {
  // Without the translations (qt6-translations-l10n) Qt's own texts stay English.
  if (FPrekladQt.load(QLocale(QLocale::Czech, QLocale::CzechRepublic), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(&FPrekladQt);
}

QString TextChyby(const QString& message) {
  if (message.isEmpty()) return message;
  // Compare the last code point, not the last UTF-16 unit.
  const QList<uint> codePoints = message.right(2).toUcs4();
  // Two UTF-16 units always hold the last code point, even a surrogate pair. A final 'k' (107)
  // sorts after '.' (46) and gains a stop; a final ')' (41) does not.
  if (!codePoints.isEmpty() && codePoints.last() > U'.') return message + QLatin1Char('.');
  return message;
}

void TAplikace::ZobrazitChybu(const std::exception& error) {
  const QString text = dynamic_cast<const std::bad_alloc*>(&error)
                           ? QStringLiteral("Nedostatek paměti.")
                           : TextChyby(QString::fromUtf8(error.what()));
  if (FDialogy) {
    FDialogy->ErrorBox(text);
  } else {
    std::fprintf(stderr, "Dravelo: %s\n", text.toUtf8().constData());
  }
}

bool TAplikace::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ZobrazitChybu(error);
    // The event counts as not handled, and the event loop carries on.
    return false;
  }
}

QFont PismoOkna(const QString& tahomaFile) {
  QFont font = QApplication::font();
  if (QFile::exists(tahomaFile)) {
    // The id is -1 when the file cannot be loaded; the default font then stays.
    const int id = QFontDatabase::addApplicationFont(tahomaFile);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (!families.isEmpty()) font = QFont(families.first());
  }
  font.setPointSize(8);
  return font;
}

}  // namespace dravelo::ui

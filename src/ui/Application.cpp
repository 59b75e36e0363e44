#include "Application.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <cstdio>
#include <new>

#include "Dialogs.h"
#include "common/Utf8.h"
#include "export/ExportRun.h"

namespace dravelo::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  useLanguage(userLanguage());
  // The application's font, not only the window's: boxes, dialogs, menus and drop-down lists are
  // windows of their own, which take no font from the main window.
  setFont(windowFont());
}

void Application::useLanguage(Language language) {
  m_language = language;
  removeTranslator(&m_qtTranslator);
  removeTranslator(&m_programTexts);
  if (language == Language::English) {
    // Qt's own texts are English already; counts (%Ln) get English digit groups.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (m_programTexts.load(QStringLiteral(":/i18n/dravelo_en.qm"))) installTranslator(&m_programTexts);
    return;
  }
  const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
  // Counts in the program's texts (%Ln) are written the Czech way, digits grouped.
  QLocale::setDefault(czech);
  // Without the translations (qt6-translations-l10n) Qt's own texts stay English.
  // A Windows folder carries them beside the program.
  for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
    if (m_qtTranslator.load(czech, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
      installTranslator(&m_qtTranslator);
      break;
    }
  }
  // Czech is the source language; its translation holds only the plural forms, built in.
  if (m_programTexts.load(QStringLiteral(":/i18n/dravelo_cs.qm"))) installTranslator(&m_programTexts);
}

Language shownLanguage() {
  if (const auto* application = qobject_cast<const Application*>(QCoreApplication::instance()))
    return application->language();
  return userLanguage();
}

QString shownText(const Message& message, Language language) {
  return QString::fromStdString(render(message, language));
}

QString errorText(const std::exception& error, Language language) {
  if (const exporter::ExportFailure* failure = exporter::exportFailureOf(error))
    return shownText(failure->whole(), language);
  return shownText(messageOf(error), language);
}

QString errorBoxText(const QString& message) {
  return QString::fromStdString(utf8::withFullStop(message.toStdString()));
}

void Application::showError(const std::exception& error) {
  const QString text =
      dynamic_cast<const std::bad_alloc*>(&error) ? tr("Nedostatek paměti.") : errorBoxText(errorText(error));
  if (m_dialogs) {
    m_dialogs->errorBox(text);
  } else {
    std::fprintf(stderr, "Dravelo: %s\n", text.toUtf8().constData());
  }
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    showError(error);
    return false;
  }
}

QFont windowFont(const QString& tahomaFile) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
#ifdef Q_OS_WIN
  // The system's own Tahoma.
  Q_UNUSED(tahomaFile);
  font = QFont(QStringLiteral("Tahoma"));
#else
  if (QFile::exists(tahomaFile)) {
    const int id = QFontDatabase::addApplicationFont(tahomaFile);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (!families.isEmpty()) font = QFont(families.first());
  }
#endif
  font.setPointSize(8);
  return font;
}

}  // namespace dravelo::ui

#include "DisplayCheck.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UserLanguage.h"

#ifdef __linux__
#include <unistd.h>
#endif

namespace dravelo::app {

#ifdef __linux__
namespace {

// A text in the user's language. This runs before the application object exists, so its texts
// come from a translator of their own; the program's English translation holds them.
std::string translated(const char* text) {
  static QTranslator english;
  static const bool kLoaded =
      userLanguage() == Language::English && english.load(QStringLiteral(":/i18n/dravelo_en.qm"));
  const QString translation = kLoaded ? english.translate("DisplayCheck", text) : QString();
  return (translation.isEmpty() ? QString::fromUtf8(text) : translation).toStdString();
}

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The command-line tool as the user can type it: its bare name when it is found on PATH beside
// this program, else its whole path (a build tree's bin/).
std::string exportTool() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  const std::filesystem::path tool = folder / "dravelo-export";
  if (error || ::access(tool.c_str(), X_OK) != 0) return "dravelo-export";
  const std::string path = isSet("PATH") ? std::getenv("PATH") : "";
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    if (std::filesystem::path(path.substr(start, end - start)) == folder) return "dravelo-export";
    start = end + 1;
  }
  return tool.string();
}

// What to do instead, after either failure.
void printAdvice() {
  std::fprintf(stderr,
               translated(QT_TRANSLATE_NOOP(
                              "DisplayCheck",
                              "Okno spusťte v grafickém sezení (na ploše, přes ssh -X); bez displeje jen pro zkoušky\n"
                              "s QT_QPA_PLATFORM=offscreen. Databázi převede i nástroj pro příkazovou řádku:\n"
                              "  %s SOUBOR.mdb\n"))
                   .c_str(),
               exportTool().c_str());
}

// The plugins Qt would try, in order: -platform NAME, else QT_QPA_PLATFORM (a ;-separated list),
// else the default, xcb or wayland by the session.
std::vector<std::string> platformNames(int argc, char** argv) {
  std::string choice;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-platform" || arg == "--platform") choice = argv[i + 1];
  }
  if (choice.empty() && isSet("QT_QPA_PLATFORM")) choice = std::getenv("QT_QPA_PLATFORM");
  if (choice.empty()) return {"xcb", "wayland"};
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= choice.size()) {
    const std::size_t end = std::min(choice.find(';', start), choice.size());
    std::string name = choice.substr(start, end - start);
    name.resize(std::min(name.find(':'), name.size()));  // options follow a colon
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

QtMessageHandler previousHandler = nullptr;

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Without a platform name no plugin has started: the fatal message is Qt's failure to load one.
  if (type == QtFatalMsg && QGuiApplication::platformName().isEmpty()) {
    if (isSet("DISPLAY")) {
      std::fprintf(
          stderr,
          translated(QT_TRANSLATE_NOOP("DisplayCheck",
                                       "Dravelo: Okno nelze otevřít: Qt nemohlo spustit zobrazení na displeji %s "
                                       "(displej neběží, nebo chybí balíček qt6-qpa-plugins).\n"))
              .c_str(),
          std::getenv("DISPLAY"));
    } else {
      std::fputs(translated(QT_TRANSLATE_NOOP("DisplayCheck",
                                              "Dravelo: Okno nelze otevřít: Qt nemohlo spustit zobrazení "
                                              "(displej neběží, nebo chybí balíček qt6-qpa-plugins).\n"))
                     .c_str(),
                 stderr);
    }
    printAdvice();
    std::fflush(stderr);
    std::_Exit(kNoDisplayStatus);
  }
  previousHandler(type, context, message);
}

}  // namespace
#endif

bool displayAvailable([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef __linux__
  std::vector<std::string> missing;
  for (const std::string& name : platformNames(argc, argv)) {
    std::string variable;
    if (name == "xcb") {
      variable = "DISPLAY";
    } else if (name.starts_with("wayland")) {
      if (isSet("WAYLAND_SOCKET")) return true;
      variable = "WAYLAND_DISPLAY";
    } else {
      return true;  // offscreen, vnc, eglfs …: nothing in the environment to check
    }
    if (isSet(variable.c_str())) return true;
    if (std::find(missing.begin(), missing.end(), variable) == missing.end()) missing.push_back(variable);
  }
  // The variables to set, in the order Qt would try them.
  std::string names;
  for (const std::string& variable : missing)
    names += (names.empty() ? "" : translated(QT_TRANSLATE_NOOP("DisplayCheck", " ani "))) + variable;
  std::fprintf(
      stderr,
      translated(
          QT_TRANSLATE_NOOP("DisplayCheck",
                            "Dravelo: Nebyl nalezen žádný displej, okno nelze otevřít (není nastavena proměnná %s).\n"))
          .c_str(),
      names.c_str());
  printAdvice();
  return false;
#else
  return true;
#endif
}

void reportPlatformFailure() {
#ifdef __linux__
  previousHandler = qInstallMessageHandler(onQtMessage);
#endif
}

}  // namespace dravelo::app

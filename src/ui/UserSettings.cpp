#include "UserSettings.h"

#include <QStandardPaths>

namespace dravelo::ui {

namespace {

const QString kRecentKey = QStringLiteral("recent/databases");
const QString kOpenFolderKey = QStringLiteral("dialogs/openFolder");
const QString kSaveFolderKey = QStringLiteral("dialogs/saveFolder");
const QString kGeometryKey = QStringLiteral("window/geometry");

}  // namespace

#ifdef Q_OS_WIN
// The user's key in the registry, where Windows programs keep what they remember.
UserSettings::UserSettings() : m_settings(filePath(), QSettings::NativeFormat) {}

// DRAVELO_SETTINGS_KEY names another key: the registry has no per-run folder to point at, as
// XDG_CONFIG_HOME is on Linux, and tests must not touch the user's own key.
QString UserSettings::filePath() {
  return qEnvironmentVariable("DRAVELO_SETTINGS_KEY", QStringLiteral("HKEY_CURRENT_USER\\Software\\Dravelo"));
}
#else
// An explicit file rather than the organisation and application names: QSettings looks the
// config folder up only once per process.
UserSettings::UserSettings() : m_settings(filePath(), QSettings::IniFormat) {}

QString UserSettings::filePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/dravelo/dravelo.conf");
}
#endif

void UserSettings::setValue(const QString& key, const QVariant& value) {
  m_settings.setValue(key, value);
  m_settings.sync();  // another window, or the next run, reads the file
}

QStringList UserSettings::recentDatabases() const {
  QStringList paths = m_settings.value(kRecentKey).toStringList();
  // Blanks and repeats go before the cut, so that they do not use up places in the list.
  paths.removeAll(QString());
  paths.removeDuplicates();
  return paths.mid(0, kRecentCount);
}

void UserSettings::addRecentDatabase(const QString& path) {
  QStringList paths = recentDatabases();
  // Taking the path out first moves a known one to the front instead of listing it twice. With
  // five entries and a new path there are six, and the oldest is cut off.
  paths.removeAll(path);
  paths.prepend(path);
  setValue(kRecentKey, paths.mid(0, kRecentCount));
}

void UserSettings::removeRecentDatabase(const QString& path) {
  QStringList paths = recentDatabases();
  paths.removeAll(path);
  setValue(kRecentKey, paths);
}

QString UserSettings::openFolder() const { return m_settings.value(kOpenFolderKey).toString(); }
void UserSettings::setOpenFolder(const QString& folder) { setValue(kOpenFolderKey, folder); }
QString UserSettings::saveFolder() const { return m_settings.value(kSaveFolderKey).toString(); }
void UserSettings::setSaveFolder(const QString& folder) { setValue(kSaveFolderKey, folder); }

std::optional<QRect> UserSettings::windowGeometry() const {
  const QRect geometry = m_settings.value(kGeometryKey).toRect();
  // A missing key converts to a null rectangle, which is not valid; neither is one without width
  // or height.
  if (!geometry.isValid()) return std::nullopt;
  return geometry;
}

void UserSettings::setWindowGeometry(const QRect& geometry) { setValue(kGeometryKey, geometry); }

}  // namespace dravelo::ui

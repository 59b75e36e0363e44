#pragma once
// What the window remembers for the user between runs, in ~/.config/dravelo/dravelo.conf (on
// Windows in the user's registry key): the databases opened last, the open and save dialogs'
// last folders and the window's place.
// Nothing else is written there.
#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace dravelo::ui {

class UserSettings {
 public:
  static constexpr int kRecentCount = 5;

  UserSettings();

  // $XDG_CONFIG_HOME/dravelo/dravelo.conf (~/.config when unset), looked up when asked, so that
  // a changed home takes effect. On Windows the registry key HKEY_CURRENT_USER\Software\Dravelo,
  // or the one $DRAVELO_SETTINGS_KEY names.
  static QString filePath();

  // Full paths, the most recent first, at most kRecentCount.
  QStringList recentDatabases() const;
  // Puts `path` first; an older entry of the same file goes.
  void addRecentDatabase(const QString& path);
  void removeRecentDatabase(const QString& path);

  // Empty when none is remembered.
  QString openFolder() const;
  void setOpenFolder(const QString& folder);
  QString saveFolder() const;
  void setSaveFolder(const QString& folder);

  // The window's client area as it was at its last close.
  std::optional<QRect> windowGeometry() const;
  void setWindowGeometry(const QRect& geometry);

 private:
  void setValue(const QString& key, const QVariant& value);

  QSettings m_settings;
};

}  // namespace dravelo::ui

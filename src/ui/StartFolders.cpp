#include "StartFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/FileSystem.h"

namespace dravelo::ui {

namespace {

// By which folder the system says each is: on Windows one folder has many spellings (case,
// short names, separators) that canonical paths keep apart.
bool sameFolder(const QString& a, const QString& b) {
  FileStatus first, second;
  int error = 0;
  if (pathStatus(a.toStdString(), first, error) && pathStatus(b.toStdString(), second, error))
    return first.sameFileAs(second);
  return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

}  // namespace

QString defaultProgramFolder() {
  QString folder = QCoreApplication::applicationDirPath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

QString documentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString openDialogFolder(const QString& lastOpenFolder, const QString& programFolder) {
  if (!lastOpenFolder.isEmpty() && QFileInfo(lastOpenFolder).isDir()) return lastOpenFolder;
  const QStringList databases =
      QDir(programFolder).entryList({QStringLiteral("*.mdb"), QStringLiteral("*.accdb")}, QDir::Files);
  // Installed, the program's folder is no place for the user's files: on Linux it holds no
  // database, on Windows the installer's uninstaller lies beside the sample. A portable folder
  // (the zip on a stick, the build tree) starts beside its sample.
  const bool installed =
      databases.isEmpty() || QFileInfo::exists(QDir(programFolder).filePath(QStringLiteral("uninstall.exe")));
  return installed ? documentsFolder() : programFolder;
}

QString saveDialogFolder(const QString& lastSaveFolder, const QString& sourceFolder, const QString& programFolder) {
  const auto usable = [&programFolder](const QString& folder) {
    const QFileInfo info(folder);
    // isDir comes before sameFolder because a missing path has an empty canonical form, which says
    // nothing about which folder it is.
    return !folder.isEmpty() && info.isDir() && info.isWritable() && !sameFolder(folder, programFolder);
  };
  if (usable(lastSaveFolder)) return lastSaveFolder;
  if (usable(sourceFolder)) return sourceFolder;
  return documentsFolder();
}

}  // namespace dravelo::ui

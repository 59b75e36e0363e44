#pragma once
// Where the open and save dialogs start.
#include <QString>

namespace dravelo::ui {

// The program's folder with a trailing "/".
QString defaultProgramFolder();

// The user's Documents folder; home when it does not exist.
QString documentsFolder();

// The open dialog: the folder it was last left in, while that exists; else the program folder
// when a database lies there (the build tree); else Documents (an installed program).
QString openDialogFolder(const QString& lastOpenFolder, const QString& programFolder);

// The save dialog: the folder of the last file saved (in this run or an earlier one), else the
// open source's folder (empty when none is open), each only when writable; else Documents.
// Never the program folder.
QString saveDialogFolder(const QString& lastSaveFolder, const QString& sourceFolder, const QString& programFolder);

}  // namespace dravelo::ui

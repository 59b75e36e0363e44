/*
 * Defines the export's user messages as constants, each with a stable key, then the Czech text,
 * then the English one. Code picks a constant and supplies values for its %1 to %4, as
 * BackgroundWriter does with kValueTooLong, which takes none. Both languages of a message use the
 * same placeholders with the same meaning, so a change to one text must keep the other in step.
 * Because the constants are inline, including the header in several sources still gives one object
 * for each.
 */
#pragma once
// The export's texts for the user, each in Czech and English: the one place of every message of
// the export layer (the window and the command-line tool render them through common/Message).
#include "common/Message.h"

namespace dravelo::exporter::texts {

// Progress and completion.
inline constexpr MessageText kStatusAppliances{
    "export.status.appliances", {"Export spotřebičů"}, {"Exporting appliances"}};
// The two progress texts are labels without a full stop; the completion text below is a sentence
// and has one.
inline constexpr MessageText kStatusMeasurements{
    "export.status.measurements", {"Export měření"}, {"Exporting measurements"}};
inline constexpr MessageText kCompleted{
    "export.completed", {"Konverze je dokončena."}, {"The conversion is complete."}};

// What became of the target after a failed or stopped run.
inline constexpr MessageText kNotCompletedNotCreated{
    "export.outcome.notCreated",
    {"Export nebyl dokončen. Cílový soubor nebyl vytvořen."},
    {"The export was not completed. The target file was not created."}};
// For a target that existed before the run, with %1 its name. It promises that the old file is
// intact, so it may be shown only when that holds.
inline constexpr MessageText kNotCompletedUnchanged{
    "export.outcome.unchanged",
    {"Export nebyl dokončen. Původní soubor \u201E%1\u201C zůstal beze změny."},
    {"The export was not completed. The original file \u201C%1\u201D stayed unchanged."}};
// This and the next text mirror the two above for a run that was stopped rather than one that
// failed.
inline constexpr MessageText kInterruptedNotCreated{"export.outcome.interruptedNotCreated",
                                                    {"Export byl přerušen. Cílový soubor nebyl vytvořen."},
                                                    {"The export was interrupted. The target file was not created."}};
inline constexpr MessageText kInterruptedUnchanged{
    "export.outcome.interruptedUnchanged",
    {"Export byl přerušen. Původní soubor \u201E%1\u201C zůstal beze změny."},
    {"The export was interrupted. The original file \u201C%1\u201D stayed unchanged."}};
// A run that ended before it knew what became of its target (the source would not open).
inline constexpr MessageText kNotCompleted{
    "export.notCompleted", {"Export nebyl dokončen."}, {"The export was not completed."}};
// A run stopped before it knew its target.
inline constexpr MessageText kInterrupted{
    "export.interrupted", {"Export byl přerušen."}, {"The export was interrupted."}};
// The failure's reason, then what became of the target, on lines of their own.
inline constexpr MessageText kReasonAndOutcome{"export.reasonAndOutcome", {"%1\r\n%2"}, {"%1\r\n%2"}};

// Failures of the run.
inline constexpr MessageText kOutOfMemory{"export.outOfMemory", {"Nedostatek paměti."}, {"Not enough memory."}};
// %1 is the reason, given without a full stop because the template adds one.
inline constexpr MessageText kCheckFailed{
    "export.checkFailed", {"Kontrola zapsaného souboru selhala: %1."}, {"The check of the written file failed: %1."}};
// Takes no reason: the file could be read, but its row counts are not the ones the export wrote.
inline constexpr MessageText kCheckCountsDiffer{
    "export.checkCountsDiffer",
    {"Kontrola zapsaného souboru selhala: počty řádků nesouhlasí se zapsanými."},
    {"The check of the written file failed: the numbers of rows differ from those written."}};
// A fragment without a full stop, so it fits where a template closes the sentence after the
// reason, as the next text does after %1.
inline constexpr MessageText kDiskFullNoReason{
    "export.diskFullNoReason", {"Na disku není místo"}, {"There is no space left on the disk"}};
// Differs from the following text in its advice: here the disk is full, there it may have been
// disconnected. In both, %1 is the reason.
inline constexpr MessageText kDiskRefusedSpace{
    "export.diskRefused.space",
    {"Soubor nelze zapsat na disk: %1. Uvolněte místo na disku, nebo uložte soubor jinam."},
    {"The file cannot be written to the disk: %1. Free some space on the disk, or save the file elsewhere."}};
inline constexpr MessageText kDiskRefusedGone{
    "export.diskRefused.gone",
    {"Soubor nelze zapsat na disk: %1. Zkontrolujte, že je disk připojený, a uložte soubor znovu, případně jinam."},
    {"The file cannot be written to the disk: %1. Check that the disk is connected, and save the file again, or "
     "elsewhere."}};
// SQLite's own three-line text, then the system's reason.
inline constexpr MessageText kSqliteWithCause{"export.sqliteWithCause", {"%1\r\nPříčina: %2."}, {"%1\r\nCause: %2."}};
// The limit comes from RowBatch, which stores a value's length in 32 bits: pushBytes throws with
// this text once a value exceeds 4,294,967,295 bytes.
inline constexpr MessageText kValueTooLong{
    "export.valueTooLong",
    {"Hodnota je delší než 4 GB; Dravelo ji do cílového souboru nezapíše."},
    {"A value is longer than 4 GB; Dravelo does not write it into the target file."}};
// %1 is the offending value as text. The advice sends the user to the source data, since the
// export does not correct it.
inline constexpr MessageText kNotANumber{"export.notANumber",
                                         {"'%1' není platné číslo. Opravte hodnotu v Accessu."},
                                         {"'%1' is not a valid number. Correct the value in Access."}};

// The target file.
inline constexpr MessageText kTargetInUse{
    "target.inUse",
    {"Cílový soubor \u201E%1\u201C právě používá jiný program. Zavřete ho v tom programu, nebo zvolte jiný název."},
    {"The target file \u201C%1\u201D is in use by another program. Close it there, or choose another name."}};
// %2 is a reason set inside the sentence, so it comes without a full stop.
inline constexpr MessageText kTargetCannotCreate{"target.cannotCreate",
                                                 {"Cílový soubor \u201E%1\u201C nelze vytvořit: %2."},
                                                 {"The target file \u201C%1\u201D cannot be created: %2."}};
// Here %2 is a whole sentence with its own full stop, unlike in the text above: the template adds
// none before the advice.
inline constexpr MessageText kTargetBadName{
    "target.badName",
    {"Cílový soubor \u201E%1\u201C nelze vytvořit. %2 Zvolte jiný název."},
    {"The target file \u201C%1\u201D cannot be created. %2 Choose another name."}};
inline constexpr MessageText kTargetIsFolder{"target.isFolder",
                                             {"Cílový soubor \u201E%1\u201C je složka. Zvolte jiný název."},
                                             {"The target file \u201C%1\u201D is a folder. Choose another name."}};
// %1 is the target and %2 the neighbouring file. The user has to move that file, because the
// export would delete it.
inline constexpr MessageText kTargetSideFile{
    "target.sideFile",
    {"Vedle cílového souboru \u201E%1\u201C leží soubor \u201E%2\u201C, který by export smazal. Přesuňte ho jinam, "
     "nebo zvolte jiný název."},
    {"Next to the target file \u201C%1\u201D lies the file \u201C%2\u201D, which the export would delete. Move it "
     "elsewhere, or choose another name."}};
// %1 is the target, %2 its temporary file, %3 the minutes since that file last changed and %4 the
// minutes without a change after which it counts as abandoned. The wording around %4 is plural in
// both languages, so it reads right for two or more.
inline constexpr MessageText kTargetMaybeWritten{
    "target.maybeWritten",
    {"Do cílového souboru \u201E%1\u201C se možná právě ukládá jinde (dočasný soubor \u201E%2\u201C se naposledy "
     "změnil před %3 min). Na tomto disku nelze poznat, zda ukládání ještě běží: dočasný soubor se smí považovat za "
     "opuštěný až po %4 minutách bez změny. Počkejte, nebo zvolte jiný název."},
    {"The target file \u201C%1\u201D may be being saved elsewhere right now (the temporary file \u201C%2\u201D last "
     "changed %3 min ago). On this disk it cannot be told whether that saving still goes on: the temporary file may "
     "be taken for abandoned only after %4 minutes without a change. Wait, or choose another name."}};
// %1 is the chosen target, which is the very file being read; saving there would destroy the
// source.
inline constexpr MessageText kTargetIsSource{
    "target.isSource",
    {"Cílový soubor \u201E%1\u201C je otevřená zdrojová databáze. Zvolte jiný název, zdrojová databáze se nesmí "
     "přepsat."},
    {"The target file \u201C%1\u201D is the open source database. Choose another name, the source database must not "
     "be overwritten."}};
// States the fact alone, with no advice.
inline constexpr MessageText kTargetExists{
    "target.exists", {"Cílový soubor \u201E%1\u201C už existuje."}, {"The target file \u201C%1\u201D already exists."}};
// Names the target and gives the reason in %2, where the kDiskRefused texts name no file but
// advise what to do.
inline constexpr MessageText kTargetCannotFlush{"target.cannotFlush",
                                                {"Cílový soubor \u201E%1\u201C nelze zapsat na disk: %2."},
                                                {"The target file \u201C%1\u201D cannot be written to the disk: %2."}};
// %1 is the temporary file, not the target.
inline constexpr MessageText kTemporaryReplaced{
    "target.temporaryReplaced",
    {"Dočasný soubor \u201E%1\u201C byl během exportu smazán nebo nahrazen."},
    {"The temporary file \u201C%1\u201D was deleted or replaced during the export."}};
// %1 is the source database, not the target, which the text leaves unnamed. SQLite names a journal
// after its database, so a target "a.db" has "a.db-journal"; a source of that name would be
// deleted as a leftover.
inline constexpr MessageText kJournalIsSource{
    "target.journalIsSource",
    {"Soubor \u201E%1\u201C je otevřená zdrojová databáze a jmenuje se jako deník cílového souboru, který by se "
     "smazal. Zvolte jiný název cílového souboru."},
    {"The file \u201C%1\u201D is the open source database and is named like the target file's journal, which would "
     "be deleted. Choose another name for the target file."}};
// %1 is the leftover file itself and %2 the reason, without a full stop.
inline constexpr MessageText kOldJournalStays{"target.oldJournalStays",
                                              {"Starý soubor \u201E%1\u201C nelze smazat: %2."},
                                              {"The old file \u201C%1\u201D cannot be deleted: %2."}};

}  // namespace dravelo::exporter::texts

/*
 * Defines message constants that pair a dotted key with a Czech and an English template, where %1
 * and %2 mark the arguments. The functions in SourceMessages.cpp fill many of them by position, so
 * the order of arguments there has to match the numbers here, and both languages of a text use the
 * same numbers. Some texts are only fragments for others: a place such as "in the table Spotrebic"
 * becomes %2 of a column message. Several without a placeholder are thrown just as they stand.
 */
#pragma once
// The source layer's texts for the user, each in Czech and English: the one place of every
// message of the queries and of opening the source file.
#include "common/Message.h"

namespace dravelo::source::texts {

// Where a result's columns come from, as an argument of the texts below.
inline constexpr MessageText kInTable{"source.place.table", {"v tabulce %1"}, {"in the table %1"}};
// Takes no argument, because the measurement query joins three fixed tables and its place names
// them together. Like kInTable it is a phrase without a capital or full stop, since it lands in
// the middle of another sentence.
inline constexpr MessageText kInMeasurementQuery{
    "source.place.measurements",
    {"v dotazu na měření (tabulky Mereni, RevTechnik a MerPristroj)"},
    {"in the measurement query (the tables Mereni, RevTechnik and MerPristroj)"}};
// The fallback of queryPlace for a query kind that none of its cases names.
inline constexpr MessageText kInQuery{"source.place.query", {"v dotazu"}, {"in the query"}};

// Tables and columns the queries need.
inline constexpr MessageText kMissingTable{
    "source.missingTable",
    {"Tabulka %1 v databázi %2 chybí. Otevřete databázi, ve které tato tabulka je."},
    {"The table %1 is missing from the database %2. Open a database that has this table."}};
// Takes only the table's name: linkedTableMessage picks this text when the link is marked as ODBC,
// and then no file is named to the user.
inline constexpr MessageText kLinkedTableOdbc{
    "source.linkedTable.odbc",
    {"Tabulka %1 je propojená se zdrojem dat ODBC; otevřete databázi, ve které je uložena."},
    {"The table %1 is linked to an ODBC data source; open the database it is stored in."}};
// %2 is the link's target, or kOtherDatabase when the link records none.
inline constexpr MessageText kLinkedTableFile{"source.linkedTable.file",
                                              {"Tabulka %1 je propojená se souborem %2; otevřete přímo ten soubor."},
                                              {"The table %1 is linked to the file %2; open that file itself."}};
// A fragment for %2 of kLinkedTableFile. The Czech is in the genitive so that it can follow "se
// souborem"; a change to either text has to keep the two fitting together.
inline constexpr MessageText kOtherDatabase{
    "source.linkedTable.otherDatabase", {"jiné databáze"}, {"another database"}};
// %2: a place (kInTable, kInMeasurementQuery).
inline constexpr MessageText kMissingColumn{"source.missingColumn",
                                            {"Sloupec %1 %2 chybí. Otevřete databázi, ve které tento sloupec je."},
                                            {"The column %1 %2 is missing. Open a database that has this column."}};
// Raised from the column's type before any row is read, so it appears even for an empty table. For
// Zakaznik_id it begins "The column Zakaznik_id in the table Spotrebic is not a number"; %2 is the
// whole phrase "in the table Spotrebic", so the template must not add "in" itself.
inline constexpr MessageText kCriteriaColumn{
    "source.criteriaColumn",
    {"Sloupec %1 %2 není číselný, takže podle něj nelze vybírat. Změňte v Accessu jeho typ na číslo."},
    {"The column %1 %2 is not a number, so rows cannot be chosen by it. Change its type to a number in Access."}};

// The measurement query's arithmetic and joins.
inline constexpr MessageText kTextNotANumber{
    "source.textNotANumber",
    {"Hodnota '%1' v tabulce Mereni není číslo, takže ji dotaz na měření nemůže sečíst. Opravte ji v Accessu na "
     "číslo."},
    {"The value '%1' in the table Mereni is not a number, so the measurement query cannot add it. Correct it to a "
     "number in Access."}};
// Blames the type of the columns, where kTextNotANumber blames a single value and quotes it. The
// remedy differs accordingly: change the type here, correct the one value there.
inline constexpr MessageText kExpressionTypeMismatch{
    "source.expressionTypeMismatch",
    {"Sloupce, které dotaz na měření sčítá (tabulka Mereni), mají typ, který sečíst nelze. Změňte v Accessu jejich "
     "typ na číslo."},
    {"The columns the measurement query adds (the table Mereni) have a type that cannot be added. Change their type "
     "to a number in Access."}};
// Concerns the joins inside the measurement query. The match of measurements to appliances has its
// own text, kApplianceIdTypeMismatch, because the user has to change other columns.
inline constexpr MessageText kJoinTypeMismatch{
    "source.joinTypeMismatch",
    {"Sloupce, které spojují tabulku Mereni s tabulkami RevTechnik a MerPristroj, mají různé datové typy. "
     "Sjednoťte v Accessu jejich typy (číslo s číslem, text s textem)."},
    {"The columns that join the table Mereni with the tables RevTechnik and MerPristroj have different data types. "
     "Make their types the same in Access (number with number, text with text)."}};
// Names both columns with their tables, since a mismatch can be mended on either side; what counts
// is that the two types agree.
inline constexpr MessageText kApplianceIdTypeMismatch{
    "source.applianceIdTypeMismatch",
    {"Sloupec Spotrebic_id v tabulce Mereni a sloupec Id v tabulce Spotrebic mají různé datové typy, takže měření "
     "nelze přiřadit ke spotřebičům. Sjednoťte v Accessu jejich typy (číslo s číslem, text s textem)."},
    {"The column Spotrebic_id in the table Mereni and the column Id in the table Spotrebic have different data "
     "types, so measurements cannot be matched to appliances. Make their types the same in Access (number with "
     "number, text with text)."}};
inline constexpr MessageText kOverflow{
    "source.overflow",
    {"Výsledek výpočtu v dotazu na měření je příliš velké číslo. Opravte v Accessu příliš velké hodnoty v tabulce "
     "Mereni."},
    {"A result of the measurement query is too large a number. Correct the too large values of the table Mereni in "
     "Access."}};
// This and kKalListAmbiguous cover the two ways the column can fail to be found in exactly one of
// the three tables: here in none, there in two or three.
inline constexpr MessageText kKalListMissing{
    "source.kalListMissing",
    {"Sloupec KalList není v žádné z tabulek Mereni, RevTechnik a MerPristroj. Otevřete databázi, ve které ho jedna "
     "z nich má."},
    {"The column KalList is in none of the tables Mereni, RevTechnik and MerPristroj. Open a database where one of "
     "them has it."}};
inline constexpr MessageText kKalListAmbiguous{
    "source.kalListAmbiguous",
    {"Sloupec KalList je ve více tabulkách z Mereni, RevTechnik a MerPristroj, takže není jasné, který číst. "
     "Ponechte ho v Accessu jen v jedné z nich."},
    {"The column KalList is in more than one of the tables Mereni, RevTechnik and MerPristroj, so it is not clear "
     "which to read. Keep it in only one of them in Access."}};
// %1 is the text as it was given, in quotes so that an empty one or stray blanks can be seen. An
// Id of "12a" gives "The Id '12a' is not a whole number to search by."
inline constexpr MessageText kNotAnInteger{
    "source.notAnInteger",
    {"Id '%1' není celé číslo, podle kterého by šlo hledat. Opravte ho v Accessu."},
    {"The Id '%1' is not a whole number to search by. Correct it in Access."}};
// Thrown at the end of runQuery, which is reached only when no case of its switch has returned a
// result.
inline constexpr MessageText kUnknownQuery{"source.unknownQuery",
                                           {"Vnitřní chyba programu: neznámý dotaz."},
                                           {"Internal error of the program: unknown query."}};

// A value of a column read as what it cannot be: %1 the column, %2 its place.
inline constexpr MessageText kTooLargeForInteger{
    "source.tooLargeForInteger",
    {"Hodnota ve sloupci %1 %2 je na celé číslo příliš velká. Opravte ji v Accessu."},
    {"The value in the column %1 %2 is too large for a whole number. Correct it in Access."}};
// Asks for another column type, while kTooLargeForInteger asks for one value to be corrected:
// there the type is numeric enough but the number does not fit.
inline constexpr MessageText kNotReadableAsInteger{
    "source.wrongType.integer",
    {"Sloupec %1 %2 nelze číst jako celé číslo. Změňte v Accessu jeho typ na číslo."},
    {"The column %1 %2 cannot be read as a whole number. Change its type to a number in Access."}};
inline constexpr MessageText kNotReadableAsNumberOrText{
    "source.wrongType.numberOrText",
    {"Sloupec %1 %2 nelze číst jako číslo ani text. Změňte v Accessu jeho typ na číslo nebo text."},
    {"The column %1 %2 can be read neither as a number nor as text. Change its type to a number or text in "
     "Access."}};
inline constexpr MessageText kNotReadableAsBoolean{
    "source.wrongType.boolean",
    {"Sloupec %1 %2 nelze číst jako ano/ne. Změňte v Accessu jeho typ na Ano/Ne."},
    {"The column %1 %2 cannot be read as yes/no. Change its type to Yes/No in Access."}};
inline constexpr MessageText kNotReadableAsDate{
    "source.wrongType.date",
    {"Sloupec %1 %2 nelze číst jako datum. Změňte v Accessu jeho typ na Datum a čas."},
    {"The column %1 %2 cannot be read as a date. Change its type to Date/Time in Access."}};

// Opening the source file.
inline constexpr MessageText kNoFileGiven{"source.noFileGiven", {"Není zadán žádný soubor."}, {"No file is given."}};
// Carries its own advice and is used alone, unlike kNoFileGiven and kNotAFile, which are bare
// statements placed inside a shared text that adds what to do next.
inline constexpr MessageText kFileNotFound{"source.fileNotFound",
                                           {"Soubor %1 neexistuje. Zkontrolujte cestu a název souboru."},
                                           {"The file %1 does not exist. Check the path and the name of the file."}};
// %2 is the system's reason for the error number, put between the colon and the full stop. It
// covers a failed look-up of the path for reasons other than "not found" as well as a refused
// opening.
inline constexpr MessageText kCannotOpenFile{
    "source.cannotOpenFile",
    {"Soubor %1 nelze otevřít: %2. Zkontrolujte, že máte právo ho číst a že ho nemá zamčený jiný program."},
    {"The file %1 cannot be opened: %2. Check that you may read it and that no other program has it locked."}};
// Used for what is neither a regular file nor a folder. The check comes before the opening, which
// could wait forever on a pipe.
inline constexpr MessageText kNotAFile{
    "source.notAFile", {"%1 není soubor, ale zařízení nebo roura."}, {"%1 is not a file but a device or a pipe."}};
// Raised after the reader has opened the database and found that it has a password.
// SourceMessages.h also gives this text the name kNotAValidPassword, a reference to the same
// object.
inline constexpr MessageText kPasswordProtected{
    "source.passwordProtected",
    {"Databáze je chráněná heslem. Odstraňte heslo v Accessu a otevřete ji znovu."},
    {"The database is protected by a password. Remove the password in Access and open it again."}};
// Sent as SourceChangedError rather than plain SourceError, when the held file's stamp differs
// from the one taken at the start or can no longer be read.
inline constexpr MessageText kSourceChanged{"source.changed",
                                            {"Zdrojová databáze se během exportu změnila."},
                                            {"The source database changed during the export."}};

// Misuse of the connection or a data set by the program itself; %1 the data set's name.
inline constexpr MessageText kOtherDatabaseOpen{
    "source.internal.otherDatabaseOpen",
    {"Vnitřní chyba programu: je otevřená jiná databáze, nejdřív ji zavřete."},
    {"Internal error of the program: another database is open, close it first."}};
// The opposite of kQueryNotOpen: this one is for a step that needs the query closed, the other for
// a step that needs it open.
inline constexpr MessageText kQueryOpen{"source.internal.queryOpen",
                                        {"Vnitřní chyba programu (%1): dotaz je otevřený, nejdřív ho zavřete."},
                                        {"Internal error of the program (%1): the query is open, close it first."}};
inline constexpr MessageText kNoQuerySet{"source.internal.noQuerySet",
                                         {"Vnitřní chyba programu (%1): dotaz není zadaný."},
                                         {"Internal error of the program (%1): no query is set."}};
inline constexpr MessageText kDatabaseNotOpen{"source.internal.databaseNotOpen",
                                              {"Vnitřní chyba programu (%1): databáze není otevřená."},
                                              {"Internal error of the program (%1): the database is not open."}};
inline constexpr MessageText kQueryNotOpen{"source.internal.queryNotOpen",
                                           {"Vnitřní chyba programu (%1): dotaz není otevřený."},
                                           {"Internal error of the program (%1): the query is not open."}};
// Not to be confused with kMissingColumn, which tells the user that the database lacks a column.
// This one reports the program asking a data set for a column it does not have; %2 is that column.
inline constexpr MessageText kNoSuchColumn{"source.internal.noSuchColumn",
                                           {"Vnitřní chyba programu (%1): sloupec %2 neexistuje."},
                                           {"Internal error of the program (%1): there is no column %2."}};
inline constexpr MessageText kNoSuchRow{"source.internal.noSuchRow",
                                        {"Vnitřní chyba programu (%1): řádek %2 neexistuje."},
                                        {"Internal error of the program (%1): there is no row %2."}};

}  // namespace dravelo::source::texts

#pragma once
// The Access reader's texts for the user, each in Czech and English: the one place of every
// message of the reader. Each names the file and says what to do.
#include "common/Message.h"

namespace dravelo::access::texts {

// Opening and looking at the file; %1 the file's name, %2 the system's reason.
inline constexpr MessageText kCannotOpen{
    "access.cannotOpen",
    {"Soubor %1 nelze otevřít: %2. Zkontrolujte, že soubor existuje a že máte právo ho číst."},
    {"The file %1 cannot be opened: %2. Check that the file exists and that you may read it."}};
inline constexpr MessageText kCannotRead{
    "access.cannotRead",
    {"Soubor %1 nelze přečíst: %2. Zkontrolujte disk nebo médium, na kterém soubor je, a otevřete ho znovu."},
    {"The file %1 cannot be read: %2. Check the disk or medium the file is on, and open it again."}};
// %1 the page, %2 the file's name, %3 the system's reason.
inline constexpr MessageText kCannotReadPage{
    "access.cannotReadPage",
    {"Stránku %1 souboru %2 nelze přečíst: %3. Zkontrolujte disk nebo médium, na kterém soubor je, a otevřete ho "
     "znovu."},
    {"Page %1 of the file %2 cannot be read: %3. Check the disk or medium the file is on, and open it again."}};
inline constexpr MessageText kShrank{
    "access.shrank",
    {"Soubor %1 se během čtení zkrátil. Počkejte, až ho jiný program dopíše, a otevřete ho znovu."},
    {"The file %1 became shorter while it was read. Wait until the other program has finished writing it, and open "
     "it again."}};

// A file that is no Access database; the advice to open one follows (common's kThenOpenAccessFile).
inline constexpr MessageText kFolder{
    "access.folder", {"Složka %1 není databáze Accessu."}, {"The folder %1 is not an Access database."}};
inline constexpr MessageText kNotAFile{
    "access.notAFile", {"%1 není soubor, ale zařízení nebo roura."}, {"%1 is not a file but a device or a pipe."}};
inline constexpr MessageText kEmpty{"access.empty",
                                    {"Soubor %1 je prázdný, není to databáze Accessu."},
                                    {"The file %1 is empty, it is not an Access database."}};
inline constexpr MessageText kNotAccess{
    "access.notAccess", {"Soubor %1 není databáze Accessu."}, {"The file %1 is not an Access database."}};

// The file's header.
inline constexpr MessageText kUnknownVersion{
    "access.unknownVersion",
    {"Soubor %1 má neznámou verzi formátu Accessu (bajt verze %2). Uložte databázi v Accessu jako .accdb nebo .mdb "
     "a otevřete ji znovu."},
    {"The file %1 has an unknown version of the Access format (version byte %2). Save the database in Access as "
     ".accdb or .mdb and open it again."}};
inline constexpr MessageText kEncrypted{
    "access.encrypted",
    {"Databáze %1 je zašifrovaná heslem. Odstraňte heslo v Accessu a otevřete ji znovu."},
    {"The database %1 is encrypted with a password. Remove the password in Access and open it again."}};
// %2 the code page, %3 why it cannot be read.
inline constexpr MessageText kCodePageUnreadable{
    "access.codePageUnreadable",
    {"Texty databáze %1 jsou v kódové stránce %2, kterou nelze číst: %3. Převeďte databázi v Accessu do formátu "
     "Access 2000 nebo novějšího a otevřete ji znovu."},
    {"The texts of the database %1 are in the code page %2, which cannot be read: %3. Convert the database in "
     "Access to the format of Access 2000 or later and open it again."}};
// Why a code page cannot be read, its subject the code page.
inline constexpr MessageText kCodePageNotSingleByte{
    "access.codePage.notSingleByte", {"není jednobajtová"}, {"it is not a single-byte one"}};
inline constexpr MessageText kCodePageUnknownToSystem{
    "access.codePage.unknownToSystem", {"systém ji nezná"}, {"the system does not know it"}};
// Said after the reason when the header names no code page.
inline constexpr MessageText kCodePageOfSortOrder{
    "access.codePageOfSortOrder",
    {"%1 (hlavička kódovou stránku neuvádí, tato patří k řazení databáze)"},
    {"%1 (the header names no code page, this one belongs to the database's sort order)"}};
inline constexpr MessageText kTruncated{
    "access.truncated",
    {"Soubor %1 je zkrácený (má jen %2 bajtů). Otevřete úplnou kopii databáze, například zálohu."},
    {"The file %1 is truncated (it has only %2 bytes). Open a complete copy of the database, such as a backup."}};

// What was read where damage was found; %1 the table.
inline constexpr MessageText kTableData{"access.context.data", {"data tabulky %1"}, {"data of the table %1"}};
inline constexpr MessageText kTableLongValue{
    "access.context.longValue", {"dlouhá hodnota v tabulce %1"}, {"a long value in the table %1"}};
inline constexpr MessageText kTablePageMap{
    "access.context.pageMap", {"mapa stránek tabulky %1"}, {"the page map of the table %1"}};
inline constexpr MessageText kTableDefinition{
    "access.context.definition", {"definice tabulky %1"}, {"the definition of the table %1"}};

// Damage found while reading; %1 the file's name, %2 the page, %3 what was read there, %4 what
// is wrong with it.
inline constexpr MessageText kDamaged{
    "access.damaged",
    {"Soubor %1 je poškozený (stránka %2, %3). Opravte ho v Accessu příkazem Zkomprimovat a opravit databázi, nebo "
     "otevřete jeho zálohu."},
    {"The file %1 is damaged (page %2, %3). Repair it in Access with the command Compact and Repair Database, or "
     "open its backup."}};
inline constexpr MessageText kDamagedDetail{
    "access.damagedDetail",
    {"Soubor %1 je poškozený (stránka %2, %3: %4). Opravte ho v Accessu příkazem Zkomprimovat a opravit databázi, "
     "nebo otevřete jeho zálohu."},
    {"The file %1 is damaged (page %2, %3: %4). Repair it in Access with the command Compact and Repair Database, "
     "or open its backup."}};
inline constexpr MessageText kBeyondEnd{
    "access.beyondEnd",
    {"Soubor %1 je zkrácený nebo poškozený (stránka %2, %3, leží za koncem souboru). Otevřete úplnou kopii "
     "databáze, například zálohu."},
    {"The file %1 is truncated or damaged (page %2, %3, lies beyond the end of the file). Open a complete copy of "
     "the database, such as a backup."}};
// What is wrong with a long value; %1 its length in bytes.
inline constexpr MessageText kValueLargerThanFile{"access.damaged.valueLargerThanFile",
                                                  {"hodnota o %1 bajtech je větší než celý soubor"},
                                                  {"a value of %1 bytes is larger than the whole file"}};
inline constexpr MessageText kLongValuesShareData{
    "access.damaged.longValuesShareData", {"dlouhé hodnoty sdílejí svá data"}, {"long values share their data"}};
// %1 the table, %2 the file's name, %3 the limit in MB.
inline constexpr MessageText kLongValuesTooLarge{
    "access.longValuesTooLarge",
    {"Řádek tabulky %1 v databázi %2 má dlouhé hodnoty větší než %3 MB; Dravelo takový řádek nepřečte. "
     "Zkontrolujte, zda soubor není poškozený (Zkomprimovat a opravit databázi)."},
    {"A row of the table %1 in the database %2 has long values larger than %3 MB; Dravelo does not read such a "
     "row. Check whether the file is damaged (Compact and Repair Database)."}};

}  // namespace dravelo::access::texts

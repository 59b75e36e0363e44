/*
 * Gives each text as a compile-time constant made of a key and two lists of wordings, Czech first
 * and English second. The key is "cli." plus the constant's name without its k, so the two have to
 * be renamed together. Placeholders such as %1 stand for values filled in later, and both
 * languages use the same set, so a change in one wording needs the same placeholders in the other.
 * A counted message lists its plural forms in order, singular first: three for Czech, two for
 * English. Being inline, the constants can be included by several source files without duplicate
 * definitions.
 */
#pragma once
// The command-line tool's own texts, each in Czech and English: its usage, its summaries and its
// complaints. The core's messages come from the core's catalogues.
#include "common/Message.h"

namespace dravelo::cli::texts {

// Adjacent literals join into one string per language, so each line needs its own \n. The text
// already ends with a newline, unlike the other messages here. Modes and options named in the
// complaints below have to match this list.
inline constexpr MessageText kUsage{
    "cli.usage",
    {"Použití:\n"
     "  dravelo-export ZDROJ.mdb                   seznam zákazníků, řádek \"Id=Firma\" na zákazníka\n"
     "  dravelo-export ZDROJ.mdb ID [CIL.sqlite]   export zákazníka ID (bez CIL: navržený název\n"
     "                                             z názvu firmy + \".sqlite\" v aktuální složce)\n"
     "  dravelo-export ZDROJ.mdb --all [SLOZKA]    export všech zákazníků do složky (výchozí: aktuální)\n"
     "  dravelo-export ZDROJ.mdb --tables          tabulky databáze: \"název<TAB>počet řádků\"\n"
     "  dravelo-export ZDROJ.mdb --dump TABULKA    řádky tabulky jako JSON, jeden řádek na záznam\n"
     "ZDROJ je databáze MS Access: .mdb (Access 97 až 2003) nebo .accdb (Access 2007 a novější).\n"
     "Volby:\n"
     "  --force         přepíše existující cílový soubor\n"
     "  -q, --quiet     nevypisuje průběh\n"
     "  -h, --help      tato nápověda\n"
     "  --version       verze programu\n"},
    {"Usage:\n"
     "  dravelo-export SOURCE.mdb                    the customer list, a line \"Id=Company\" per customer\n"
     "  dravelo-export SOURCE.mdb ID [TARGET.sqlite] export of customer ID (without TARGET: a name made\n"
     "                                               of the company's name + \".sqlite\" in the current folder)\n"
     "  dravelo-export SOURCE.mdb --all [FOLDER]     export of every customer into a folder (default: current)\n"
     "  dravelo-export SOURCE.mdb --tables           the database's tables: \"name<TAB>number of rows\"\n"
     "  dravelo-export SOURCE.mdb --dump TABLE       the table's rows as JSON, one line per record\n"
     "SOURCE is an MS Access database: .mdb (Access 97 to 2003) or .accdb (Access 2007 and later).\n"
     "Options:\n"
     "  --force         overwrites an existing target file\n"
     "  -q, --quiet     shows no progress\n"
     "  -h, --help      this help\n"
     "  --version       the program's version\n"}};

// Wrong usage.
inline constexpr MessageText kDumpNeedsTable{
    "cli.dumpNeedsTable", {"Volba --dump potřebuje název tabulky."}, {"The option --dump needs a table name."}};
// %1 stands for the rejected option.
inline constexpr MessageText kUnknownOption{"cli.unknownOption", {"Neznámá volba %1."}, {"Unknown option %1."}};
// Names only the three modes; --force and --quiet modify a run and are not part of this rule.
inline constexpr MessageText kModesExclusive{"cli.modesExclusive",
                                             {"Volby --all, --tables a --dump nelze kombinovat."},
                                             {"The options --all, --tables and --dump cannot be combined."}};
// Every form in kUsage starts with the source.
inline constexpr MessageText kNoSource{
    "cli.noSource", {"Chybí zdrojová databáze."}, {"The source database is missing."}};
// After --all the place of the ID belongs to the folder, so "SOURCE.mdb --all 5 out.sqlite" has
// one argument too many.
inline constexpr MessageText kAllTakesFolder{
    "cli.allTakesFolder", {"Za --all může stát jen cílová složka."}, {"Only a target folder may follow --all."}};
// The longest form in kUsage has three: source, ID and target.
inline constexpr MessageText kTooManyArguments{
    "cli.tooManyArguments", {"Příliš mnoho argumentů."}, {"Too many arguments."}};
// The quotes keep an empty or blank argument visible. A folder given without --all lands in the
// ID's place, so "SOURCE.mdb out" fits this complaint: not 'out'.
inline constexpr MessageText kIdNotNumber{"cli.idNotNumber",
                                          {"Id zákazníka musí být celé číslo, ne '%1'."},
                                          {"The customer's Id must be a whole number, not '%1'."}};

// Failures.
inline constexpr MessageText kConnectionFailed{
    "cli.connectionFailed", {"Selhalo připojení k databázi. %1"}, {"Connecting to the database failed. %1"}};
// --force is spelled the same in both languages because it is typed literally.
inline constexpr MessageText kTargetExists{"cli.targetExists",
                                           {"Soubor %1 existuje. Přepsat ho lze volbou --force."},
                                           {"The file %1 exists. The option --force overwrites it."}};
// For an Id that is a number but matches no customer; kIdNotNumber covers the malformed one.
inline constexpr MessageText kNoSuchCustomer{
    "cli.noSuchCustomer",
    {"Zákazník s Id %1 v databázi není. Seznam zákazníků vypíše dravelo-export jen s názvem databáze."},
    {"There is no customer with the Id %1 in the database. dravelo-export with only the database's name lists "
     "the customers."}};
// Suggests no option, since --force concerns existing files only.
inline constexpr MessageText kNoSuchFolder{
    "cli.noSuchFolder", {"Složka %1 neexistuje."}, {"The folder %1 does not exist."}};
// The variant for a failure with no known cause to show.
inline constexpr MessageText kOutputFailed{
    "cli.outputFailed", {"Výstup programu nelze zapsat."}, {"The program's output cannot be written."}};
// The template adds the final full stop, so the cause in %1 should come without one. In
// kConnectionFailed %1 follows a finished sentence and brings its own.
inline constexpr MessageText kOutputFailedBecause{
    "cli.outputFailedBecause", {"Výstup programu nelze zapsat: %1."}, {"The program's output cannot be written: %1."}};

// Quoted because Access table names may contain spaces.
inline constexpr MessageText kNoSuchTable{
    "cli.noSuchTable",
    {"Tabulka '%1' v databázi není. Tabulky databáze vypíše volba --tables"},
    {"There is no table '%1' in the database. The option --tables lists the database's tables"}};

// Summaries.
inline constexpr MessageText kExported{"cli.exported",
                                       {"Konverze je dokončena. %1: spotřebičů %2, měření %3"},
                                       {"The conversion is complete. %1: appliances %2, measurements %3"}};
// %2 and %3 are names without the extension, which the text appends: passing "Firma.sqlite" would
// show "Firma.sqlite.sqlite".
inline constexpr MessageText kNameShared{
    "cli.nameShared",
    {"Zákazník %1: navržený název %2.sqlite má i jiný zákazník, ukládá se jako %3.sqlite."},
    {"Customer %1: another customer has the proposed name %2.sqlite too, it is saved as %3.sqlite."}};
// Counted by the customers named (%1) that failed for one reason (%2).
inline constexpr MessageText kCannotSave{
    "cli.cannotSave",
    {"Nelze uložit zákazníka %1: %2", "Nelze uložit zákazníky %1: %2", "Nelze uložit zákazníky %1: %2"},
    {"Cannot save the customer %1: %2", "Cannot save the customers %1: %2"}};
// Counted by all the customers.
inline constexpr MessageText kFinishedOf{
    "cli.finishedOf",
    {"Dokončeno %1 z %n zákazníků.", "Dokončeno %1 z %n zákazníků.", "Dokončeno %1 z %n zákazníků."},
    {"Finished %1 of %n customer.", "Finished %1 of %n customers."}};
// %n, the total, selects the plural form, not the failures in %1: one failure among 30 gives
// "Failed to export 1 of 30 customers."
inline constexpr MessageText kFailedOf{
    "cli.failedOf",
    {"Nepodařilo se exportovat %1 z %n zákazníků.", "Nepodařilo se exportovat %1 z %n zákazníků.",
     "Nepodařilo se exportovat %1 z %n zákazníků."},
    {"Failed to export %1 of %n customer.", "Failed to export %1 of %n customers."}};

}  // namespace dravelo::cli::texts

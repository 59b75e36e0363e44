#include "source/SourceMessages.h"

#include "common/Utf8.h"
#include "platform/SystemError.h"
#include "source/SourceDatabase.h"

namespace dravelo::source::detail {

namespace {

constexpr const char* kOpenAccessFile = "Otevřete soubor databáze Accessu (.mdb nebo .accdb).";

}  // namespace

const char* const kExpressionTypeMismatch =
    "Sloupce, které dotaz na měření sčítá (tabulka Mereni), mají typ, který sečíst nelze. Změňte v Accessu "
    "jejich typ na číslo.";
const char* const kJoinTypeMismatch =
    "Sloupce, které spojují tabulku Mereni s tabulkami RevTechnik a MerPristroj, mají různé datové typy. "
    "Sjednoťte v Accessu jejich typy (číslo s číslem, text s textem).";
const char* const kApplianceIdTypeMismatch =
    "Sloupec Spotrebic_id v tabulce Mereni a sloupec Id v tabulce Spotrebic mají různé datové typy, takže měření "
    "nelze přiřadit ke spotřebičům. Sjednoťte v Accessu jejich typy (číslo s číslem, text s textem).";
const char* const kOverflow =
    "Výsledek výpočtu v dotazu na měření je příliš velké číslo. Opravte v Accessu příliš velké hodnoty "
    "v tabulce Mereni.";
const char* const kKalListMissing =
    "Sloupec KalList není v žádné z tabulek Mereni, RevTechnik a MerPristroj. Otevřete databázi, ve které ho jedna "
    "z nich má.";
const char* const kKalListAmbiguous =
    "Sloupec KalList je ve více tabulkách z Mereni, RevTechnik a MerPristroj, takže není jasné, který číst. "
    "Ponechte ho v Accessu jen v jedné z nich.";
const char* const kUnknownQuery = "Vnitřní chyba programu: neznámý dotaz.";
const char* const kNotAValidPassword = "Databáze je chráněná heslem. Odstraňte heslo v Accessu a otevřete ji znovu.";
const char* const kSourceChanged = "Zdrojová databáze se během exportu změnila.";

std::string queryPlace(QueryKind query) {
  switch (query) {
    case QueryKind::CustomerList:
    case QueryKind::CustomerRow:
      return tablePlace("Zakaznik");
    case QueryKind::Appliances:
    case QueryKind::ActiveAppliances:
    case QueryKind::ColumnProbe:
      return tablePlace("Spotrebic");
    case QueryKind::Measurements:
      return "v dotazu na měření (tabulky Mereni, RevTechnik a MerPristroj)";
  }
  return "v dotazu";
}

std::string tablePlace(const std::string& table) { return "v tabulce " + table; }

std::string missingTableMessage(const std::string& table, const std::string& fileName) {
  return "Tabulka " + table + " v databázi " + fileName + " chybí. Otevřete databázi, ve které tato tabulka je.";
}

std::string linkedTableMessage(const access::LinkedTableInfo& link) {
  if (link.odbc) {
    return "Tabulka " + link.name + " je propojená se zdrojem dat ODBC; otevřete databázi, ve které je uložena.";
  }
  const std::string target = link.target.empty() ? "jiné databáze" : link.target;
  return "Tabulka " + link.name + " je propojená se souborem " + target + "; otevřete přímo ten soubor.";
}

std::string missingColumnMessage(const std::string& column, const std::string& place) {
  return "Sloupec " + column + " " + place + " chybí. Otevřete databázi, ve které tento sloupec je.";
}

std::string criteriaColumnMessage(const std::string& column, const std::string& table) {
  return "Sloupec " + column + " " + tablePlace(table) +
         " není číselný, takže podle něj nelze vybírat. Změňte v Accessu jeho typ na číslo.";
}

std::string textNotANumberMessage(const std::string& text) {
  return "Hodnota '" + text +
         "' v tabulce Mereni není číslo, takže ji dotaz na měření nemůže sečíst. Opravte ji "
         "v Accessu na číslo.";
}

std::string notAnIntegerMessage(const std::string& text) {
  return "Id '" + text + "' není celé číslo, podle kterého by šlo hledat. Opravte ho v Accessu.";
}

std::string cannotFindFileMessage(const std::string& path) {
  if (path.empty()) return "Není zadán žádný soubor. " + std::string(kOpenAccessFile);
  return "Soubor " + utf8::visiblePath(path) + " neexistuje. Zkontrolujte cestu a název souboru.";
}

std::string cannotOpenFileMessage(const std::string& path, int error) {
  return "Soubor " + utf8::visiblePath(path) + " nelze otevřít: " + systemReason(error) +
         ". Zkontrolujte, že máte právo ho číst a že ho nemá zamčený jiný program.";
}

std::string notAFileMessage(const std::string& path) {
  return utf8::visiblePath(path) + " není soubor, ale zařízení nebo roura. " + kOpenAccessFile;
}

std::shared_ptr<const access::Table> requireTable(const access::Database& db, const std::string& name) {
  auto table = db.findTable(name);
  if (!table) {
    if (const access::LinkedTableInfo* link = db.findLinkedTable(name)) throw SourceError(linkedTableMessage(*link));
    throw SourceError(missingTableMessage(name, db.fileName()));
  }
  return table;
}

int requireColumn(const access::Table& table, const std::string& column, const std::string& tableName) {
  const int index = table.findColumn(column);
  if (index < 0) throw SourceError(missingColumnMessage(column, tablePlace(tableName)));
  return index;
}

}  // namespace dravelo::source::detail

/*
 * Builds a table of source files that cannot be worked with, pairing a recipe that creates the
 * file with the exact Czech reason expected for it. The recipes either write raw bytes, have
 * AccessWriter make a sound database, or make a sound one and then patch its bytes on disk.
 * Nothing is written when the table is built; a file appears only when a caller runs a case's
 * make.
 */
#include "FailingSources.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "AccessWriter.h"

namespace dravelo::testsupport {

namespace {

// On Windows a narrow path is in the ANSI code page; ours are UTF-8.
std::filesystem::path utf8Path(const std::string& path) { return std::u8string(path.begin(), path.end()); }

// A customer table as the customer list reads it; `withFirma` false leaves out its Firma column.
TableData customers(bool withFirma) {
  // Columns and cells are appended in step, so the row has a cell for each column in both
  // variants.
  TableData t{"Zakaznik", {{"Id", ColType::Long}}, {{Cell::integer(1)}}};
  if (withFirma) {
    t.columns.push_back({"Firma", ColType::Text, 100});
    t.rows[0].push_back(Cell::text("Elektro Novák s.r.o."));
  }
  return t;
}

// Binary mode keeps the bytes exact, since on Windows text mode would turn "\n" into "\r\n" and
// shift every offset in a patched database.
void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(utf8Path(path), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readBytes(const std::string& path) {
  std::ifstream in(utf8Path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* const kOpenAccessFile = "Otevřete soubor databáze Accessu (.mdb nebo .accdb).";

}  // namespace

const std::vector<FailingSource>& failingSources() {
  // Built on the first call and kept until the program ends, so references to it stay valid.
  // Messages that name their file spell it out, except MissingFile's, which uses the path;
  // renaming a file means changing both places.
  static const std::vector<FailingSource> kCases = {
      {"TextFile", "text.mdb", [](const std::string& path) { writeBytes(path, "Id;Firma\n1;Elektro Novák s.r.o.\n"); },
       true,
       [](const std::string&) { return "Soubor text.mdb není databáze Accessu. " + std::string(kOpenAccessFile); }},
      {"EmptyFile", "prazdny.mdb", [](const std::string& path) { writeBytes(path, ""); }, true,
       [](const std::string&) {
         return "Soubor prazdny.mdb je prázdný, není to databáze Accessu. " + std::string(kOpenAccessFile);
       }},
      {"PasswordProtectedMdb", "heslo.mdb",
       [](const std::string& path) {
         WriterOptions options;
         options.password = "tajne";
         writeAccessFile(path, {customers(true)}, options);
       },
       true,
       [](const std::string&) {
         return std::string("Databáze je chráněná heslem. Odstraňte heslo v Accessu a otevřete ji znovu.");
       }},
      {"OfficeEncryptedAccdb", "sifra.accdb",
       [](const std::string& path) {
         // The writer writes no Office encryption; its mark is the database key in the
         // (masked) header of an .accdb, which an encrypted file has set.
         WriterOptions options;
         options.format = JetFormat::Ace12;
         writeAccessFile(path, {customers(true)}, options);
         std::string bytes = readBytes(path);
         // XOR with a nonzero value changes the byte whatever it held, so no knowledge of the mask
         // is needed.
         bytes[0x3E] = static_cast<char>(bytes[0x3E] ^ 0x5A);
         writeBytes(path, bytes);
       },
       true,
       [](const std::string&) {
         return std::string(
             "Databáze sifra.accdb je zašifrovaná heslem. Odstraňte heslo v Accessu a otevřete ji znovu.");
       }},
      {"DamagedCatalog", "poskozena.mdb",
       [](const std::string& path) {
         writeAccessFile(path, {customers(true)});
         std::string bytes = readBytes(path);
         // Default options give Jet 4 with 4096-byte pages, so page 2 covers bytes 8192 to 12287.
         // Replacing it with equally many zeros leaves the later pages at their offsets, and the
         // message below names that same page.
         bytes.replace(2 * 4096, 4096, 4096, '\0');  // the catalog's definition page
         writeBytes(path, bytes);
       },
       true,
       [](const std::string&) {
         return std::string(
             "Soubor poskozena.mdb je poškozený (stránka 2, definice tabulky MSysObjects). Opravte ho v Accessu "
             "příkazem Zkomprimovat a opravit databázi, nebo otevřete jeho zálohu.");
       }},
      {"MissingTable", "bez-zakazniku.mdb",
       [](const std::string& path) {
         // A sound database with an unrelated table: connecting succeeds, and only reading the
         // customer list fails, hence the false below.
         writeAccessFile(path, {{"Nastaveni", {{"Id", ColType::Long}}, {{Cell::integer(1)}}}});
       },
       false,
       [](const std::string&) {
         return std::string(
             "Tabulka Zakaznik v databázi bez-zakazniku.mdb chybí. Otevřete databázi, ve které tato tabulka je.");
       }},
      {"MissingColumn", "bez-firmy.mdb", [](const std::string& path) { writeAccessFile(path, {customers(false)}); },
       false,
       [](const std::string&) {
         return std::string("Sloupec Firma v tabulce Zakaznik chybí. Otevřete databázi, ve které tento sloupec je.");
       }},
      {"MissingFile", "chybi.mdb", [](const std::string&) {}, true,
       [](const std::string& path) { return "Soubor " + path + " neexistuje. Zkontrolujte cestu a název souboru."; }},
  };
  return kCases;
}

}  // namespace dravelo::testsupport

#include "export/TargetSchema.h"

namespace dravelo {

// Character for character what the readers of the file expect; do not reformat.
const std::array<const char*, 3> kCreateTableStatements = {
    "CREATE TABLE spotrebice (Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, Nazev VARCHAR(30), "
    "Typ VARCHAR(30), Vyrobce VARCHAR(30), KodRFID VARCHAR(30), CarovyKod VARCHAR(30), "
    "InventarniCislo VARCHAR(30), VyrobniCislo VARCHAR(30), Budova VARCHAR(30), Mistnost VARCHAR(30), "
    "HmotnaOdpoved VARCHAR(30), RokVyroby INTEGER, JmenNapeti INTEGER, JmenProud REAL, JmenPrikon INTEGER, "
    "DelkaSitPrivodu REAL, SkupPouz VARCHAR(2), TridaOchrany VARCHAR(4), TypNepripevSpotreb INTEGER, "
    "Sestava INTEGER, Poznamka TEXT )",
    "CREATE TABLE mereni (Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, Spotrebic_id INTEGER NOT NULL, "
    "Revize_Zkouska INTEGER NOT NULL, Prohlidka INTEGER CHECK (Prohlidka IN (0,1)), "
    "PznKProhlidce VARCHAR(255), IzOdpor INTEGER, OdporOchrVodice REAL, DotykProud REAL, RozdilProud REAL, "
    "NahradUnikProud REAL, Datum VARCHAR(10), DatumPristi VARCHAR(10), "
    "ZkouskaChodu INTEGER CHECK (ZkouskaChodu IN (0,1)), PznZkouskaChodu VARCHAR(255), "
    "RevTechnik VARCHAR(255), MerPristroj VARCHAR(255), MerPristroj2 VARCHAR(255), "
    "CelkoveHodnoceni INTEGER CHECK (CelkoveHodnoceni IN (0,1)), "
    "FOREIGN KEY (Spotrebic_id) REFERENCES spotrebice (Id) ON DELETE CASCADE )",
    "CREATE TABLE nastaveni (Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
    "Klic VARCHAR(20) NOT NULL UNIQUE, Hodnota VARCHAR(50) NULL)",
};

}  // namespace dravelo

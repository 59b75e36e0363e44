<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="cs_CZ">
<context>
    <name>Dialogs</name>
    <message>
        <source>O programu</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>DisplayCheck</name>
    <message>
        <source>Okno spusťte v grafickém sezení (na ploše, přes ssh -X); bez displeje jen pro zkoušky
s QT_QPA_PLATFORM=offscreen. Databázi převede i nástroj pro příkazovou řádku:
  %s SOUBOR.mdb
</source>
        <translation>Start the window in a graphical session (on the desktop, over ssh -X); without a display only for tests
with QT_QPA_PLATFORM=offscreen. The command-line tool converts the database too:
  %s FILE.mdb
</translation>
    </message>
    <message>
        <source>Dravelo: Okno nelze otevřít: Qt nemohlo spustit zobrazení na displeji %s (displej neběží, nebo chybí balíček qt6-qpa-plugins).
</source>
        <translation>Dravelo: The window cannot be opened: Qt could not start the display %s (the display is not running, or the package qt6-qpa-plugins is missing).
</translation>
    </message>
    <message>
        <source>Dravelo: Okno nelze otevřít: Qt nemohlo spustit zobrazení (displej neběží, nebo chybí balíček qt6-qpa-plugins).
</source>
        <translation>Dravelo: The window cannot be opened: Qt could not start the display (the display is not running, or the package qt6-qpa-plugins is missing).
</translation>
    </message>
    <message>
        <source> ani </source>
        <translation> or </translation>
    </message>
    <message>
        <source>Dravelo: Nebyl nalezen žádný displej, okno nelze otevřít (není nastavena proměnná %s).
</source>
        <translation>Dravelo: No display was found, the window cannot be opened (the variable %s is not set).
</translation>
    </message>
</context>
<context>
    <name>ExportStatusView</name>
    <message>
        <source>Složku „%1“ se nepodařilo otevřít ve správci souborů.
Otevřete ji prosím ručně.</source>
        <translation>The folder “%1” could not be opened in the file manager.
Please open it yourself.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln spotřebičů</source>
        <translation>
            <numerusform>%Ln appliance</numerusform>
            <numerusform>%Ln appliances</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln vyřazených se neukládá</source>
        <translation>
            <numerusform>%Ln retired one is not saved</numerusform>
            <numerusform>%Ln retired ones are not saved</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln měření</source>
        <translation>
            <numerusform>%Ln measurement</numerusform>
            <numerusform>%Ln measurements</numerusform>
        </translation>
    </message>
    <message>
        <source>Uloženo: </source>
        <translation>Saved: </translation>
    </message>
</context>
<context>
    <name>dravelo::ui::Application</name>
    <message>
        <source>Nedostatek paměti.</source>
        <translation>Not enough memory.</translation>
    </message>
</context>
<context>
    <name>dravelo::ui::ExportController</name>
    <message>
        <source>Nedostatek paměti.</source>
        <translation>Not enough memory.</translation>
    </message>
</context>
<context>
    <name>dravelo::ui::GridReader</name>
    <message>
        <source>Nedostatek paměti.</source>
        <translation>Not enough memory.</translation>
    </message>
    <message>
        <source>Spotřebiče zákazníka se nepodařilo načíst.</source>
        <translation>The customer’s appliances could not be read.</translation>
    </message>
</context>
<context>
    <name>dravelo::ui::MainWindow</name>
    <message>
        <source>Počet záznamů: </source>
        <translation>Records: </translation>
    </message>
    <message>
        <source>Soubor: </source>
        <translation>File: </translation>
    </message>
    <message>
        <source>Selhalo připojení k databázi. Aplikace bude ukončena.</source>
        <translation>Connecting to the database failed. The application will close.</translation>
    </message>
    <message>
        <source>Spusťte Dravelo znovu a otevřete soubor databáze Accessu (.mdb nebo .accdb).</source>
        <translation>Start Dravelo again and open an Access database file (.mdb or .accdb).</translation>
    </message>
    <message>
        <source>Naposledy otevřené</source>
        <translation>Recently opened</translation>
    </message>
    <message>
        <source>Dravelo MS Access do SQLite</source>
        <translation>Dravelo MS Access to SQLite</translation>
    </message>
    <message>
        <source>&amp;Otevřít</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>Výběr zákazníka</source>
        <translation>Choose a customer</translation>
    </message>
    <message>
        <source>&amp;Uložit zákazníka do SQLite…</source>
        <translation>&amp;Save the customer to SQLite…</translation>
    </message>
    <message>
        <source>Stav ukládání</source>
        <translation>Saving status</translation>
    </message>
    <message>
        <source>Průběh ukládání</source>
        <translation>Saving progress</translation>
    </message>
    <message>
        <source>Otevřít &amp;složku</source>
        <translation>Open &amp;folder</translation>
    </message>
    <message>
        <source>Otevřít složku s uloženým souborem</source>
        <translation>Open the folder of the saved file</translation>
    </message>
    <message>
        <source>Spotřebiče zákazníka</source>
        <translation>The customer’s appliances</translation>
    </message>
    <message>
        <source> [verze %1]</source>
        <translation> [version %1]</translation>
    </message>
    <message>
        <source>Vyberte soubor databáze MDB</source>
        <translation>Choose an MDB database file</translation>
    </message>
    <message>
        <source>Databáze MS Access (*.mdb *.accdb)</source>
        <translation>MS Access databases (*.mdb *.accdb)</translation>
    </message>
    <message>
        <source>Databáze „%1“ nebyla nalezena.
Byla odebrána ze seznamu naposledy otevřených.</source>
        <translation>The database “%1” was not found.
It has been removed from the list of recently opened ones.</translation>
    </message>
    <message>
        <source>Dravelo MS Access do SQLite
Verze %1

Převádí zákazníky z databáze MS Access do souborů SQLite.

Licence: MIT

Používá knihovny Qt %2 (LGPL 3) a SQLite %3 (volné dílo)
a písmo Tahoma z projektu Wine (LGPL 2.1).</source>
        <translation>Dravelo MS Access to SQLite
Version %1

Converts customers of an MS Access database into SQLite files.

Licence: MIT

Uses the libraries Qt %2 (LGPL 3) and SQLite %3 (public domain)
and the Tahoma font of the Wine project (LGPL 2.1).</translation>
    </message>
    <message>
        <source>Databázi má otevřenou i jiný program (zámek „%1“).</source>
        <translation>Another program has the database open too (lock “%1”).</translation>
    </message>
    <message>
        <source>Není vybraný zákazník!</source>
        <translation>No customer is chosen!</translation>
    </message>
    <message>
        <source>Database SQLite (*.sqlite)</source>
        <translation>SQLite databases (*.sqlite)</translation>
    </message>
    <message>
        <source>Pozor</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Soubor je odkaz na „%1“. Chcete odkaz nahradit novým souborem?
Soubor, na který odkazuje, zůstane beze změny.</source>
        <translation>The file is a link to “%1”. Do you want to replace the link with a new file?
The file it links to stays unchanged.</translation>
    </message>
    <message>
        <source>Soubor existuje. Chcete tento soubor smazat?</source>
        <translation>The file exists. Do you want to delete this file?</translation>
    </message>
</context>
<context>
    <name>dravelo::ui::ResultTableModel</name>
    <message>
        <source>Ano</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Ne</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>dravelo::ui::SourceOpener</name>
    <message>
        <source>Nedostatek paměti.</source>
        <translation>Not enough memory.</translation>
    </message>
    <message>
        <source>Soubor se nepodařilo přečíst.</source>
        <translation>The file could not be read.</translation>
    </message>
</context>
</TS>
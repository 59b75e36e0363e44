// Connecting: paths as they stand, every reason to refuse a file, no partial state after a
// refusal, closing, and the real Access files.
#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "SourceFixture.h"
#include "Unprivileged.h"
#include "platform/FileInUse.h"
#include "platform/FilePublishing.h"
#include "source/SourceDatabase.h"

namespace dravelo::source {
namespace {

using namespace dravelo::sourcetest;

// Connects and returns the error text, or "" when it connected.
std::string ConnectError(SourceDatabase& connection, const std::string& path) {
  // Each use also checks the state that goes with the outcome: closed after a refusal, open after
  // success. So it does not suit a refusal that must leave a connection open. An exception of
  // another type is not caught and fails the test.
  try {
    connection.open(path);
  } catch (const SourceError& e) {
    EXPECT_FALSE(connection.isOpen());
    return e.what();
  }
  EXPECT_TRUE(connection.isOpen());
  return "";
}

// A path opens as it stands, whatever it holds: ";", "=", quotes and blanks at either end are
// part of the file name, never read as anything else.
TEST(Connection, PathsOpenAsTheyStand) {
  TempFolder folder;
  std::vector<std::string> names = {
      "zakaznici.mdb",
      "a;b c.mdb",
      "ř š Databáze.mdb",
      "x.mdb;Data Source=jine.mdb",
      "'apostrofy' a 𝄞 mimo BMP.mdb",
      " mezera na začátku.mdb",
  };
#ifndef _WIN32
  // Windows' disks take no quotation mark in a name and drop a blank at its end.
  names.insert(names.end(), {"\"uvozovky\" a 'apostrof'.mdb", "mezera na konci.mdb "});
#endif
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = folder.file(name);
    auto tables = SourceTables::Standard();
    tables.addRow("Zakaznik", {{"Id", Cell::integer(1)}, {"Firma", Cell::text(name)}});
    tables.write(path);
    SourceDatabase connection;
    ASSERT_EQ(ConnectError(connection, path), "");
    EXPECT_EQ(connection.sourcePath(), path);
    EXPECT_TRUE(connection.isSourceFile(path));
    SourceQuery dataSet("work", connection);
    dataSet.setQuery(QueryKind::CustomerList);
    dataSet.open();
    EXPECT_EQ(dataSet.field("Firma").asText(), name);
  }
}

TEST(Connection, ConnectsToAWriterFileAndDisconnects) {
  TempFolder folder;
  const std::string path = folder.file("a;b c.mdb");
  SourceTables::Standard().write(path);
  SourceDatabase connection;
  EXPECT_FALSE(connection.isOpen());
  EXPECT_EQ(ConnectError(connection, path), "");
  connection.open(path);  // already connected to it: nothing happens
  EXPECT_TRUE(connection.isOpen());
  // Another file only once disconnected; the open one stays.
  EXPECT_THROW(connection.open(folder.file("other.mdb")), SourceError);
  EXPECT_TRUE(connection.isOpen());
  EXPECT_EQ(connection.sourcePath(), path);
  connection.close();
  EXPECT_FALSE(connection.isOpen());
}

TEST(Connection, RefusesWhatTheEngineRefuses) {
  TempFolder folder;
  const std::string missing = folder.file("chybi.mdb");
  const std::string text = folder.file("text.mdb");
  std::ofstream(text) << "Standard Jet DB? no, just some text that is long enough to be looked at\n";
  const std::string empty = folder.file("empty.mdb");
  std::ofstream{empty};
  const std::string protectedJet4 = folder.file("heslo4.mdb");
  testsupport::WriterOptions jet4Password;
  jet4Password.password = "tajne";
  SourceTables::Standard().write(protectedJet4, jet4Password);
  const std::string protectedJet3 = folder.file("heslo3.mdb");
  testsupport::WriterOptions jet3Password;
  jet3Password.format = testsupport::JetFormat::Jet3;
  jet3Password.password = "tajne";
  SourceTables::Standard().write(protectedJet3, jet3Password);

  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {missing, "Soubor " + missing + " neexistuje. Zkontrolujte cestu a název souboru."},
      {folder.file("no-such-folder/x.mdb"),
       "Soubor " + folder.file("no-such-folder/x.mdb") + " neexistuje. Zkontrolujte cestu a název souboru."},
      {"", "Není zadán žádný soubor. Otevřete soubor databáze Accessu (.mdb nebo .accdb)."},
      {text, "Soubor text.mdb není databáze Accessu. Otevřete soubor databáze Accessu (.mdb nebo .accdb)."},
      {empty,
       "Soubor empty.mdb je prázdný, není to databáze Accessu. Otevřete soubor databáze Accessu (.mdb nebo .accdb)."},
      {folder.file(""),
       "Složka " + folder.file("") + " není databáze Accessu. Otevřete soubor databáze Accessu (.mdb nebo .accdb)."},
      {protectedJet4, "Databáze je chráněná heslem. Odstraňte heslo v Accessu a otevřete ji znovu."},
      {protectedJet3, "Databáze je chráněná heslem. Odstraňte heslo v Accessu a otevřete ji znovu."},
  };
  for (const auto& c : cases) {
    SourceDatabase connection;
    EXPECT_EQ(ConnectError(connection, c.path), c.message);
  }
}

#ifdef _WIN32
// A program holding the file open with no sharing at all locks everyone else out; the handle
// could as well be another process's, since Windows checks sharing per handle.
TEST(Connection, FileOpenWithoutSharingIsRefused) {
  TempFolder folder;
  const std::string path = folder.file("zamceno.mdb");
  SourceTables::Standard().write(path);
  const HANDLE held = CreateFileW(testsupport::pathOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SourceDatabase connection;
  EXPECT_EQ(ConnectError(connection, path),
            "Soubor " + path +
                " nelze otevřít: Soubor je otevřen v jiném programu. Zkontrolujte, že máte právo ho číst a že ho "
                "nemá zamčený jiný program.");
  CloseHandle(held);
  EXPECT_EQ(ConnectError(connection, path), "");
}
#else
// Root reads every file: as root, the connection is tried by a child that has become nobody,
// and the folder lets others pass so that only the file's own mode refuses it.
TEST(Connection, UnreadableFileIsRefused) {
  TempFolder folder;
  const std::string path = folder.file("zamceno.mdb");
  SourceTables::Standard().write(path);
  ::chmod(folder.path().c_str(), 0711);
  ::chmod(path.c_str(), 0);
  const std::string outcome = testsupport::runUnprivileged([&] {
    SourceDatabase connection;
    const std::string error = ConnectError(connection, path);
    return connection.isOpen() ? std::string("connected") : error;
  });
  EXPECT_EQ(outcome, "Soubor " + path +
                         " nelze otevřít: Přístup odepřen. Zkontrolujte, že máte právo ho číst a že ho nemá zamčený "
                         "jiný program.");
}
#endif

// Access keeps its database open for reading and writing, sharing both (not its deletion): the
// file reads all the same.
TEST(Connection, FileThatAccessHoldsOpenReads) {
  TempFolder folder;
  const std::string path = folder.file("otevrena v Accessu.mdb");
  auto tables = SourceTables::Standard();
  tables.addRow("Zakaznik", {{"Id", Cell::integer(1)}, {"Firma", Cell::text("Elektro Novák")}});
  tables.write(path);
#ifdef _WIN32
  const HANDLE held =
      CreateFileW(testsupport::pathOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
  const int held = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(held, 0);
#endif
  SourceDatabase connection;
  ASSERT_EQ(ConnectError(connection, path), "");
  SourceQuery dataSet("work", connection);
  dataSet.setQuery(QueryKind::CustomerList);
  dataSet.open();
  EXPECT_EQ(dataSet.field("Firma").asText(), "Elektro Novák");
  dataSet.close();
  connection.close();
#ifdef _WIN32
  CloseHandle(held);
#else
  ::close(held);
#endif
}

// Access's lock file beside the database, held by another program, is named; one nobody holds
// (a copy, a crash) and other lock names are not. The database reads either way.
TEST(Connection, NamesTheLockFileAccessHolds) {
  TempFolder folder;
  struct Case {
    const char* database;
    const char* lock;
    bool held;
    bool named;
  };
  const Case cases[] = {
      {"evidence.mdb", "evidence.ldb", true, true}, {"evidence.MDB", "evidence.ldb", true, true},
      {"nova.accdb", "nova.laccdb", true, true},    {"evidence.mdb", "evidence.ldb", false, false},
      {"nova.accdb", "nova.ldb", true, false},      {"bez-pripony", "bez-pripony.ldb", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.database) + " " + c.lock);
    const std::string path = folder.file(c.database);
    const std::string lock = folder.file(c.lock);
    SourceTables::Standard().write(path);
    { std::ofstream(testsupport::pathOf(lock)) << "zámek"; }
    int error = 0;
    const FileHandle holder = c.held ? openExisting(lock, error) : kNoFile;
    if (c.held) {
      ASSERT_TRUE(holder != kNoFile && takeRunMark(holder));
    }
    SourceDatabase connection;
    ASSERT_EQ(ConnectError(connection, path), "");
    EXPECT_EQ(connection.lockFileHeldElsewhere(), c.named ? lock : std::string());
    connection.close();
    closeFile(holder);
    removeFile(lock);
  }
}

TEST(Connection, FailedConnectLeavesNothingBehind) {
  TempFolder folder;
  const std::string good = folder.file("dobry.mdb");
  SourceTables::Standard().write(good);
  SourceDatabase connection;
  SourceQuery dataSet("work", connection);
  EXPECT_NE(ConnectError(connection, folder.file("chybi.mdb")), "");
  dataSet.setQuery(QueryKind::CustomerList);
  EXPECT_THROW(dataSet.open(), SourceError);
  EXPECT_FALSE(dataSet.isOpen());
  // The same connection connects to a good file afterwards.
  EXPECT_EQ(ConnectError(connection, good), "");
  dataSet.open();
  EXPECT_TRUE(dataSet.isOpen());
}

TEST(Connection, CloseClosesEveryBoundDataSetFirst) {
  TempFolder folder;
  const std::string path = folder.file("s.mdb");
  auto tables = SourceTables::Standard();
  tables.addRow("Zakaznik", {{"Id", Cell::integer(1)}, {"Firma", Cell::text("A")}});
  tables.write(path);
  SourceDatabase connection;
  ASSERT_EQ(ConnectError(connection, path), "");
  SourceQuery grid("grid", connection), work("work", connection);
  grid.setQuery(QueryKind::Appliances, "1");
  work.setQuery(QueryKind::CustomerList);
  grid.open();
  work.open();
  connection.close();
  EXPECT_FALSE(grid.isOpen());
  EXPECT_FALSE(work.isOpen());
  EXPECT_FALSE(connection.isOpen());
  EXPECT_EQ(grid.fieldCount(), 0);
  EXPECT_THROW(work.field("Id"), SourceError);
}

TEST(Connection, DataSetsMayOutliveTheirConnection) {
  auto connection = std::make_unique<SourceDatabase>();
  SourceQuery dataSet("grid", *connection);
  connection.reset();
  dataSet.setQuery(QueryKind::CustomerList);
  EXPECT_THROW(dataSet.open(), SourceError);
}

// The real Access-made files: password-protected .mdb and encrypted .accdb files are refused; the others connect, and
// the customer list query names the missing Zakaznik.
// A front end whose tables are links opens; the first query that needs a linked table names
// the file it is linked to, and the link is not followed.
TEST(Connection, LinkedTablesNameTheirFile) {
  TempFolder folder;
  for (testsupport::JetFormat format : {testsupport::JetFormat::Jet4, testsupport::JetFormat::Ace12}) {
    const std::string path = folder.file(format == testsupport::JetFormat::Jet4 ? "front.mdb" : "front.accdb");
    testsupport::WriterOptions options;
    options.format = format;
    testsupport::AccessWriter writer(options);
    writer.addTable("Nastaveni", {{"Id", testsupport::ColType::Long}});
    writer.addLinkedTable("Zakaznik", "C:\\Revize\\data_be.mdb", "Zakaznik");
    writer.addLinkedTable("Spotrebic", "C:\\Revize\\data_be.mdb", "Spotrebic");
    writer.save(path);
    SourceDatabase connection;
    ASSERT_EQ(ConnectError(connection, path), "");
    SourceQuery dataSet("work", connection);
    dataSet.setQuery(QueryKind::CustomerList);
    try {
      dataSet.open();
      ADD_FAILURE() << "customer list query ran";
    } catch (const SourceError& e) {
      EXPECT_STREQ(e.what(),
                   "Tabulka Zakaznik je propojená se souborem C:\\Revize\\data_be.mdb; otevřete přímo ten soubor.");
    }
    EXPECT_FALSE(dataSet.isOpen());
  }
}

TEST(Connection, RealAccessFiles) {
  if (!std::filesystem::is_directory(DRAVELO_REAL_ACCESS_DIR))
    GTEST_SKIP() << "no real Access files in " << DRAVELO_REAL_ACCESS_DIR
                 << " (cmake -DDRAVELO_REAL_ACCESS_DIR=FOLDER)";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DRAVELO_REAL_ACCESS_DIR)) {
    const std::string path = entry.path().string();
    const std::string name = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    if (ext != ".mdb" && ext != ".accdb") continue;
    ++seen;
    SCOPED_TRACE(name);
    SourceDatabase connection;
    SourceQuery dataSet("work", connection);
    const std::string error = ConnectError(connection, path);
    if (name.find("-password") != std::string::npos && name.find("no-password") == std::string::npos) {
      EXPECT_EQ(error, "Databáze je chráněná heslem. Odstraňte heslo v Accessu a otevřete ji znovu.");
    } else if (name.find("-encrypted") != std::string::npos) {
      EXPECT_EQ(error, "Databáze " + name + " je zašifrovaná heslem. Odstraňte heslo v Accessu a otevřete ji znovu.");
    } else {
      ASSERT_EQ(error, "");
      dataSet.setQuery(QueryKind::CustomerList);
      try {
        dataSet.open();
        ADD_FAILURE() << "customer list query ran";
      } catch (const SourceError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Tabulka Zakaznik v databázi " + name + " chybí. Otevřete databázi, ve které tato tabulka je.");
      }
      EXPECT_FALSE(dataSet.isOpen());
      EXPECT_TRUE(connection.isOpen());
    }
  }
  EXPECT_GT(seen, 20);
}

}  // namespace
}  // namespace dravelo::source

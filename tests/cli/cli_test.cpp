// dravelo-export run as a separate process: exit codes, what it prints and the files it writes.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <locale.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FailingSources.h"
#include "SourceFixture.h"
#include "TargetReader.h"
#include "TestJson.h"
#include "export/TargetFile.h"

namespace dravelo::exporttest {
namespace {

using testjson::Json;
using testjson::ParseJson;

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<char*> Argv(const std::vector<std::string>& args, std::vector<std::string>& storage) {
  storage = args;
  storage.insert(storage.begin(), DRAVELO_EXPORT_BIN);
  std::vector<char*> argv;
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Runs the tool in `cwd` with stdout and stderr into files (so stderr is no terminal).
// `beforeExec` runs in the child, e.g. to set a resource limit.
Result RunTool(const std::vector<std::string>& args, const fs::path& cwd, const std::string& locale = "C.UTF-8",
               const std::string& localePath = {}, const std::function<void()>& beforeExec = {}) {
  const fs::path out = cwd.parent_path() / "stdout.txt";
  const fs::path err = cwd.parent_path() / "stderr.txt";
  std::vector<std::string> storage;
  std::vector<char*> argv = Argv(args, storage);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
    setenv("LC_ALL", locale.c_str(), 1);
    if (!localePath.empty()) {
      setenv("LOCPATH", localePath.c_str(), 1);
      // glibc keeps the parsed LOCPATH for the life of the process; in sanitizer builds that
      // shows up as a leak of the C library, not of ours.
      const fs::path suppressions = cwd.parent_path() / "lsan-locpath.txt";
      if (FILE* f = std::fopen(suppressions.c_str(), "w")) {
        std::fputs("leak:__argz_add_sep\nleak:_nl_find_locale\n", f);
        std::fclose(f);
      }
      const char* old = std::getenv("LSAN_OPTIONS");
      const std::string options = (old ? std::string(old) + ":" : std::string()) +
                                  "suppressions=" + suppressions.string() + ":print_suppressions=0";
      setenv("LSAN_OPTIONS", options.c_str(), 1);
    }
    if (beforeExec) beforeExec();
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Result r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

// Runs the tool on a pseudo-terminal; returns everything it wrote there.
Result RunOnTerminal(const std::vector<std::string>& args, const fs::path& cwd) {
  std::vector<std::string> storage;
  std::vector<char*> argv = Argv(args, storage);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    setenv("LC_ALL", "C.UTF-8", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Result r;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    r.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work);
    source = (temp.path() / "zdroj.mdb").string();
  }

  // Three customers: two appliances (one with measurements) for the first.
  SourceBuilder Standard() {
    SourceBuilder s;
    const auto c = s.AddCustomer("Elektro Novák s.r.o.", {{"Tel", Cell::Text("543 210")}});
    const auto a = s.AddAppliance(c, {{"Nazev", Cell::Text("Vrtačka")}, {"JmenProud", Cell::Double(2.5)}});
    s.AddAppliance(c, {{"Nazev", Cell::Text("Pila")}});
    for (int i = 0; i < 3; ++i) s.AddMeasurement(a, {{"OdporOchrVodice", Cell::Double(0.25 * (i + 1))}});
    s.AddCustomer("A=B");
    s.AddCustomer("Servis: Kříž & syn");
    return s;
  }

  Result run(const std::vector<std::string>& args) { return RunTool(args, work); }

  TempFolder temp;
  fs::path work = temp.path() / "prace";
  std::string source;
};

TEST_F(CliTest, WrongUsageExitsWithTwoAndTheUsage) {
  Standard().write(source);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", source},
      {source, "--dump"},
      {source, "--all", "--tables"},
      {source, "1", "a.sqlite", "navic"},
      {source, "--tables", "navic"},
      {source, "abc"},
      {source, "1.5"},
      {source, "+1"},
      {source, ""},
  };
  for (const auto& args : cases) {
    const Result r = run(args);
    const std::string label = args.empty() ? "(none)" : args.back();
    EXPECT_EQ(r.status, 2) << label;
    EXPECT_NE(r.err.find("Použití:"), std::string::npos) << label;
    EXPECT_EQ(r.out, "") << label;
    EXPECT_TRUE(FilesIn(work).empty()) << label;
  }
}

TEST_F(CliTest, HelpAndVersion) {
  const Result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("dravelo-export ZDROJ.mdb --all [SLOZKA]"), std::string::npos);
  const Result version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "dravelo-export 2026-06-22\n");
}

TEST_F(CliTest, ListsCustomersInListOrder) {
  Standard().write(source);
  const Result r = run({source});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1=Elektro Novák s.r.o.\n2=A=B\n3=Servis: Kříž & syn\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, ExportsOneCustomerUnderTheProposedName) {
  Standard().write(source);
  const Result r = run({source, "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Konverze je dokončena. ElektroNovaksro.sqlite: spotřebičů 2, měření 3\n");
  EXPECT_EQ(r.err, "");  // no progress when stderr is no terminal
  const std::string file = (work / "ElektroNovaksro.sqlite").string();
  EXPECT_EQ(ReadRows(file, "SELECT Nazev, JmenProud FROM spotrebice ORDER BY Id"),
            (std::vector<Row>{{"text:Vrtačka", "real:2.5"}, {"text:Pila", "null"}}));
  EXPECT_EQ(ReadRows(file, "SELECT Spotrebic_id, OdporOchrVodice FROM mereni ORDER BY Id"),
            (std::vector<Row>{{"integer:1", "real:0.25"}, {"integer:1", "real:0.5"}, {"integer:1", "real:0.75"}}));
  EXPECT_EQ(ReadRows(file, "SELECT Hodnota FROM nastaveni WHERE Klic IN ('Nazev', 'Tel') ORDER BY Id"),
            (std::vector<Row>{{"text:Elektro Novák s.r.o."}, {"text:543 210"}}));
}

// An .accdb file is listed, dumped and exported as the same data in an .mdb file is.
TEST_F(CliTest, AccdbFilesWorkAsMdbFiles) {
  Standard().write(source);
  const std::string accdb = (temp.path() / "zdroj.accdb").string();
  testsupport::WriterOptions ace;
  ace.format = testsupport::JetFormat::Ace17;
  ace.compressUnicode = true;
  Standard().write(accdb, ace);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--tables"}, {"--dump", "Spotrebic"}, {"--dump", "Zakaznik"}}) {
    std::vector<std::string> fromMdb = {source}, fromAccdb = {accdb};
    fromMdb.insert(fromMdb.end(), args.begin(), args.end());
    fromAccdb.insert(fromAccdb.end(), args.begin(), args.end());
    const Result expected = run(fromMdb), got = run(fromAccdb);
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, expected.out);
    EXPECT_NE(got.out, "");
  }
  const Result r = run({accdb, "1", "z-accdb.sqlite"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Result m = run({source, "1", "z-mdb.sqlite"});
  ASSERT_EQ(m.status, 0) << m.err;
  for (const char* query : {"SELECT * FROM spotrebice ORDER BY Id", "SELECT * FROM mereni ORDER BY Id",
                            "SELECT * FROM nastaveni ORDER BY Id"}) {
    EXPECT_EQ(ReadRows((work / "z-accdb.sqlite").string(), query), ReadRows((work / "z-mdb.sqlite").string(), query))
        << query;
  }
}

TEST_F(CliTest, ExportsUnderTheLocaleDecimalSeparator) {
  // A Czech locale (decimal comma) compiled into the test's own folder.
  const fs::path locales = temp.path() / "locales";
  fs::create_directories(locales);
  const std::string compile =
      "localedef -i cs_CZ -f UTF-8 '" + (locales / "cs_CZ.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(compile.c_str()) != 0 || !fs::exists(locales / "cs_CZ.UTF-8"))
    GTEST_SKIP() << "cannot compile a Czech locale here";
  SourceBuilder s = Standard();
  s.AddAppliance(1, {{"JmenProud", Cell::Double(1234.5)}, {"DelkaSitPrivodu", Cell::Single(0.1f)}});
  s.write(source);
  const Result r = RunTool({source, "1", "cil.sqlite"}, work, "cs_CZ.UTF-8", locales.string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadRows((work / "cil.sqlite").string(), "SELECT JmenProud, DelkaSitPrivodu FROM spotrebice ORDER BY Id"),
            (std::vector<Row>{{"real:2.5", "null"}, {"null", "null"}, {"real:1234.5", "real:0.1"}}));
}

TEST_F(CliTest, RefusesAnUnknownCustomerBeforeTouchingAnyFile) {
  Standard().write(source);
  for (const std::string id : {"99", "0", "-1", "99999999999999999999"}) {
    const Result r = run({source, id, "cil.sqlite"});
    EXPECT_EQ(r.status, 1) << id;
    EXPECT_EQ(r.err, "Zákazník s Id " + id +
                         " v databázi není. Seznam zákazníků vypíše dravelo-export jen s názvem databáze.\n");
    EXPECT_TRUE(FilesIn(work).empty()) << id;
  }
  // Leading zeros still name the customer.
  const Result r = run({source, "003", "cil.sqlite"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadRows((work / "cil.sqlite").string(), "SELECT Hodnota FROM nastaveni WHERE Klic = 'Nazev'"),
            std::vector<Row>{{"text:Servis: Kříž & syn"}});
}

TEST_F(CliTest, ReplacesAnExistingTargetOnlyWithForce) {
  Standard().write(source);
  const fs::path target = work / "cil.sqlite";
  { std::ofstream(target) << "moje data"; }
  const Result refused = run({source, "1", "cil.sqlite"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Soubor cil.sqlite existuje. Přepsat ho lze volbou --force.\n");
  EXPECT_EQ(ReadFile(target), "moje data");

  const Result forced = run({source, "1", "cil.sqlite", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ReadRows(target.string(), "SELECT count(*) FROM spotrebice"), std::vector<Row>{{"integer:2"}});
}

TEST_F(CliTest, TargetNamesThatLookLikeUrisAreFiles) {
  Standard().write(source);
  const std::string name = "file:cil.sqlite?mode=memory";
  const Result r = run({source, "1", name});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadRows((work / name).string(), "SELECT count(*) FROM spotrebice"), std::vector<Row>{{"integer:2"}});
}

TEST_F(CliTest, ReportsAFailedExportWithTheErrorBoxText) {
  SourceBuilder s = Standard();
  s.DropColumn("Spotrebic", "KodRFID");
  s.write(source);
  const Result r = run({source, "1", "cil.sqlite"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Sloupec KodRFID v tabulce Spotrebic chybí. Otevřete databázi, ve které tento sloupec je.\r\nExport "
            "nebyl dokončen. Cílový soubor nebyl vytvořen.\n");
  EXPECT_EQ(FilesIn(work), std::set<std::string>{});
}

TEST_F(CliTest, RefusesSourcesThatCannotBeConnected) {
  SourceBuilder s = Standard();
  testsupport::WriterOptions withPassword;
  withPassword.password = "heslo";
  s.write(source, withPassword);
  const std::string damaged = (temp.path() / "poskozena.mdb").string();
  { std::ofstream(damaged) << std::string(8192, 'x'); }
  const std::string missing = (temp.path() / "chybi.mdb").string();
  for (const std::string& file : {source, damaged, missing}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {file}, {file, "1"}, {file, "--all"}, {file, "--tables"}, {file, "--dump", "Zakaznik"}}) {
      const Result r = run(args);
      EXPECT_EQ(r.status, 1) << file << " " << args.back();
      EXPECT_EQ(r.err.rfind("Selhalo připojení k databázi. ", 0), 0u) << r.err;
      EXPECT_GT(r.err.size(), std::string("Selhalo připojení k databázi. \n").size()) << "no reason given";
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(FilesIn(work).empty());
    }
  }
}

// The reasons the window gives for a source it cannot work with, on standard error: after the
// sentence about the failed connection when the file is refused, alone when the customer list
// cannot be read.
TEST_F(CliTest, FailingSourcesGiveTheWindowsReason) {
  for (const testsupport::FailingSource& c : testsupport::failingSources()) {
    SCOPED_TRACE(c.name);
    const std::string path = (temp.path() / c.fileName).string();
    c.make(path);
    const Result r = run({path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, (c.refusedAtConnection ? "Selhalo připojení k databázi. " : "") + c.message(path) + "\n");
  }
}

TEST_F(CliTest, ExportsAllCustomersWithDistinctNames) {
  SourceBuilder s;
  s.AddCustomer("Elektro Novák s.r.o.");
  s.AddCustomer("Servis: Kříž & syn");
  s.AddCustomer("Elektro Novák s.r.o.");
  s.AddCustomer("");
  s.AddCustomer("ELEKTRO NOVÁK S.R.O.");  // differs in letter case only: still the same file on some disks
  s.AddCustomer("A=B");
  s.AddAppliance(2, {{"Nazev", Cell::Text("Pila")}});
  s.write(source);

  const Result r = run({source, "--all"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesIn(work),
            (std::set<std::string>{"ElektroNovaksro-1.sqlite", "Servis_Kriz&syn.sqlite", "ElektroNovaksro-3.sqlite",
                                   "4.sqlite", "ELEKTRONOVAKSRO-5.sqlite", "A_B.sqlite"}));
  EXPECT_NE(r.out.find("Konverze je dokončena. ./Servis_Kriz&syn.sqlite: spotřebičů 1, měření 0\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(ReadRows((work / "ElektroNovaksro-3.sqlite").string(), "SELECT Hodnota FROM nastaveni WHERE Id = 2"),
            std::vector<Row>{{"text:Elektro Novák s.r.o."}});
}

TEST_F(CliTest, ExportAllGoesOnAfterAFailureAndListsIt) {
  Standard().write(source);
  const fs::path out = temp.path() / "vystup";
  fs::create_directories(out);
  { std::ofstream(out / "A_B.sqlite") << "cizí"; }
  const Result r = RunTool({source, "--all", out.string()}, work);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(FilesIn(out), (std::set<std::string>{"ElektroNovaksro.sqlite", "A_B.sqlite", "Servis_Kriz&syn.sqlite"}));
  EXPECT_EQ(ReadFile(out / "A_B.sqlite"), "cizí");
  const std::string failure =
      "2=A=B: Soubor " + (out / "A_B.sqlite").string() + " existuje. Přepsat ho lze volbou --force.\n";
  EXPECT_EQ(r.err, failure + "Nepodařilo se exportovat 1 z 3 zákazníků:\n  " + failure);

  const Result forced = RunTool({source, "--all", out.string(), "--force"}, work);
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ReadRows((out / "A_B.sqlite").string(), "SELECT count(*) FROM nastaveni"),
            std::vector<Row>{{"integer:12"}});

  const Result missing = RunTool({source, "--all", (temp.path() / "nic").string()}, work);
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(fs::exists(temp.path() / "nic"));
}

TEST_F(CliTest, ListsTablesWithRowCounts) {
  Standard().write(source);
  const Result r = run({source, "--tables"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Zakaznik\t3\nSpotrebic\t2\nMereni\t3\nRevTechnik\t0\nMerPristroj\t0\n");
}

TEST_F(CliTest, DumpsRowsAsJsonLines) {
  testsupport::WriteAccessFile(
      source, {{"Hodnoty",
                {{"B", ColType::Boolean},
                 {"Y", ColType::Byte},
                 {"I", ColType::Integer},
                 {"L", ColType::Long},
                 {"C", ColType::Currency},
                 {"S", ColType::Single},
                 {"D", ColType::Double},
                 {"T", ColType::DateTime},
                 {"X", ColType::Text, 50},
                 {"M", ColType::Memo}},
                {{Cell::Bool(true), Cell::Int(255), Cell::Int(-2), Cell::Int(123456), Cell::Currency(125000),
                  Cell::Single(804983.4f), Cell::Double(0.1 + 0.2), Cell::Date(45356.5), Cell::Text("a\"b\\c\n\x01😀"),
                  Cell::Text("Příliš žluťoučký kůň")},
                 {Cell::Bool(false), Cell::Null(), Cell::Null(), Cell::Null(), Cell::Currency(-1),
                  Cell::Single(-0.00035134f), Cell::Double(1e23), Cell::Date(-1.1), Cell::Null(), Cell::Null()},
                 {Cell::Bool(false), Cell::Int(0), Cell::Int(0), Cell::Int(0), Cell::Currency(0), Cell::Single(0),
                  Cell::Double(1e-7), Cell::Null(), Cell::Text(""), Cell::Null()}}},
               {"Zakaznik", {{"Id", ColType::Long}}, {}}});
  const Result r = run({source, "--dump", "hodnoty"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"B\": true, \"Y\": 255, \"I\": -2, \"L\": 123456, \"C\": \"12.5\", \"S\": \"804983.4\", "
            "\"D\": \"0.30000000000000004\", \"T\": {\"days\": \"45356.5\", \"iso\": \"2024-03-05T12:00:00\"}, "
            "\"X\": \"a\\\"b\\\\c\\n\\u0001😀\", \"M\": \"Příliš žluťoučký kůň\"}\n"
            "{\"B\": false, \"Y\": null, \"I\": null, \"L\": null, \"C\": \"-0.0001\", \"S\": \"-0.00035134\", "
            "\"D\": \"100000000000000000000000\", \"T\": {\"days\": \"-1.1\", \"iso\": \"1899-12-29T02:24:00\"}, "
            "\"X\": null, \"M\": null}\n"
            "{\"B\": false, \"Y\": 0, \"I\": 0, \"L\": 0, \"C\": \"0\", \"S\": \"0\", \"D\": \"0.0000001\", "
            "\"T\": null, \"X\": \"\", \"M\": null}\n");

  const Result missing = run({source, "--dump", "Nic"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Tabulka 'Nic' v databázi není. Tabulky databáze vypíše volba --tables.\n");
}

TEST_F(CliTest, ShowsProgressOnlyOnATerminal) {
  Standard().write(source);
  const Result shown = RunOnTerminal({source, "1", "a.sqlite"}, work);
  EXPECT_EQ(shown.status, 0) << shown.out;
  EXPECT_NE(shown.out.find("Export spotřebičů ["), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Export měření [##############################] 100 %"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Konverze je dokončena. a.sqlite: spotřebičů 2, měření 3"), std::string::npos);

  const Result quiet = RunOnTerminal({source, "1", "b.sqlite", "--quiet"}, work);
  EXPECT_EQ(quiet.status, 0) << quiet.out;
  EXPECT_EQ(quiet.out.find("Export"), std::string::npos) << quiet.out;
  EXPECT_NE(quiet.out.find("Konverze je dokončena. b.sqlite"), std::string::npos);
}

// The real Access files against their reference readings: the table list with row counts, and
// every row of every table in the same JSON encoding.
// Company names that hold control characters, or that are long in a script of three bytes per
// character: one list line each, file names that the system takes whole, never two customers
// in one file.
TEST_F(CliTest, CompanyNamesMakeOneLineAndDistinctFileNames) {
  const std::string cjk = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "\u6F22";  // three bytes in UTF-8
    return text;
  }();
  SourceBuilder s;
  s.AddCustomer(std::string("Firma\0Bas", 9));
  s.AddCustomer(std::string("Firma\0Cas", 9));
  s.AddCustomer("Firma\nNový\tZávod\\");
  s.AddCustomer(cjk);
  s.AddCustomer("A.B");
  s.AddCustomer("AB");
  s.write(source);

  const Result list = run({source});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "1=Firma\\x00Bas\n2=Firma\\x00Cas\n3=Firma\\nNový\\tZávod\\\\\n4=" + cjk + "\n5=A.B\n6=AB\n");

  // 80 characters: with ".sqlite" and "-journal" at most 255 bytes.
  const std::string cut = cjk.substr(0, 240);
  const Result all = run({source, "--all", "--force"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(FilesIn(work), (std::set<std::string>{"Firma_Bas.sqlite", "Firma_Cas.sqlite", "Firma_Novy_Zavod_.sqlite",
                                                  cut + ".sqlite", "AB-5.sqlite", "AB-6.sqlite"}));
  EXPECT_NE(all.out.find("Zákazník 5=A.B: navržený název AB.sqlite má i jiný zákazník, ukládá se jako AB-5.sqlite.\n"),
            std::string::npos)
      << all.out;
  for (const char* file : {"Firma_Bas.sqlite", "Firma_Cas.sqlite"})
    EXPECT_EQ(ReadRows((work / file).string(), "SELECT count(*) FROM nastaveni"), std::vector<Row>{{"integer:12"}});

  // One customer under its proposed name.
  fs::remove_all(work);
  fs::create_directories(work);
  const Result one = run({source, "4"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(FilesIn(work), std::set<std::string>{cut + ".sqlite"});
}

// A FIFO or a folder given as the source is refused at once: opening a FIFO would wait for a
// writer forever.
TEST_F(CliTest, SourceThatIsNoFileIsRefusedAtOnce) {
  const std::string fifo = (temp.path() / "roura.mdb").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, temp.path().string()}) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{path}, {path, "1"}, {path, "--tables"}}) {
      const Result r = RunTool(args, work, "C.UTF-8", {}, [] { alarm(60); });  // a hang fails, not blocks
      EXPECT_EQ(r.status, 1) << path << " " << args.back();
      EXPECT_EQ(r.err.rfind("Selhalo připojení k databázi. ", 0), 0u) << r.err;
      if (path == fifo) {
        EXPECT_EQ(r.err, "Selhalo připojení k databázi. " + fifo +
                             " není soubor, ale zařízení nebo roura. Otevřete soubor databáze Accessu (.mdb nebo "
                             ".accdb).\n");
      }
    }
  }
}

// The target chosen is the source itself, by its path or through a link: refused before anything
// is deleted, even with --force.
TEST_F(CliTest, TargetThatIsTheSourceIsRefused) {
  Standard().write(source);
  const std::string original = ReadFile(source);
  const fs::path link = work / "odkaz.sqlite";
  fs::create_symlink(source, link);
  for (const std::string& target : {source, link.string()}) {
    const Result r = run({source, "1", target, "--force"});
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_NE(r.err.find("je otevřená zdrojová databáze"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(source), original);
  }
  EXPECT_TRUE(fs::is_symlink(link));
}

// A child process that holds `path` open, with SQLite's read lock or without a lock, until
// told to let go.
class Holder {
 public:
  Holder(const std::string& path, bool readTransaction) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      sqlite3* db = nullptr;
      if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(1);
      const char* sql =
          readTransaction ? "BEGIN; SELECT count(*) FROM sqlite_master;" : "SELECT count(*) FROM sqlite_master;";
      if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) _exit(1);
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      (void)!read(release[0], &c, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char c = 0;
    (void)!read(ready[0], &c, 1);
    close(ready[0]);
  }
  ~Holder() {
    if (release_ >= 0) close(release_);
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

// An existing target that another program holds open or locked is not deleted, even with
// --force; once that program lets go, it is replaced.
TEST_F(CliTest, TargetHeldByAnotherProgramIsNotDeleted) {
  Standard().write(source);
  const fs::path target = work / "cil.sqlite";
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "read transaction" : "only open");
    ASSERT_EQ(run({source, "2", target.string(), "--force"}).status, 0);
    const std::string before = ReadFile(target);
    {
      Holder holder(target.string(), locked);
      const Result r = run({source, "1", target.string(), "--force"});
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("právě používá jiný program"), std::string::npos) << r.err;
      EXPECT_EQ(ReadFile(target), before);
    }
    const Result r = run({source, "1", target.string(), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadRows(target.string(), "SELECT count(*) FROM spotrebice"), std::vector<Row>{{"integer:2"}});
  }
}

// A customer large enough that every phase takes several batches of rows.
SourceBuilder LargeCustomer() {
  SourceBuilder s;
  const auto c = s.AddCustomer("Firma");
  for (int i = 0; i < 400; ++i) {
    const auto a = s.AddAppliance(c, {{"Poznamka", Cell::Text(std::string(400, 'p') + std::to_string(i))}});
    for (int j = 0; j < 5; ++j)
      s.AddMeasurement(a, {{"PznKProhlidce", Cell::Text(std::string(200, 'm') + std::to_string(j))}});
  }
  return s;
}

// The tool started in `cwd` and stopped (SIGSTOP) where DRAVELO_EXPORT_PAUSE_AT says.
class PausedTool {
 public:
  PausedTool(const std::vector<std::string>& args, const fs::path& cwd, const std::string& pauseAt) {
    std::vector<std::string> storage;
    std::vector<char*> argv = Argv(args, storage);
    const fs::path err = cwd.parent_path() / "stderr-paused.txt";
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0 || !freopen(err.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout))
        _exit(127);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("DRAVELO_EXPORT_PAUSE_AT", pauseAt.c_str(), 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid_, &status, WUNTRACED);
    stopped_ = WIFSTOPPED(status);
    errPath_ = err;
  }
  ~PausedTool() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Stopped() const { return stopped_; }
  // Sends `signal`, lets the tool go on, and returns how it ended (exit status, or -signal).
  int End(int signal) {
    kill(pid_, signal);
    kill(pid_, SIGCONT);
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
  }
  std::string Err() const { return ReadFile(errPath_); }

 private:
  pid_t pid_ = -1;
  bool stopped_ = false;
  bool ended_ = false;
  fs::path errPath_;
};

// Whatever stops a run, at any moment of it: the target's name holds nothing, or the older
// export byte for byte. A stop signal ends the tool with 128 + its number and a message that
// says so; a kill leaves only a temporary file, which the next run into the folder removes.
TEST_F(CliTest, StoppedOrKilledExportLeavesNothingOrTheOldFile) {
  LargeCustomer().write(source);
  const fs::path target = work / "cil.sqlite";
  const fs::path older = temp.path() / "starsi.sqlite";
  ASSERT_EQ(run({source, "1", older.string(), "--quiet"}).status, 0);
  const std::string olderBytes = ReadFile(older);
  for (const char* moment : {"schema", "appliances:150", "measurements:200", "settings", "publishing"}) {
    for (const int signal : {SIGKILL, SIGINT, SIGTERM, SIGHUP}) {
      for (const bool replace : {false, true}) {
        SCOPED_TRACE(std::string(moment) + " " + strsignal(signal) + (replace ? " --force" : ""));
        fs::remove(target);
        if (replace) fs::copy_file(older, target);
        std::vector<std::string> args = {source, "1", target.string()};
        if (replace) args.push_back("--force");
        PausedTool tool(args, work, moment);
        ASSERT_TRUE(tool.Stopped());
        const int ended = tool.End(signal);
        if (replace) {
          EXPECT_EQ(ReadFile(target), olderBytes);
        } else {
          EXPECT_FALSE(fs::exists(target));
        }
        if (signal == SIGKILL) {
          EXPECT_EQ(ended, -SIGKILL);
          EXPECT_EQ(TemporaryFilesIn(work).size(), 1u);
          continue;
        }
        EXPECT_EQ(ended, 128 + signal) << tool.Err();
        const std::string outcome = replace ? "Původní soubor \u201E" + target.string() + "\u201C zůstal beze změny."
                                            : std::string("Cílový soubor nebyl vytvořen.");
        EXPECT_EQ(tool.Err(), "Export byl přerušen. " + outcome + "\n");
        EXPECT_EQ(TemporaryFilesIn(work), std::set<std::string>{});
      }
    }
    // The next run removes what the killed one left, and not the file of a live run.
    PausedTool live({source, "1", (work / "zivy.sqlite").string()}, work, "measurements:1");
    ASSERT_TRUE(live.Stopped());
    const Result next = run({source, "1", "dalsi.sqlite"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(TemporaryFilesIn(work), std::set<std::string>{exporter::TargetFile::temporaryName("zivy.sqlite")});
    EXPECT_EQ(live.End(SIGTERM), 128 + SIGTERM);
    EXPECT_EQ(TemporaryFilesIn(work), std::set<std::string>{});
    fs::remove(work / "dalsi.sqlite");
  }
}

// --all interrupted keeps the files it finished and says how many there are.
TEST_F(CliTest, InterruptedExportOfAllKeepsTheFinishedFiles) {
  SourceBuilder s = LargeCustomer();
  s.AddAppliance(s.AddCustomer("Druhá"));
  s.AddAppliance(s.AddCustomer("Třetí"));
  s.write(source);
  PausedTool tool({source, "--all", work.string()}, work, "measurements:100");
  ASSERT_TRUE(tool.Stopped());
  EXPECT_EQ(tool.End(SIGINT), 130);
  EXPECT_EQ(tool.Err(),
            "1=Firma: Export byl přerušen. Cílový soubor nebyl vytvořen.\n"
            "Dokončeno 0 z 3 zákazníků.\n");
  EXPECT_EQ(FilesIn(work), std::set<std::string>{});
}

// A disk that fills up (here a file size limit) in the schema, appliance or measurement phase,
// and a source damaged halfway: the run fails with the reason, and no file is left under the
// target's name, nor a temporary one.
TEST_F(CliTest, FailedExportLeavesNoFile) {
  LargeCustomer().write(source);
  struct Case {
    const char* name;
    rlim_t limit;
  };
  for (const Case& k : {Case{"schema", 6000}, Case{"appliances", 100000}, Case{"measurements", 600000}}) {
    SCOPED_TRACE(k.name);
    const fs::path target = work / (std::string(k.name) + ".sqlite");
    const Result r = RunTool({source, "1", target.string()}, work, "C.UTF-8", {}, [limit = k.limit] {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit rl{limit, limit};
      setrlimit(RLIMIT_FSIZE, &rl);
    });
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("\r\nPříčina: Soubor je příliš velký.\r\n"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("\r\nExport nebyl dokončen. Cílový soubor nebyl vytvořen.\n")) << r.err;
    EXPECT_EQ(FilesIn(work), std::set<std::string>{});
  }

  // Pages overwritten at several places, as an interrupted copy leaves them: some files no
  // longer open, the others fail within the run.
  const std::string damaged = (temp.path() / "poskozena.mdb").string();
  int failedInTheRun = 0;
  const std::uintmax_t pages = fs::file_size(source) / 4096;
  for (std::uintmax_t page = pages / 4; page < pages; page += pages / 8) {
    SCOPED_TRACE(page);
    fs::copy_file(source, damaged, fs::copy_options::overwrite_existing);
    {
      std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(static_cast<std::streamoff>(page * 4096));
      const std::string garbage(4096, '\xFF');
      f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    const Result r = run({damaged, "1", "cil.sqlite"});
    if (r.status == 0) continue;  // a page the customer does not need
    EXPECT_EQ(r.status, 1);
    failedInTheRun += r.err.ends_with("Export nebyl dokončen. Cílový soubor nebyl vytvořen.\n");
    EXPECT_EQ(FilesIn(work), std::set<std::string>{}) << r.err;
  }
  EXPECT_GT(failedInTheRun, 0);
}

// A target name of 250 bytes, longer than SQLite's journal name may be: the export is written
// under a short temporary name and published whole.
TEST_F(CliTest, LongestTargetNamesWork) {
  Standard().write(source);
  const std::string name = std::string(250 - 7, 'n') + ".sqlite";
  const Result r = run({source, "1", name});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadRows((work / name).string(), "SELECT count(*) FROM spotrebice"), std::vector<Row>{{"integer:2"}});
  EXPECT_EQ(FilesIn(work), std::set<std::string>{name});
}

// Output that cannot be written (a closed standard output, a full disk behind it) is a failure.
TEST_F(CliTest, UnwritableOutputIsAFailure) {
  Standard().write(source);
  for (const bool closed : {true, false}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {source}, {source, "--tables"}, {source, "--dump", "Zakaznik"}, {source, "1", "cil.sqlite"}}) {
      SCOPED_TRACE(args.back() + (closed ? " closed" : " /dev/full"));
      fs::remove(work / "cil.sqlite");
      const Result r = RunTool(args, work, "C.UTF-8", {}, [closed] {
        if (closed) {
          close(STDOUT_FILENO);
        } else if (!freopen("/dev/full", "w", stdout)) {
          _exit(127);
        }
      });
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("Výstup programu nelze zapsat"), std::string::npos) << r.err;
    }
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Too little memory, wherever it runs out: the export is finished, or it fails with the Czech
// message and leaves no file.
TEST_F(CliTest, LackOfMemoryLeavesNoFile) {
  LargeCustomer().write(source);
  bool saidSo = false;
  for (rlim_t megabytes = 8; megabytes <= 64; megabytes += 4) {
    SCOPED_TRACE(megabytes);
    fs::remove(work / "cil.sqlite");
    const Result r = RunTool({source, "1", "cil.sqlite"}, work, "C.UTF-8", {}, [megabytes] {
      const rlimit rl{megabytes << 20, megabytes << 20};
      setrlimit(RLIMIT_AS, &rl);
    });
    if (r.status == 0) {
      EXPECT_EQ(ReadRows((work / "cil.sqlite").string(), "SELECT count(*) FROM mereni"),
                std::vector<Row>{{"integer:2000"}});
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(FilesIn(work), std::set<std::string>{}) << r.err;
    if (r.err.rfind("Nedostatek paměti.", 0) == 0) saidSo = true;
  }
  EXPECT_TRUE(saidSo);
}
#endif

TEST(CliRealFiles, TablesAndDumpsMatchTheReferenceReadings) {
  const fs::path folder = DRAVELO_REAL_ACCESS_DIR;
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no real Access files at " << folder;
  TempFolder temp;
  int filesChecked = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 9 || name.substr(name.size() - 9) != ".ref.json") continue;
    const Json ref = ParseJson(ReadFile(entry.path()));
    // Refused by the reference (encoded) or protected by a password (refused by us): not compared.
    if (!ref["opened"].boolean || ref["password"].kind != Json::Kind::Null) continue;
    const std::string mdb = (folder / ref["file"].text).string();
    SCOPED_TRACE(mdb);
    ++filesChecked;

    const Result tables = RunTool({mdb, "--tables"}, temp.path());
    ASSERT_EQ(tables.status, 0) << tables.err;
    std::string expectedTables;
    for (const Json& t : ref["tables"].items)
      expectedTables += t["name"].text + "\t" + std::to_string(t["rows"].items.size()) + "\n";
    // The reader may list tables in another order than the reference (moved catalog rows).
    std::multiset<std::string> got, want;
    std::istringstream gotLines(tables.out), wantLines(expectedTables);
    for (std::string line; std::getline(gotLines, line);) got.insert(line);
    for (std::string line; std::getline(wantLines, line);) want.insert(line);
    EXPECT_EQ(got, want);

    for (const Json& t : ref["tables"].items) {
      SCOPED_TRACE(t["name"].text);
      const Result dump = RunTool({mdb, "--dump", t["name"].text}, temp.path());
      ASSERT_EQ(dump.status, 0) << dump.err;
      std::istringstream lines(dump.out);
      std::size_t row = 0;
      for (std::string line; std::getline(lines, line); ++row) {
        ASSERT_LT(row, t["rows"].items.size());
        const Json object = ParseJson(line);
        const Json& expected = t["rows"].items[row];
        ASSERT_EQ(object.members.size(), expected.items.size());
        for (std::size_t c = 0; c < expected.items.size(); ++c) {
          EXPECT_EQ(object.members[c].first, t["columns"].items[c]["name"].text);
          // The reference does not read calculated columns; their stored result is checked with the reader.
          if (t["columns"].items[c].Has("calculated")) continue;
          EXPECT_EQ(object.members[c].second.Canonical(), expected.items[c].Canonical())
              << "row " << row << ", column " << object.members[c].first;
        }
      }
      EXPECT_EQ(row, t["rows"].items.size());
    }
  }
  EXPECT_GT(filesChecked, 0);
}

}  // namespace
}  // namespace dravelo::exporttest

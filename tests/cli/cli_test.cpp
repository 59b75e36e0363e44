// dravelo-export run as a separate process: exit codes, what it prints and the files it writes.
// The tool is the Linux build's, or the Windows build's under Wine: DRAVELO_EXPORT_COMMAND names a
// script that runs dravelo-export.exe, DRAVELO_EXPORT_SYSTEM=windows says so, and
// DRAVELO_HOLD_FILE_COMMAND (by default hold-file-under-wine beside it) one that runs
// hold_file.exe (tests/windows), a Windows program that holds a file open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <locale.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FailingSources.h"
#include "SourceFixture.h"
#include "TargetReader.h"
#include "TestJson.h"
#include "export/TargetFile.h"

namespace dravelo::exporttest {
namespace {

using testjson::Json;
using testjson::parseJson;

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

// The Windows tool under Wine, or the Linux one.
bool OnWindows() {
  const char* system = std::getenv("DRAVELO_EXPORT_SYSTEM");
  return system && std::string(system) == "windows";
}

std::string ToolCommand() {
  const char* command = std::getenv("DRAVELO_EXPORT_COMMAND");
  return command && *command ? command : DRAVELO_EXPORT_BIN;
}

// A Linux path as a Windows program under Wine names it: on drive Z:, with backslashes.
std::string WindowsPath(const fs::path& path) {
  std::string text = (path.is_absolute() ? "Z:" : "") + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// An absolute path as the tool shows it (it makes a target's path absolute for SQLite).
std::string Shown(const fs::path& absolute) { return OnWindows() ? WindowsPath(absolute) : absolute.string(); }

// Waits for `pid` (with `options` such as WUNTRACED) at most `seconds`; a process that takes
// longer is killed and the test fails, rather than the whole run hanging. The wait status.
int WaitFor(pid_t pid, int options = 0, int seconds = 120) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  auto pause = std::chrono::microseconds(100);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, options | WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
  ADD_FAILURE() << "process " << pid << " still running after " << seconds << " s: killed";
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return status;
}

// In the child: the tool reads no input, and a terminal there would give Wine's programs a console.
void InputFromNowhere() {
  const int nothing = open("/dev/null", O_RDONLY);
  if (nothing >= 0 && nothing != STDIN_FILENO) {
    dup2(nothing, STDIN_FILENO);
    close(nothing);
  }
}

// In the child: the tool's locale, and a Czech user's language. Wine takes a Windows program's
// display language (with its regional settings) from LC_MESSAGES, which LC_ALL would override.
void SetLocale(const std::string& locale) {
  if (OnWindows()) {
    unsetenv("LC_ALL");
    setenv("LANG", locale.c_str(), 1);
    setenv("LC_MESSAGES", "cs_CZ.UTF-8", 1);
  } else {
    setenv("LC_ALL", locale.c_str(), 1);
  }
}

std::vector<char*> Argv(const std::vector<std::string>& args, std::vector<std::string>& storage) {
  storage = args;
  storage.insert(storage.begin(), ToolCommand());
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
    InputFromNowhere();
    SetLocale(locale);
    if (!localePath.empty()) {
      setenv("LOCPATH", localePath.c_str(), 1);
      // glibc keeps the parsed LOCPATH for the life of the process; in sanitizer builds that
      // shows up as a leak of the C library, not of ours.
      const fs::path suppressions = cwd.parent_path() / "lsan-locpath.txt";
      if (FILE* f = std::fopen(suppressions.c_str(), "w")) {
        std::fputs("leak:argz_add_sep\nleak:_nl_find_locale\n", f);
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
  const int status = WaitFor(pid);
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
    SetLocale("C.UTF-8");
    execv(argv[0], argv.data());
    _exit(127);
  }
  Result r;
  char buffer[4096];
  pollfd output{master, POLLIN, 0};
  while (poll(&output, 1, 120000) == 1) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    r.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  const int status = WaitFor(pid);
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
    const auto c = s.AddCustomer("Elektro Novák s.r.o.", {{"Tel", Cell::text("543 210")}});
    const auto a = s.AddAppliance(c, {{"Nazev", Cell::text("Vrtačka")}, {"JmenProud", Cell::real(2.5)}});
    s.AddAppliance(c, {{"Nazev", Cell::text("Pila")}});
    for (int i = 0; i < 3; ++i) s.AddMeasurement(a, {{"OdporOchrVodice", Cell::real(0.25 * (i + 1))}});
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
  if (OnWindows()) GTEST_SKIP() << "LC_ALL locales: on Windows the separator comes from the user's regional settings";
  // A Czech locale (decimal comma) compiled into the test's own folder.
  const fs::path locales = temp.path() / "locales";
  fs::create_directories(locales);
  const std::string compile =
      "localedef -i cs_CZ -f UTF-8 '" + (locales / "cs_CZ.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(compile.c_str()) != 0 || !fs::exists(locales / "cs_CZ.UTF-8"))
    GTEST_SKIP() << "cannot compile a Czech locale here";
  SourceBuilder s = Standard();
  s.AddAppliance(1, {{"JmenProud", Cell::real(1234.5)}, {"DelkaSitPrivodu", Cell::single(0.1f)}});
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

// SQLite must not read a target name as a URI. Windows forbids ":" and "?" in a name: the tool
// says so before any work.
TEST_F(CliTest, TargetNamesThatLookLikeUrisAreFiles) {
  Standard().write(source);
  const std::string name = "file:cil.sqlite?mode=memory";
  const Result r = run({source, "1", name});
  if (OnWindows()) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cílový soubor \u201E" + Shown(work / name) +
                         "\u201C nelze vytvořit. Název souboru nesmí obsahovat znak \u201E:\u201C. Zvolte jiný "
                         "název.\r\nExport nebyl dokončen. Cílový soubor nebyl vytvořen.\n");
    EXPECT_EQ(FilesIn(work), std::set<std::string>{});
    return;
  }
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
  s.AddAppliance(2, {{"Nazev", Cell::text("Pila")}});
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

// Every customer is tried; the ones that failed are reported at the end, one line per reason
// with every customer it hit, then how many failed.
TEST_F(CliTest, ExportAllGoesOnAfterAFailureAndListsIt) {
  const fs::path out = temp.path() / "vystup";
  const std::string exists = "Soubor " + (out / "A_B.sqlite").string() + " existuje. Přepsat ho lze volbou --force.";
  const std::string noKodRfid =
      "Sloupec KodRFID v tabulce Spotrebic chybí. Otevřete databázi, ve které tento sloupec je.\r\nExport nebyl "
      "dokončen. Cílový soubor nebyl vytvořen.";
  std::string manyLines;  // ", Id=Firma" of every customer added
  std::int64_t lastId = 0;
  // Customers with appliances fail when the appliance table lacks a column; 2=A=B fails first
  // on its existing file.
  const auto lackKodRfid = [](SourceBuilder& s) {
    s.AddAppliance(3);
    s.DropColumn("Spotrebic", "KodRFID");
  };
  const auto many = [&](SourceBuilder& s) {
    lackKodRfid(s);
    for (int n = 1; n <= 25; ++n) {
      const std::string firma = "Firma " + std::to_string(n);
      lastId = s.AddCustomer(firma);
      s.AddAppliance(lastId);
      manyLines += ", " + std::to_string(lastId) + "=" + firma;
    }
  };
  struct Case {
    const char* name;
    std::function<void(SourceBuilder&)> change;
    std::function<std::string()> err;  // read after the change
    std::set<std::string> files;
  };
  const std::set<std::string> existing{"A_B.sqlite"};
  const Case cases[] = {
      {"one customer, one reason",
       [](SourceBuilder&) {},
       [&] { return "Nelze uložit zákazníka 2=A=B: " + exists + "\nNepodařilo se exportovat 1 z 3 zákazníků.\n"; },
       {"ElektroNovaksro.sqlite", "A_B.sqlite", "Servis_Kriz&syn.sqlite"}},
      {"several customers for one reason, one for another", lackKodRfid,
       [&] {
         return "Nelze uložit zákazníky 1=Elektro Novák s.r.o., 3=Servis: Kříž & syn: " + noKodRfid +
                "\nNelze uložit zákazníka 2=A=B: " + exists + "\nNepodařilo se exportovat 3 z 3 zákazníků.\n";
       },
       existing},
      {"many customers for one reason: all listed, the reason once", many,
       [&] {
         return "Nelze uložit zákazníky 1=Elektro Novák s.r.o., 3=Servis: Kříž & syn" + manyLines + ": " + noKodRfid +
                "\nNelze uložit zákazníka 2=A=B: " + exists + "\nNepodařilo se exportovat " + std::to_string(lastId) +
                " z " + std::to_string(lastId) + " zákazníků.\n";
       },
       existing},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SourceBuilder s = Standard();
    k.change(s);
    s.write(source);
    fs::remove_all(out);
    fs::create_directories(out);
    { std::ofstream(out / "A_B.sqlite") << "cizí"; }
    const Result r = RunTool({source, "--all", out.string()}, work);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, k.err());
    EXPECT_EQ(FilesIn(out), k.files);
    EXPECT_EQ(ReadFile(out / "A_B.sqlite"), "cizí");
  }

  Standard().write(source);
  const Result forced = RunTool({source, "--all", out.string(), "--force"}, work);
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.err, "");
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
  testsupport::writeAccessFile(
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
                {{Cell::boolean(true), Cell::integer(255), Cell::integer(-2), Cell::integer(123456),
                  Cell::currency(125000), Cell::single(804983.4f), Cell::real(0.1 + 0.2), Cell::date(45356.5),
                  Cell::text("a\"b\\c\n\x01😀"), Cell::text("Příliš žluťoučký kůň")},
                 {Cell::boolean(false), Cell::null(), Cell::null(), Cell::null(), Cell::currency(-1),
                  Cell::single(-0.00035134f), Cell::real(1e23), Cell::date(-1.1), Cell::null(), Cell::null()},
                 {Cell::boolean(false), Cell::integer(0), Cell::integer(0), Cell::integer(0), Cell::currency(0),
                  Cell::single(0), Cell::real(1e-7), Cell::null(), Cell::text(""), Cell::null()}}},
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
  if (OnWindows()) GTEST_SKIP() << "a Linux process's open files and locks are not seen by Windows programs";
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

// The script that runs hold_file.exe: DRAVELO_HOLD_FILE_COMMAND, by default the one the Windows
// build writes beside DRAVELO_EXPORT_COMMAND.
std::string HoldFileCommand() {
  const char* command = std::getenv("DRAVELO_HOLD_FILE_COMMAND");
  if (command && *command) return command;
  return (fs::path(ToolCommand()).parent_path() / "hold-file-under-wine").string();
}

// hold_file.exe under Wine: another Windows program that holds `path` open with the access and
// sharing given as hold_file takes them ("rw", "rwd", "-"), and with `lock` a SQLite reader's
// lock, until the object goes.
class WindowsHolder {
 public:
  WindowsHolder(const fs::path& path, const std::string& access, const std::string& sharing, bool lock = false) {
    const std::string command = HoldFileCommand();
    if (!fs::exists(command)) {
      ADD_FAILURE() << "no " << command << ": DRAVELO_HOLD_FILE_COMMAND names the script that runs hold_file.exe";
      return;
    }
    release_ = own_.path() / "release";
    errPath_ = own_.path() / "stderr.txt";
    std::vector<std::string> args = {command};
    if (lock) args.emplace_back("--lock");
    for (const std::string& a : {access, sharing, WindowsPath(path), WindowsPath(release_)}) args.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      if (!freopen(errPath_.c_str(), "w", stderr)) _exit(127);
      InputFromNowhere();
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    // Until "held", or until it ends (its output then closes; Wine's services never get the pipe).
    std::string said;
    pollfd ready{out[0], POLLIN, 0};
    while (said.find('\n') == std::string::npos && poll(&ready, 1, 120000) == 1) {
      char buffer[64];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    held_ = said == "held\n";
  }
  ~WindowsHolder() {
    if (pid_ <= 0) return;
    std::ofstream(release_).close();
    const int status = WaitFor(pid_);
    if (held_) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Err();
    }
  }
  bool Held() const { return held_; }
  std::string Err() const { return ReadFile(errPath_); }

 private:
  TempFolder own_;  // its release file and stderr
  pid_t pid_ = -1;
  bool held_ = false;
  fs::path release_, errPath_;
};

// A source another Windows program holds open: Access keeps its database open for reading and
// writing and shares both, and the tool reads and exports it all the same; a database opened
// without sharing (Access's exclusive mode) is refused with the system's reason.
TEST_F(CliTest, SourceHeldByAnotherWindowsProgram) {
  if (!OnWindows()) GTEST_SKIP() << "Windows sharing modes";
  Standard().write(source);
  const std::string list = run({source}).out;
  ASSERT_EQ(list, "1=Elektro Novák s.r.o.\n2=A=B\n3=Servis: Kříž & syn\n");
  struct Case {
    const char* name;
    const char* access;
    const char* sharing;
    bool readable;
  };
  for (const Case& k : {Case{"Access", "rw", "rw", true}, Case{"a reader sharing everything", "r", "rwd", true},
                        Case{"Access opened exclusively", "rw", "-", false}}) {
    SCOPED_TRACE(k.name);
    fs::remove_all(work);
    fs::create_directories(work);
    WindowsHolder holder(source, k.access, k.sharing);
    ASSERT_TRUE(holder.Held()) << holder.Err();
    const Result listed = run({source});
    const Result exported = run({source, "1", "cil.sqlite"});
    if (k.readable) {
      EXPECT_EQ(listed.status, 0) << listed.err;
      EXPECT_EQ(listed.out, list);
      EXPECT_EQ(exported.status, 0) << exported.err;
      EXPECT_EQ(ReadRows((work / "cil.sqlite").string(), "SELECT count(*) FROM mereni"),
                std::vector<Row>{{"integer:3"}});
    } else {
      for (const Result& r : {listed, exported}) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Selhalo připojení k databázi. Soubor " + source +
                             " nelze otevřít: Soubor je otevřen v jiném programu. Zkontrolujte, že máte právo ho "
                             "číst a že ho nemá zamčený jiný program.\n");
      }
      EXPECT_EQ(FilesIn(work), std::set<std::string>{});
    }
  }
}

// A target another Windows program holds open (Access, a SQLite reader with its lock, a reader
// that shares everything) is refused with the tool's "in use" message, even with --force, and
// stays as it was; once the program lets go, it is replaced. --all goes on with the others.
TEST_F(CliTest, TargetHeldByAnotherWindowsProgramIsRefused) {
  if (!OnWindows()) GTEST_SKIP() << "Windows sharing modes";
  Standard().write(source);
  const fs::path target = work / "cil.sqlite";
  const std::string inUse = "Cílový soubor \u201E" + Shown(target) +
                            "\u201C právě používá jiný program. Zavřete ho v tom programu, nebo zvolte jiný název.";
  struct Case {
    const char* name;
    const char* access;
    const char* sharing;
    bool lock;
  };
  for (const Case& k :
       {Case{"Access", "rw", "rw", false}, Case{"a SQLite reader in a read transaction", "rw", "rw", true},
        Case{"a reader sharing everything", "r", "rwd", false}}) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(run({source, "2", target.string(), "--force"}).status, 0);
    const std::string before = ReadFile(target);
    {
      WindowsHolder holder(target, k.access, k.sharing, k.lock);
      ASSERT_TRUE(holder.Held()) << holder.Err();
      const Result r = run({source, "1", target.string(), "--force"});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, inUse + "\r\nExport nebyl dokončen. Původní soubor \u201E" + Shown(target) +
                           "\u201C zůstal beze změny.\n");
      EXPECT_EQ(ReadFile(target), before);
      EXPECT_EQ(FilesIn(work), std::set<std::string>{"cil.sqlite"});
    }
    const Result r = run({source, "1", target.string(), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadRows(target.string(), "SELECT count(*) FROM spotrebice"), std::vector<Row>{{"integer:2"}});
  }

  fs::remove_all(work);
  fs::create_directories(work);
  ASSERT_EQ(run({source, "--all"}).status, 0);
  const fs::path held = work / "A_B.sqlite";
  const std::string before = ReadFile(held);
  WindowsHolder holder(held, "rw", "rw");
  ASSERT_TRUE(holder.Held()) << holder.Err();
  const Result all = run({source, "--all", "--force"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(
      all.err.rfind(
          "Nelze uložit zákazníka 2=A=B: Cílový soubor \u201E" + Shown(held) + "\u201C právě používá jiný program.", 0),
      0u)
      << all.err;
  EXPECT_NE(all.err.find("\nNepodařilo se exportovat 1 z 3 zákazníků.\n"), std::string::npos) << all.err;
  EXPECT_EQ(ReadFile(held), before);
  EXPECT_EQ(FilesIn(work), (std::set<std::string>{"ElektroNovaksro.sqlite", "A_B.sqlite", "Servis_Kriz&syn.sqlite"}));
}

// A customer large enough that every phase takes several batches of rows.
void AddLargeCustomer(SourceBuilder& s) {
  const auto c = s.AddCustomer("Firma");
  for (int i = 0; i < 400; ++i) {
    const auto a = s.AddAppliance(c, {{"Poznamka", Cell::text(std::string(400, 'p') + std::to_string(i))}});
    for (int j = 0; j < 5; ++j)
      s.AddMeasurement(a, {{"PznKProhlidce", Cell::text(std::string(200, 'm') + std::to_string(j))}});
  }
}

SourceBuilder LargeCustomer() {
  SourceBuilder s;
  AddLargeCustomer(s);
  return s;
}

// The tool started in `cwd` and held where DRAVELO_EXPORT_PAUSE_AT says: stopped (SIGSTOP) on
// Linux; on Windows, which has no such stop, waiting for a stop signal once it has created the
// file DRAVELO_EXPORT_PAUSED_FILE names.
class PausedTool {
 public:
  PausedTool(const std::vector<std::string>& args, const fs::path& cwd, const std::string& pauseAt) {
    static int count = 0;
    std::vector<std::string> storage;
    std::vector<char*> argv = Argv(args, storage);
    const fs::path err = cwd.parent_path() / "stderr-paused.txt";
    const fs::path paused = cwd.parent_path() / ("paused-" + std::to_string(++count));
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0 || !freopen(err.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout))
        _exit(127);
      InputFromNowhere();
      SetLocale("C.UTF-8");
      setenv("DRAVELO_EXPORT_PAUSE_AT", pauseAt.c_str(), 1);
      if (OnWindows()) setenv("DRAVELO_EXPORT_PAUSED_FILE", paused.c_str(), 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    errPath_ = err;
    if (OnWindows()) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (!fs::exists(paused) && std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          ended_ = true;  // it ended without holding
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      stopped_ = fs::exists(paused);
      return;
    }
    const int status = WaitFor(pid_, WUNTRACED);
    stopped_ = WIFSTOPPED(status);
    ended_ = !stopped_;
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
    if (!OnWindows()) kill(pid_, SIGCONT);
    const int status = WaitFor(pid_);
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
  // Windows has Ctrl+C, and a kill (TerminateProcess, here SIGKILL to the Wine process); SIGTERM
  // and SIGHUP have no Windows counterpart that Wine could send.
  const std::vector<int> signals =
      OnWindows() ? std::vector<int>{SIGKILL, SIGINT} : std::vector<int>{SIGKILL, SIGINT, SIGTERM, SIGHUP};
  const int liveStop = OnWindows() ? SIGINT : SIGTERM;
  for (const char* moment : {"schema", "appliances:150", "measurements:200", "settings", "publishing"}) {
    for (const int signal : signals) {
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
        const std::string outcome = replace ? "Původní soubor \u201E" + Shown(target) + "\u201C zůstal beze změny."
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
    EXPECT_EQ(live.End(liveStop), 128 + liveStop);
    EXPECT_EQ(TemporaryFilesIn(work), std::set<std::string>{});
    fs::remove(work / "dalsi.sqlite");
  }
}

// --all interrupted keeps the files it finished, reports the customers that failed before and
// says how many files there are.
TEST_F(CliTest, InterruptedExportOfAllKeepsTheFinishedFiles) {
  const std::string exists = "Nelze uložit zákazníka 1=Stará: Soubor " + work.string() +
                             "/Stara.sqlite existuje. Přepsat ho lze volbou --force.\n";
  struct Case {
    const char* name;
    bool failedBefore;  // a customer before the large one has a file already
    std::string err;
  };
  for (const Case& k : {Case{"nothing failed before", false,
                             "1=Firma: Export byl přerušen. Cílový soubor nebyl vytvořen.\n"
                             "Dokončeno 0 z 3 zákazníků.\n"},
                        Case{"a customer failed before", true,
                             exists + "2=Firma: Export byl přerušen. Cílový soubor nebyl vytvořen.\n"
                                      "Dokončeno 0 z 4 zákazníků.\n"}}) {
    SCOPED_TRACE(k.name);
    fs::remove_all(work);
    fs::create_directories(work);
    SourceBuilder s;
    if (k.failedBefore) {
      s.AddAppliance(s.AddCustomer("Stará"));
      std::ofstream(work / "Stara.sqlite") << "cizí";
    }
    AddLargeCustomer(s);
    s.AddAppliance(s.AddCustomer("Druhá"));
    s.AddAppliance(s.AddCustomer("Třetí"));
    s.write(source);
    PausedTool tool({source, "--all", work.string()}, work, "measurements:100");
    ASSERT_TRUE(tool.Stopped());
    EXPECT_EQ(tool.End(SIGINT), 130);
    EXPECT_EQ(tool.Err(), k.err);
    EXPECT_EQ(FilesIn(work), k.failedBefore ? std::set<std::string>{"Stara.sqlite"} : std::set<std::string>{});
  }
}

// A disk that fills up (here a file size limit) in the schema, appliance or measurement phase:
// the run fails with the reason, and no file is left under the target's name, nor a temporary one.
TEST_F(CliTest, FullDiskLeavesNoFile) {
  if (OnWindows()) GTEST_SKIP() << "rlimits: a file size limit is Linux's";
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
    // One line that says what to do, not SQLite's statement.
    EXPECT_EQ(r.err.rfind("Soubor nelze zapsat na disk: Soubor je příliš velký. Uvolněte místo na disku, nebo "
                          "uložte soubor jinam.\r\n",
                          0),
              0u)
        << r.err;
    EXPECT_TRUE(r.err.ends_with("\r\nExport nebyl dokončen. Cílový soubor nebyl vytvořen.\n")) << r.err;
    EXPECT_EQ(FilesIn(work), std::set<std::string>{});
  }
}

// Pages overwritten at several places, as an interrupted copy leaves them: some files no longer
// open, the others fail within the run; no file is left under the target's name, nor a temporary one.
TEST_F(CliTest, DamagedSourceLeavesNoFile) {
  LargeCustomer().write(source);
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

// The forms a path is given in: as is, and on Windows also in Windows' own form (drive letter
// and backslashes).
std::vector<std::pair<std::string, std::function<std::string(const fs::path&)>>> PathForms() {
  std::vector<std::pair<std::string, std::function<std::string(const fs::path&)>>> forms = {
      {"as is", [](const fs::path& p) { return p.string(); }}};
  if (OnWindows()) forms.emplace_back("Windows form", [](const fs::path& p) { return WindowsPath(p); });
  return forms;
}

// What a source and a target in the folders `in` and `out` give, with every path given in every
// form: the list, the tables, an export, the refusal of an existing target, --all into `out`,
// and the same by relative paths from `cwd`.
void ExpectToolWorksIn(const fs::path& in, const fs::path& out, const std::string& sourceName,
                       const std::string& targetName, const fs::path& cwd) {
  const fs::path source = in / sourceName, target = out / targetName;
  for (const auto& [form, path] : PathForms()) {
    SCOPED_TRACE(form);
    fs::remove_all(out);
    fs::create_directories(out);
    const Result list = RunTool({path(source)}, cwd);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "1=Elektro Novák s.r.o.\n2=A=B\n3=Servis: Kříž & syn\n");
    const Result tables = RunTool({path(source), "--tables"}, cwd);
    EXPECT_EQ(tables.status, 0) << tables.err;
    EXPECT_EQ(tables.out, "Zakaznik\t3\nSpotrebic\t2\nMereni\t3\nRevTechnik\t0\nMerPristroj\t0\n");

    const Result exported = RunTool({path(source), "1", path(target)}, cwd);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "Konverze je dokončena. " + path(target) + ": spotřebičů 2, měření 3\n");
    EXPECT_EQ(exported.err, "");
    EXPECT_EQ(ReadRows(target.string(), "SELECT Hodnota FROM nastaveni WHERE Klic = 'Nazev'"),
              std::vector<Row>{{"text:Elektro Novák s.r.o."}});
    const Result refused = RunTool({path(source), "2", path(target)}, cwd);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Soubor " + path(target) + " existuje. Přepsat ho lze volbou --force.\n");
    const Result forced = RunTool({path(source), "2", path(target), "--force"}, cwd);
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadRows(target.string(), "SELECT Hodnota FROM nastaveni WHERE Klic = 'Nazev'"),
              std::vector<Row>{{"text:A=B"}});

    const Result all = RunTool({path(source), "--all", path(out)}, cwd);
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("Konverze je dokončena. " + path(out / "Servis_Kriz&syn.sqlite") + ": spotřebičů 0"),
              std::string::npos)
        << all.out;
    EXPECT_EQ(FilesIn(out),
              (std::set<std::string>{targetName, "ElektroNovaksro.sqlite", "A_B.sqlite", "Servis_Kriz&syn.sqlite"}));

    const fs::path relativeSource = source.lexically_relative(cwd), relativeTarget = target.lexically_relative(cwd);
    fs::remove(target);
    const Result relative = RunTool({path(relativeSource), "3", path(relativeTarget)}, cwd);
    EXPECT_EQ(relative.status, 0) << relative.err;
    EXPECT_EQ(relative.out, "Konverze je dokončena. " + path(relativeTarget) + ": spotřebičů 0, měření 0\n");
    EXPECT_EQ(ReadRows(target.string(), "SELECT Hodnota FROM nastaveni WHERE Klic = 'Nazev'"),
              std::vector<Row>{{"text:Servis: Kříž & syn"}});

    const fs::path missing = in / ("chybí " + sourceName);
    const Result notThere = RunTool({path(missing)}, cwd);
    EXPECT_EQ(notThere.status, 1);
    EXPECT_EQ(notThere.err, "Selhalo připojení k databázi. Soubor " + path(missing) +
                                " neexistuje. Zkontrolujte cestu a název souboru.\n");
  }
}

// Czech letters and a character outside the Basic Multilingual Plane in the folders and names of
// the source and the target (one UTF-16 surrogate pair on Windows).
TEST_F(CliTest, PathsWithCzechAndNonBmpCharacters) {
  const fs::path in = temp.path() / "Zákazníci 😀", out = temp.path() / "Výstup 😀 ěščřžýáíé";
  fs::create_directories(in);
  Standard().write((in / "Žluťoučký kůň 😀.mdb").string());
  ExpectToolWorksIn(in, out, "Žluťoučký kůň 😀.mdb", "Cíl 😀.sqlite", in);
}

// Paths longer than Windows' old limit of 260 characters, for the source, the target and the
// folder of --all, absolute and relative (and shorter than the 512 bytes the test's SQLite reads).
TEST_F(CliTest, PathsLongerThan260Characters) {
  fs::path deep = temp.path();
  for (char c = 'a'; deep.string().size() < 270; ++c) deep /= std::string(50, c);
  fs::create_directories(deep);
  const std::string sourceName = std::string(80, 'z') + ".mdb", targetName = std::string(100, 'c') + " 😀.sqlite";
  Standard().write((deep / sourceName).string());
  const fs::path out = deep / std::string(20, 'v');
  ASSERT_GT((out / targetName).lexically_relative(work).string().size(), 260u);
  ExpectToolWorksIn(deep, out, sourceName, targetName, work);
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
  if (OnWindows()) GTEST_SKIP() << "rlimits: an address-space limit is Linux's";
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

// A user whose language is English reads the tool in English: its usage, its summary, its own
// complaints and the core's messages with what became of the target. The files are the same.
TEST_F(CliTest, SpeaksEnglishToAnEnglishUser) {
  Standard().write(source);
  const auto english = [this](const std::vector<std::string>& args) {
    // Under Wine, the display language of LC_MESSAGES (the C locale's is English).
    return RunTool(args, work, "C.UTF-8", {}, [] {
      setenv("LANGUAGE", "en_GB:cs", 1);
      if (OnWindows()) setenv("LC_MESSAGES", "C.UTF-8", 1);
    });
  };
  const Result usage = english({source, "--bogus"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_TRUE(usage.err.starts_with("Unknown option --bogus.\n\nUsage:\n")) << usage.err;

  const Result exported = english({source, "1", "cil.sqlite"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "The conversion is complete. cil.sqlite: appliances 2, measurements 3\n");
  EXPECT_EQ(ReadRows((work / "cil.sqlite").string(), "SELECT Nazev FROM spotrebice ORDER BY Id"),
            (std::vector<Row>{{"text:Vrtačka"}, {"text:Pila"}}));

  const Result exists = english({source, "1", "cil.sqlite"});
  EXPECT_EQ(exists.status, 1);
  EXPECT_EQ(exists.err, "The file cil.sqlite exists. The option --force overwrites it.\n");

  // A folder where the file should go: the export's own reason, then the target's fate.
  fs::create_directories(work / "slozka.sqlite");
  const Result folder = english({source, "1", "slozka.sqlite", "--force"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "The target file \u201C" + Shown(work / "slozka.sqlite") +
                            "\u201D is a folder. Choose another name.\r\nThe export was not completed. The original "
                            "file \u201C" +
                            Shown(work / "slozka.sqlite") + "\u201D stayed unchanged.\n");

  // The same run of a Czech user (an empty LANGUAGE, the C locale) reads as it always has.
  const Result czech =
      RunTool({source, "1", "slozka.sqlite", "--force"}, work, "C.UTF-8", {}, [] { setenv("LANGUAGE", "", 1); });
  EXPECT_EQ(czech.err, "Cílový soubor \u201E" + Shown(work / "slozka.sqlite") +
                           "\u201C je složka. Zvolte jiný název.\r\nExport nebyl dokončen. Původní soubor \u201E" +
                           Shown(work / "slozka.sqlite") + "\u201C zůstal beze změny.\n");
}

// The source layer's and the reader's reasons in English for an English user, and in Czech as
// they always read for a Czech one.
TEST_F(CliTest, SourceAndReaderReasonsInTheUsersLanguage) {
  struct ReasonCase {
    const char* name;
    std::function<void(const std::string&)> make;  // writes the source at the path; none: no file
    std::vector<std::string> args;                 // after the source's name
    std::string english;
    std::string czech;
  };
  const ReasonCase cases[] = {
      {"column missing",
       [this](const std::string& path) {
         SourceBuilder s = Standard();
         s.DropColumn("Spotrebic", "KodRFID");
         s.write(path);
       },
       {"1", "cil.sqlite"},
       "The column KodRFID in the table Spotrebic is missing. Open a database that has this column.\r\nThe export "
       "was not completed. The target file was not created.\n",
       "Sloupec KodRFID v tabulce Spotrebic chybí. Otevřete databázi, ve které tento sloupec je.\r\nExport nebyl "
       "dokončen. Cílový soubor nebyl vytvořen.\n"},
      {"no file",
       nullptr,
       {"1", "cil.sqlite"},
       "Connecting to the database failed. The file zdroj.mdb does not exist. Check the path and the name of the "
       "file.\n",
       "Selhalo připojení k databázi. Soubor zdroj.mdb neexistuje. Zkontrolujte cestu a název souboru.\n"},
      {"password",
       [this](const std::string& path) {
         testsupport::WriterOptions withPassword;
         withPassword.password = "heslo";
         Standard().write(path, withPassword);
       },
       {"--tables"},
       "Connecting to the database failed. The database is protected by a password. Remove the password in Access "
       "and open it again.\n",
       "Selhalo připojení k databázi. Databáze je chráněná heslem. Odstraňte heslo v Accessu a otevřete ji "
       "znovu.\n"},
      {"no Access file",
       [](const std::string& path) { std::ofstream(path) << std::string(8192, 'x'); },
       {"--tables"},
       "Connecting to the database failed. The file zdroj.mdb is not an Access database. Open an Access database "
       "file (.mdb or .accdb).\n",
       "Selhalo připojení k databázi. Soubor zdroj.mdb není databáze Accessu. Otevřete soubor databáze Accessu (.mdb "
       "nebo .accdb).\n"},
      {"empty file",
       [](const std::string& path) { std::ofstream{path}; },
       {"--tables"},
       "Connecting to the database failed. The file zdroj.mdb is empty, it is not an Access database. Open an Access "
       "database file (.mdb or .accdb).\n",
       "Selhalo připojení k databázi. Soubor zdroj.mdb je prázdný, není to databáze Accessu. Otevřete soubor "
       "databáze Accessu (.mdb nebo .accdb).\n"},
      {"damaged catalog",
       [](const std::string& path) {
         for (const testsupport::FailingSource& f : testsupport::failingSources())
           if (f.name == "DamagedCatalog") f.make(path);
       },
       {"--tables"},
       "Connecting to the database failed. The file zdroj.mdb is damaged (page 2, the definition of the table "
       "MSysObjects). Repair it in Access with the command Compact and Repair Database, or open its backup.\n",
       "Selhalo připojení k databázi. Soubor zdroj.mdb je poškozený (stránka 2, definice tabulky MSysObjects). "
       "Opravte ho v Accessu příkazem Zkomprimovat a opravit databázi, nebo otevřete jeho zálohu.\n"},
  };
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = work / "zdroj.mdb";
    fs::remove(file);
    if (c.make) c.make(file.string());
    std::vector<std::string> args{"zdroj.mdb"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result english = RunTool(args, work, "C.UTF-8", {}, [] {
      setenv("LANGUAGE", "en_GB:cs", 1);
      if (OnWindows()) setenv("LC_MESSAGES", "C.UTF-8", 1);
    });
    EXPECT_EQ(english.status, 1);
    EXPECT_EQ(english.err, c.english);
    const Result czech = RunTool(args, work, "C.UTF-8", {}, [] { setenv("LANGUAGE", "", 1); });
    EXPECT_EQ(czech.status, 1);
    EXPECT_EQ(czech.err, c.czech);
    EXPECT_FALSE(fs::exists(work / "cil.sqlite"));
  }
}

TEST(CliRealFiles, TablesAndDumpsMatchTheReferenceReadings) {
  const fs::path folder = DRAVELO_REAL_ACCESS_DIR;
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no real Access files at " << folder;
  TempFolder temp;
  // The tool's output goes beside its working folder: into this test's folder, not the shared /tmp.
  const fs::path cwd = temp.path() / "prace";
  fs::create_directories(cwd);
  int filesChecked = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 9 || name.substr(name.size() - 9) != ".ref.json") continue;
    const Json ref = parseJson(ReadFile(entry.path()));
    // Refused by the reference (encoded) or protected by a password (refused by us): not compared.
    if (!ref["opened"].boolean || ref["password"].kind != Json::Kind::Null) continue;
    const std::string mdb = (folder / ref["file"].text).string();
    SCOPED_TRACE(mdb);
    ++filesChecked;

    const Result tables = RunTool({mdb, "--tables"}, cwd);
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
      const Result dump = RunTool({mdb, "--dump", t["name"].text}, cwd);
      ASSERT_EQ(dump.status, 0) << dump.err;
      std::istringstream lines(dump.out);
      std::size_t row = 0;
      for (std::string line; std::getline(lines, line); ++row) {
        ASSERT_LT(row, t["rows"].items.size());
        const Json object = parseJson(line);
        const Json& expected = t["rows"].items[row];
        ASSERT_EQ(object.members.size(), expected.items.size());
        for (std::size_t c = 0; c < expected.items.size(); ++c) {
          EXPECT_EQ(object.members[c].first, t["columns"].items[c]["name"].text);
          // The reference does not read calculated columns; their stored result is checked with the reader.
          if (t["columns"].items[c].has("calculated")) continue;
          EXPECT_EQ(object.members[c].second.canonical(), expected.items[c].canonical())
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

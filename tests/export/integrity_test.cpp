// What the run does when the files around it change: the source replaced or written while it
// is read, a target that is the source, a target another run holds, a target that cannot be
// deleted. Each ends in a correct file or in a failure that says so; never in a false success.
#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ExportRunFixture.h"
#include "export/TargetFile.h"
#include "platform/FileInUse.h"
#include "platform/FilePublishing.h"

namespace dravelo::exporttest {
namespace {

namespace fs = std::filesystem;

const char* const kStatusMereni = "Export měření";

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class IntegrityTest : public ExportRunTest {
 protected:
  // Customer 1 with two appliances and three measurements; customer 2 with one appliance.
  static SourceBuilder Source(const std::string& nazev) {
    SourceBuilder s;
    const auto c = s.AddCustomer("Firma");
    const auto a = s.AddAppliance(c, {{"Nazev", Cell::text(nazev)}});
    const auto b = s.AddAppliance(c, {{"Nazev", Cell::text(nazev + " 2")}});
    s.AddMeasurement(a, {{"DatumRevize", Cell::date(Day(2020, 1, 1))}});
    s.AddMeasurement(a, {{"DatumRevize", Cell::date(Day(2021, 1, 1))}});
    s.AddMeasurement(b, {{"DatumRevize", Cell::date(Day(2022, 1, 1))}});
    s.AddAppliance(s.AddCustomer("Jiná"));
    return s;
  }

  std::string sourcePath() { return folder.file("zdroj.mdb"); }

  // Runs `action` once, at the first step of the measurement phase.
  void AtMeasurements(std::function<void()> action) {
    window.afterStep = [this, action, done = false]() mutable {
      if (done || window.status != kStatusMereni) return;
      done = true;
      action();
    };
  }
};

// The path is replaced by another database, or deleted, while the run reads: the run goes on
// reading the file it started with, and the target holds that file's customer alone.
TEST_F(IntegrityTest, SourceReplacedOrDeletedDuringTheRunIsNotRead) {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted" : "replaced");
    connection.close();
    connect(Source("Vrtačka"));
    const std::string other = folder.file("jiny.mdb");
    SourceBuilder replacement = Source("Pila");
    replacement.AddMeasurement(1);
    replacement.write(other);
    target = folder.file(deleted ? "smazany.sqlite" : "nahrazeny.sqlite");
    window = RecordingWindow();
    AtMeasurements([&] {
      if (deleted) {
        fs::remove(sourcePath());
      } else {
#ifdef _WIN32
        // Windows may refuse to replace a file that is open, however it is shared: then the run
        // reads its file all the more.
        std::error_code refused;
        fs::rename(other, sourcePath(), refused);
#else
        fs::rename(other, sourcePath());
#endif
      }
    });
    const exporter::ExportSummary summary = Export("1");
    EXPECT_EQ(summary.appliances, 2);
    EXPECT_EQ(summary.measurements, 3);
    EXPECT_EQ(ReadRows(target, "SELECT Nazev FROM spotrebice ORDER BY Id"),
              (std::vector<Row>{{"text:Vrtačka"}, {"text:Vrtačka 2"}}));
    EXPECT_EQ(
        ReadRows(target, "SELECT Spotrebic_id, Datum FROM mereni ORDER BY Id"),
        (std::vector<Row>{
            {"integer:1", "text:2020-01-01"}, {"integer:1", "text:2021-01-01"}, {"integer:2", "text:2022-01-01"}}));
    EXPECT_EQ(ReadRows(target, "SELECT Hodnota FROM nastaveni WHERE Klic = 'Nazev'"), std::vector<Row>{{"text:Firma"}});
    window.afterStep = nullptr;
  }
#ifdef _WIN32
  // Windows (before Windows 10's own way, and Wine) removes a name only when its last handle is
  // closed: the run let go of the file, and once the connection does, the name is gone.
  connection.close();
  EXPECT_FALSE(fs::exists(testsupport::pathOf(sourcePath())));
  EXPECT_THROW(connection.open(sourcePath()), source::SourceError);
#else
  // Outside a run, the connection follows the path again.
  dataSet.setQuery(source::QueryKind::CustomerList);
  EXPECT_THROW(dataSet.open(), source::SourceError);  // the path was deleted last
#endif
}

// The file the run reads is written meanwhile (grown, or only touched): the run stops, says so
// and leaves no file; it never publishes a file mixed from two states.
TEST_F(IntegrityTest, SourceChangedInPlaceStopsTheRun) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
  };
  const Case cases[] = {
      {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app | std::ios::binary) << '\0'; }},
      {"touched",
       [](const std::string& path) {
         const fs::path file = testsupport::pathOf(path);
         fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    connection.close();
    connect(Source("Vrtačka"));
    target = folder.file(std::string(k.name) + ".sqlite");
    window = RecordingWindow();
    AtMeasurements([&] { k.change(sourcePath()); });
    const std::string message = ExportFailing("1");
    window.afterStep = nullptr;
    const std::string changed = "Zdrojová databáze se během exportu změnila.";
    EXPECT_EQ(message.substr(0, changed.size()), changed) << message;
    EXPECT_EQ(message.substr(changed.size()), "\r\nExport nebyl dokončen. Cílový soubor nebyl vytvořen.");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "info:Konverze je dokončena."), 0);
    ExpectTargetReleased();
  }
}

// A target that is the source file itself, by its path, through a symbolic link or as a hard
// link, is refused before anything is deleted, also when the user agreed to replace it.
TEST_F(IntegrityTest, TargetThatIsTheSourceIsRefusedAndTheSourceKept) {
  connect(Source("Vrtačka"));
  const std::string original = Bytes(sourcePath());
  const std::string symlink = folder.file("odkaz.sqlite");
  const std::string hardlink = folder.file("tvrdy.sqlite");
#ifdef _WIN32
  // The C++ library has no symbolic links on Windows; the system makes one where the user may
  // (Wine says it did and makes none).
  std::vector<std::string> paths = {sourcePath(), hardlink};
  const bool linked =
      CreateSymbolicLinkW(testsupport::pathOf(symlink).c_str(), testsupport::pathOf(sourcePath()).c_str(),
                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
      fs::exists(testsupport::pathOf(symlink));
  if (linked) paths.push_back(symlink);
#else
  const std::vector<std::string> paths = {sourcePath(), symlink, hardlink};
  fs::create_symlink(sourcePath(), symlink);
#endif
  fs::create_hard_link(sourcePath(), hardlink);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    target = path;
    const std::string message = ExportFailing("1", true);
    EXPECT_NE(message.find("je otevřená zdrojová databáze"), std::string::npos) << message;
    EXPECT_EQ(Bytes(sourcePath()), original);
    EXPECT_TRUE(fs::exists(path));
  }
#ifdef _WIN32
  if (linked) {
    EXPECT_TRUE(GetFileAttributesW(testsupport::pathOf(symlink).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  }
#else
  EXPECT_TRUE(fs::is_symlink(symlink));
#endif
  target = folder.file("cil.sqlite");
  Export("1");  // the source still reads
}

// While a run writes its target, a second run into the same name is refused before it deletes
// anything, although the name holds no file yet; the first run completes.
TEST_F(IntegrityTest, SecondRunIntoATargetInUseIsRefused) {
  connect(Source("Vrtačka"));
  std::string refusal;
  AtMeasurements([&] {
    EXPECT_FALSE(fs::exists(target));
    try {
      exporter::TargetFile second(target, true, nullptr);
    } catch (const exporter::TargetError& e) {
      refusal = e.what();
    }
  });
  Export("1");
  window.afterStep = nullptr;
  EXPECT_EQ(refusal, "Cílový soubor \u201E" + target +
                         "\u201C právě používá jiný program. Zavřete ho v tom programu, nebo zvolte jiný název.");
  EXPECT_EQ(Count("mereni"), 3u);
  EXPECT_FALSE(inUseElsewhere(target));
  Export("2", true);  // once the run has ended, the file can be replaced
  EXPECT_EQ(Count("spotrebice"), 1u);
}

// A killed run leaves its temporary file; the next run into the same target removes it. Nothing
// else goes: not another target's temporary file (a run on another client of a share may hold it
// without a lock this one could see), not a live run's, not a file that only looks like one.
TEST_F(IntegrityTest, TemporaryFileOfAKilledRunIsRemovedByTheNextRunIntoItsTarget) {
  connect(Source("Vrtačka"));
  const std::string killed =
      folder.file(exporter::TargetFile::temporaryName(target.substr(target.find_last_of("/\\") + 1)));
  { std::ofstream(fs::u8path(killed)) << "napůl zapsaný"; }
  const std::string otherTarget = folder.file(exporter::TargetFile::temporaryName("stary.sqlite"));
  { std::ofstream(fs::u8path(otherTarget)) << "napůl zapsaný jiný"; }
  const std::string foreign = folder.file(".poznamky.part");  // not a name a run makes
  { std::ofstream(fs::u8path(foreign)) << "cizí"; }
  std::optional<exporter::TargetFile> live;
  live.emplace(folder.file("jiny.sqlite"), false, nullptr);
  Export("1");
  EXPECT_FALSE(fs::exists(fs::u8path(killed)));
  EXPECT_TRUE(fs::exists(fs::u8path(otherTarget)));
  EXPECT_TRUE(fs::exists(fs::u8path(foreign)));
  EXPECT_TRUE(fs::exists(fs::u8path(live->writingPath())));
  const std::string livePath = live->writingPath();
  live.reset();
  EXPECT_FALSE(fs::exists(fs::u8path(livePath)));
  EXPECT_FALSE(fs::exists(fs::u8path(folder.file("jiny.sqlite"))));
}

// Letter case: on a disk that ignores it, "TWO.sqlite" and "two.sqlite" are one file, so both
// names meet at one claim.
TEST(TemporaryName, IsTheSameForNamesThatDifferInCaseOnly) {
  const auto claim = [](const std::string& name) {
    const std::string temporary = exporter::TargetFile::temporaryName(name);
    return temporary.substr(temporary.rfind('~'));
  };
  EXPECT_EQ(claim("TWO.sqlite"), claim("two.sqlite"));
  EXPECT_EQ(claim("Čížek.sqlite"), claim("čížek.SQLITE"));
  EXPECT_NE(claim("one.sqlite"), claim("two.sqlite"));
}

#ifdef _WIN32
// A program holding the earlier file open keeps it, however it shares it (Windows checks sharing
// per handle, so this process's handle stands for another program's): the run is refused with the
// in-use message and the file stays as it was; a rename over it says the same.
TEST_F(IntegrityTest, TargetHeldOpenByAnotherProgramIsKept) {
  connect(Source("Vrtačka"));
  Export("1");
  const std::string before = Bytes(target);
  const std::string inUse = "Cílový soubor \u201E" + target +
                            "\u201C právě používá jiný program. Zavřete ho v tom programu, nebo zvolte jiný název.";
  const struct {
    const char* name;
    DWORD access, sharing;
  } holders[] = {
      {"exclusive", GENERIC_READ | GENERIC_WRITE, 0},
      {"reader", GENERIC_READ, FILE_SHARE_READ},
      {"as Access", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"sharing everything", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
  };
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.name);
    const HANDLE held = CreateFileW(testsupport::pathOf(target).c_str(), holder.access, holder.sharing, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    window = RecordingWindow();
    EXPECT_EQ(ExportFailing("2", true),
              inUse + "\r\nExport nebyl dokončen. Původní soubor \u201E" + target + "\u201C zůstal beze změny.");
    // The last step alone, as when the program opens the file just before it.
    const std::string replacement = folder.file("nahrada.sqlite");
    { std::ofstream(testsupport::pathOf(replacement)) << "nová data"; }
    const int error = renameFile(replacement, target, true);
    EXPECT_TRUE(isInUseError(error)) << error;
    EXPECT_TRUE(IsOpenByThisProcess(testsupport::pathOf(target)));
    CloseHandle(held);
    EXPECT_EQ(Bytes(target), before);
    EXPECT_TRUE(fs::remove(testsupport::pathOf(replacement)));
    ExpectTargetReleased();
  }
  Export("2", true);  // once the program has closed it, the file can be replaced
  EXPECT_EQ(Count("spotrebice"), 1u);
}
#endif

// A target in a folder where no file can be made (the kernel's own file system): the run fails
// with the system's reason, and the file at the name is left as it was.
TEST_F(IntegrityTest, TargetWhoseFolderTakesNoFilesStopsTheRun) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no folder that refuses new files to every user: an administrator writes everywhere";
#endif
  connect(Source("Vrtačka"));
  target = "/proc/version";
  const std::string before = Bytes(target);
  const std::string message = ExportFailing("1", true);
  EXPECT_EQ(message.rfind("Cílový soubor \u201E/proc/version\u201C nelze vytvořit: ", 0), 0u) << message;
  EXPECT_TRUE(message.ends_with("Původní soubor \u201E/proc/version\u201C zůstal beze změny.")) << message;
  EXPECT_EQ(Bytes(target), before);
}

}  // namespace
}  // namespace dravelo::exporttest

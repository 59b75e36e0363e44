// A run that does not finish says, in fields of its error, why and what became of its target;
// the window and the command-line tool render those in the user's language, and what() stays the
// Czech text it always was.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ExportRunFixture.h"
#include "common/Utf8.h"
#include "export/TargetFile.h"

namespace dravelo::exporttest {
namespace {

namespace fs = std::filesystem;
using exporter::ExportFailure;
using exporter::TargetFate;

// Asks the run to stop as soon as it writes appliances.
class StoppingObserver : public exporter::ExportObserver {
 public:
  void progressChanged(const exporter::ExportProgress& progress) override {
    if (progress.phase == exporter::ExportPhase::Appliances) m_stop = true;
  }
  bool stopRequested() override { return m_stop; }

 private:
  bool m_stop = false;
};

using ExportOutcomeTest = ExportRunTest;

struct OutcomeCase {
  const char* name;
  bool targetBefore;  // a file at the target's name before the run
  bool replace;
  bool stop;
  bool missingColumn;
  TargetFate fate;
  bool interrupted;
  std::string englishReason;  // "%1" for the target's path
  std::string englishOutcome;
};

TEST_F(ExportOutcomeTest, FailuresCarryTheirReasonAndTheTargetsFateApart) {
  const OutcomeCase cases[] = {
      {"existing target", true, false, false, false, TargetFate::LeftUnchanged, false,
       "The target file \u201C%1\u201D already exists.",
       "The export was not completed. The original file \u201C%1\u201D stayed unchanged."},
      {"stopped, nothing before", false, false, true, false, TargetFate::NotCreated, true, "",
       "The export was interrupted. The target file was not created."},
      {"stopped, a file before", true, true, true, false, TargetFate::LeftUnchanged, true, "",
       "The export was interrupted. The original file \u201C%1\u201D stayed unchanged."},
      // The source layer's reason comes in the language asked for too.
      {"column missing", false, false, false, true, TargetFate::NotCreated, false,
       "The column KodRFID in the table Spotrebic is missing. Open a database that has this column.",
       "The export was not completed. The target file was not created."},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SourceBuilder s;
    const auto id = s.AddCustomer("Firma");
    s.AddAppliance(id);
    if (c.missingColumn) s.DropColumn("Spotrebic", "KodRFID");
    const std::string sourcePath = folder.file(std::string("zdroj-") + std::to_string(&c - cases) + ".mdb");
    s.write(sourcePath);
    source::SourceDatabase source;
    source.open(sourcePath);
    fs::remove(testsupport::pathOf(target));
    if (c.targetBefore) std::ofstream(testsupport::pathOf(target)) << "moje data";

    StoppingObserver stopping;
    exporter::ExportObserver& observer = c.stop ? static_cast<exporter::ExportObserver&>(stopping) : window;
    try {
      exporter::exportCustomer(source, {std::to_string(id), target, c.replace}, observer);
      ADD_FAILURE() << "the export did not fail";
      continue;
    } catch (const std::exception& e) {
      const ExportFailure* failure = exporter::exportFailureOf(e);
      ASSERT_NE(failure, nullptr);
      const std::string path = utf8::visiblePath(target);
      const auto withPath = [&path](std::string text) {
        for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + path.size()))
          text.replace(at, 2, path);
        return text;
      };
      EXPECT_EQ(failure->targetFate(), c.fate);
      EXPECT_EQ(failure->targetPath(), target);
      EXPECT_EQ(failure->interrupted(), c.interrupted);
      EXPECT_EQ(failure->reason().empty(), c.englishReason.empty());
      EXPECT_EQ(render(failure->reason(), Language::English), withPath(c.englishReason));
      EXPECT_EQ(render(failure->outcome(), Language::English), withPath(c.englishOutcome));
      // what() is the Czech rendering of both, as the run has always said it.
      EXPECT_EQ(e.what(), render(failure->whole(), Language::Czech));
      const std::string czechOutcome = render(failure->outcome(), Language::Czech);
      EXPECT_TRUE(std::string(e.what()).ends_with(czechOutcome)) << e.what();
      if (!c.interrupted) {
        EXPECT_EQ(e.what(), render(failure->reason(), Language::Czech) + "\r\n" + czechOutcome);
      }
      EXPECT_EQ(dynamic_cast<const exporter::ExportInterrupted*>(&e) != nullptr, c.interrupted);
    }
    ExpectTargetReleased();
    if (c.targetBefore) {
      std::ifstream in(testsupport::pathOf(target));
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "moje data");
    } else {
      EXPECT_FALSE(fs::exists(testsupport::pathOf(target)));
    }
  }
}

}  // namespace
}  // namespace dravelo::exporttest

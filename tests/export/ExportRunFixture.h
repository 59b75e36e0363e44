#pragma once
// A source written by the fixture writer, connected, and a run of the export into a real
// SQLite target in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SourceFixture.h"
#include "TargetReader.h"
#include "common/NumberFormat.h"
#include "export/ExportRun.h"
#include "export/ExportTexts.h"
#include "source/SourceDatabase.h"
#include "sqlite/SqliteDatabase.h"

namespace dravelo::exporttest {

class ExportRunTest : public ::testing::Test {
 protected:
  void SetUp() override { setDecimalSeparator(","); }
  void TearDown() override { setDecimalSeparator(""); }

  void connect(const SourceBuilder& source) {
    const std::string path = folder.file("zdroj.mdb");
    source.write(path);
    connection.open(path);
  }

  // As the window runs it: the completion box once the run has returned.
  exporter::ExportSummary Export(const std::string& customerId, bool replace = false) {
    const exporter::ExportSummary summary = exporter::exportCustomer(connection, {customerId, target, replace}, window);
    window.completed(exporter::kCompleted);
    return summary;
  }

  // Runs an export that must fail and returns the error's message.
  std::string ExportFailing(const std::string& customerId, bool replace = false) {
    try {
      Export(customerId, replace);
    } catch (const std::exception& e) {
      return e.what();
    }
    ADD_FAILURE() << "the export did not fail";
    return {};
  }

  std::vector<Row> Table(const std::string& name) { return readTable(target, name); }
  std::size_t Count(const std::string& name) { return Table(name).size(); }

  // What every way out of a run must leave: target closed and released, no journal left.
  void ExpectTargetReleased() {
    EXPECT_FALSE(IsOpenByThisProcess(testsupport::pathOf(target)));
    EXPECT_FALSE(std::filesystem::exists(testsupport::pathOf(target + "-journal")));
    EXPECT_EQ(TemporaryFiles(), std::set<std::string>{});
  }

  // The run's temporary files left in the target's folder.
  std::set<std::string> TemporaryFiles() const { return TemporaryFilesIn(testsupport::pathOf(target).parent_path()); }

  TempFolder folder;
  std::string target = folder.file("cil.sqlite");
  source::SourceDatabase connection;
  source::SourceQuery dataSet{"grid", connection};
  RecordingWindow window;
};

}  // namespace dravelo::exporttest

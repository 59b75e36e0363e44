#pragma once
// Reads back what an export wrote, through the sqlite3 C library directly, and a window that
// records every call the export run makes.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TestTempFolder.h"
#include "export/ExportRun.h"

namespace dravelo::exporttest {

// Each value as "type:text": "integer:1", "real:0.5", "text:abc", "null".
using Row = std::vector<std::string>;
std::vector<Row> ReadRows(const std::string& file, const std::string& sql);

// Every column of a table with its storage class, in Id order.
std::vector<Row> readTable(const std::string& file, const std::string& table);

// Whether this process holds a descriptor open on `path`.
bool IsOpenByThisProcess(const std::filesystem::path& path);

// The export's temporary files (".….part") in `folder`; none when there is no such folder.
std::set<std::string> TemporaryFilesIn(const std::filesystem::path& folder);

using testsupport::TempFolder;

// Follows a run as the window does and keeps the window's state, with a log of what the window
// would do: "save:0", "status:Export měření", "visible:1", "max:3", "pos:2", "pump" (a step's
// report handled), "info:Konverze je dokončena." (the caller's completion box, after the run).
class RecordingWindow : public exporter::ExportObserver {
 public:
  void progressChanged(const exporter::ExportProgress& progress) override;
  // What the window does with the run's end: the completion box and the end state.
  void completed(const std::string& message);
  void targetOpened(SqliteDatabase& target) override { database = &target; }

  std::vector<std::string> log;
  std::string status = "(unset)";
  bool visible = false;
  bool saveEnabled = true;
  int maximum = -1;
  int position = -1;
  // The file the run writes into, while it runs.
  SqliteDatabase* database = nullptr;
  std::function<void()> onInformace;  // runs inside completed, before the window's end state
  std::function<void()> afterStep;    // runs after each step's report

 private:
  void setStatus(const std::string& text);
  void stepReported();
  exporter::ExportPhase m_phase = exporter::ExportPhase::Starting;
};

}  // namespace dravelo::exporttest

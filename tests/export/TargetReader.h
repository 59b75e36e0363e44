#pragma once
// Reads back what an export wrote, through the sqlite3 C library directly, and a window that
// records every call the export run makes.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestTempFolder.h"
#include "export/ExportRun.h"

namespace dravelo::exporttest {

// Each value as "type:text": "integer:1", "real:0.5", "text:abc", "null".
using Row = std::vector<std::string>;
std::vector<Row> ReadRows(const std::string& file, const std::string& sql);

// Every column of a table with its storage class, in Id order.
std::vector<Row> ReadTable(const std::string& file, const std::string& table);

// Whether this process holds a descriptor open on `path`.
bool IsOpenByThisProcess(const std::filesystem::path& path);

using testsupport::TempFolder;

// Keeps the window's state and a log of the calls: "save:0", "status:Export měření",
// "visible:1", "max:3", "pos:2", "pump", "info:Konverze je dokončena.".
class RecordingWindow : public exporter::TExportWindow {
 public:
  void SetStatusText(const std::string& text) override;
  void SetProgressVisible(bool visible) override;
  void SetProgressMax(int maximum) override;
  void SetProgressPosition(int position) override;
  int ProgressPosition() const override { return position; }
  void SetSaveEnabled(bool enabled) override;
  void ProcessMessages() override;
  // While the run waits for the disk or reads for long: not logged, since how many such calls
  // come depends on the machine's speed.
  void ProcessMessagesWhileBusy() override {}
  void Informace(const std::string& text) override;

  std::vector<std::string> log;
  std::string status = "(unset)";
  bool visible = false;
  bool saveEnabled = true;
  int maximum = -1;
  int position = -1;
  std::function<void()> onInformace;  // runs inside Informace
  std::function<void()> onProcessMessages;  // runs inside ProcessMessages
};

}  // namespace dravelo::exporttest

#include "TargetReader.h"

#include <sqlite3.h>

#include "StoredRows.h"

namespace dravelo::exporttest {

std::vector<Row> ReadRows(const std::string& file, const std::string& sql) {
  std::vector<Row> rows;
  for (const auto& stored : testsupport::ReadStoredRows(file, sql)) {
    Row& row = rows.emplace_back();
    for (const auto& [type, text] : stored) {
      switch (type) {
        case SQLITE_INTEGER: row.push_back("integer:" + text); break;
        case SQLITE_FLOAT: row.push_back("real:" + text); break;
        case SQLITE_TEXT: row.push_back("text:" + text); break;
        case SQLITE_NULL: row.push_back("null"); break;
        default: row.push_back("blob:" + text);
      }
    }
  }
  return rows;
}

std::vector<Row> ReadTable(const std::string& file, const std::string& table) {
  return ReadRows(file, "SELECT * FROM " + table + " ORDER BY Id");
}

bool IsOpenByThisProcess(const std::filesystem::path& path) {
  std::error_code ec;
  const auto wanted = std::filesystem::weakly_canonical(path, ec);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    const auto target = std::filesystem::read_symlink(entry.path(), linkError);
    if (!linkError && target == wanted) return true;
  }
  return false;
}

void RecordingWindow::SetStatusText(const std::string& text) {
  status = text;
  log.push_back("status:" + text);
}
void RecordingWindow::SetProgressVisible(bool v) {
  visible = v;
  log.push_back(std::string("visible:") + (v ? "1" : "0"));
}
void RecordingWindow::SetProgressMax(int m) {
  maximum = m;
  log.push_back("max:" + std::to_string(m));
}
void RecordingWindow::SetProgressPosition(int p) {
  position = p;
  log.push_back("pos:" + std::to_string(p));
}
void RecordingWindow::SetSaveEnabled(bool e) {
  saveEnabled = e;
  log.push_back(std::string("save:") + (e ? "1" : "0"));
}
void RecordingWindow::ProcessMessages() {
  log.push_back("pump");
  if (onProcessMessages) onProcessMessages();
}
void RecordingWindow::Informace(const std::string& text) {
  log.push_back("info:" + text);
  if (onInformace) onInformace();
}

}  // namespace dravelo::exporttest

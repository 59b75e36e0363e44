#include "TargetReader.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>

namespace dravelo::exporttest {

std::vector<Row> ReadRows(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + file + ": " + message);
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error("cannot run " + sql + ": " + message);
  }
  std::vector<Row> rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    Row row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const int type = sqlite3_column_type(stmt, i);
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      const std::string value(text ? text : "", text ? sqlite3_column_bytes(stmt, i) : 0);
      switch (type) {
        case SQLITE_INTEGER: row.push_back("integer:" + value); break;
        case SQLITE_FLOAT: row.push_back("real:" + value); break;
        case SQLITE_TEXT: row.push_back("text:" + value); break;
        case SQLITE_NULL: row.push_back("null"); break;
        default: row.push_back("blob:" + value);
      }
    }
    rows.push_back(std::move(row));
  }
  const std::string message = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (rc != SQLITE_DONE) throw std::runtime_error("cannot read " + sql + ": " + message);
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

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("dravelo-export-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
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
void RecordingWindow::ProcessMessages() { log.push_back("pump"); }
void RecordingWindow::Informace(const std::string& text) {
  log.push_back("info:" + text);
  if (onInformace) onInformace();
}

}  // namespace dravelo::exporttest

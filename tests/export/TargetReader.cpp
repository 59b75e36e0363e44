/*
 * Reads a SQLite file back as rows of tagged strings, asks the system whether this process still
 * holds a file open, lists an export's temporary files, and takes the window's place while a run
 * reports its progress. The tag in front of a value keeps its storage class, so 1 stored as a
 * number never equals 1 stored as text. The recorder turns reports into fields and log lines
 * together; tests compare the log entry by entry, so the order of its pushes is part of the
 * result.
 */
#include "TargetReader.h"

#include <sqlite3.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "StoredRows.h"

namespace dravelo::exporttest {

std::vector<Row> ReadRows(const std::string& file, const std::string& sql) {
  std::vector<Row> rows;
  for (const auto& stored : testsupport::readStoredRows(file, sql)) {
    Row& row = rows.emplace_back();
    for (const auto& [type, text] : stored) {
      switch (type) {
        case SQLITE_INTEGER:
          row.push_back("integer:" + text);
          break;
        case SQLITE_FLOAT:
          row.push_back("real:" + text);
          break;
        case SQLITE_TEXT:
          row.push_back("text:" + text);
          break;
        case SQLITE_NULL:
          row.push_back("null");
          break;
        default:
          row.push_back("blob:" + text);
      }
    }
  }
  return rows;
}

// `table` is pasted into the statement as it stands, so it must be a plain table name, and the
// table needs an Id column.
std::vector<Row> readTable(const std::string& file, const std::string& table) {
  return ReadRows(file, "SELECT * FROM " + table + " ORDER BY Id");
}

bool IsOpenByThisProcess(const std::filesystem::path& path) {
#ifdef _WIN32
  // Windows lists no process's handles; an open that shares nothing is refused while any
  // handle to the file is open, and the tests' files are open in this process alone.
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
#else
  std::error_code ec;
  // The links under /proc/self/fd name resolved absolute paths, so the path asked about is
  // resolved too; the weak form also accepts a file that does not exist.
  const auto wanted = std::filesystem::weakly_canonical(path, ec);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    const auto target = std::filesystem::read_symlink(entry.path(), linkError);
    if (!linkError && target == wanted) return true;
  }
  return false;
#endif
}

std::set<std::string> TemporaryFilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const std::string& name : testsupport::folderNames(folder))
    if (name.starts_with(".") && name.ends_with(".part")) names.insert(name);
  return names;
}

void RecordingWindow::setStatus(const std::string& text) {
  status = text;
  log.push_back("status:" + text);
}

void RecordingWindow::progressChanged(const exporter::ExportProgress& p) {
  using exporter::ExportPhase;
  // Compared before m_phase is overwritten: a phase's first report sets status and maximum, a
  // later one only moves the position and pumps.
  const bool newPhase = p.phase != m_phase;
  m_phase = p.phase;
  if (p.phase == ExportPhase::Starting) {
    saveEnabled = false;
    log.push_back("save:0");
    setStatus("");
    position = 0;
    log.push_back("pos:0");
    visible = true;
    log.push_back("visible:1");
    return;
  }
  if (p.phase != ExportPhase::Appliances && p.phase != ExportPhase::Measurements) return;
  if (newPhase) {
    setStatus(p.status);
    maximum = p.total;
    log.push_back("max:" + std::to_string(p.total));
  }
  position = p.done;
  log.push_back("pos:" + std::to_string(p.done));
  // A phase's first report opens it; each later one ends a step.
  if (!newPhase) stepReported();
}

void RecordingWindow::stepReported() {
  log.push_back("pump");
  if (afterStep) afterStep();
}

void RecordingWindow::completed(const std::string& message) {
  log.push_back("info:" + message);
  if (onInformace) onInformace();
  saveEnabled = true;
  log.push_back("save:1");
  setStatus("");
  visible = false;
  log.push_back("visible:0");
}

}  // namespace dravelo::exporttest

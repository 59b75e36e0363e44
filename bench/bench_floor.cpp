// The floor: the least work that any export of the big customer must do, measured in two parts
// that bench/run adds up.
//
// FloorWrite writes the rows that the export itself wrote, taken from a file it wrote, into a
// new file of the same schema with the least work SQLite allows: every value bound with its
// own type into a prepared INSERT of 32 rows, one transaction, the journal in memory and no
// syncs (as the export writes), one flush of the file to the disk at the end. The rows are read
// from the export's file once, before the timing; what is timed is creating the file, writing
// it, closing it and the flush.
//
// FloorRead reads the source file's bytes once from start to end, 1 MB a read(): the least
// reading that an export that looks at every page must do.
//
// The export's file: FLOOR_EXPORTED names one; without it, dravelo-export writes one first
// (VELKA_DB, VELKA_ZAKAZNIK, or velka.mdb and its big customer). FLOOR_KEEP names where the
// floor's own file is kept.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "sqlite/SqliteDatabase.h"

namespace {

constexpr int kRowsPerStatement = 32;

std::string Env(const char* name, const char* fallback) {
  const char* env = std::getenv(name);
  return env && *env ? env : fallback;
}

std::string VelkaPath() { return Env("VELKA_DB", DRAVELO_VELKA_DB); }

void check(int rc, sqlite3* db, const std::string& what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// One table of the export's file: its CREATE statement and its rows, packed value by value:
// a type byte (SQLite's type code), then 8 bytes of an integer or a real, or a 4-byte length
// and the text's bytes; nothing more for a NULL.
struct TableRows {
  std::string name;
  std::string create;
  int columns = 0;
  std::int64_t rows = 0;
  std::vector<unsigned char> packed;
};

template <class T>
void Append(std::vector<unsigned char>& out, const T& v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

template <class T>
T Take(const unsigned char*& p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

std::vector<TableRows> ReadExported(const std::string& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open " + path);
  std::vector<TableRows> tables;
  try {
    sqlite3_stmt* list = nullptr;
    check(sqlite3_prepare_v2(db,
                             "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                             "ESCAPE '\\' ORDER BY rowid",
                             -1, &list, nullptr),
          db, "list tables");
    while (sqlite3_step(list) == SQLITE_ROW) {
      TableRows& t = tables.emplace_back();
      t.name = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
      t.create = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
    }
    sqlite3_finalize(list);
    if (tables.empty()) throw std::runtime_error(path + " holds no table");
    for (TableRows& t : tables) {
      sqlite3_stmt* rows = nullptr;
      check(sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t.name + "\" ORDER BY rowid").c_str(), -1, &rows, nullptr), db,
            "read " + t.name);
      t.columns = sqlite3_column_count(rows);
      int rc;
      while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
        ++t.rows;
        for (int c = 0; c < t.columns; ++c) {
          const int type = sqlite3_column_type(rows, c);
          t.packed.push_back(static_cast<unsigned char>(type));
          if (type == SQLITE_INTEGER) {
            Append(t.packed, static_cast<std::int64_t>(sqlite3_column_int64(rows, c)));
          } else if (type == SQLITE_FLOAT) {
            Append(t.packed, sqlite3_column_double(rows, c));
          } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const auto* bytes = static_cast<const unsigned char*>(type == SQLITE_TEXT ? sqlite3_column_text(rows, c)
                                                                                      : sqlite3_column_blob(rows, c));
            const auto n = static_cast<std::uint32_t>(sqlite3_column_bytes(rows, c));
            Append(t.packed, n);
            t.packed.insert(t.packed.end(), bytes, bytes + n);
          }
        }
      }
      sqlite3_finalize(rows);
      check(rc, db, "read " + t.name);
    }
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  return tables;
}

// INSERT INTO name VALUES (?, ...), ... with `rows` rows.
std::string InsertText(const TableRows& t, int rows) {
  std::string row = "(";
  for (int c = 0; c < t.columns; ++c) row += c ? ",?" : "?";
  row += ")";
  std::string sql = "INSERT INTO \"" + t.name + "\" VALUES ";
  for (int r = 0; r < rows; ++r) sql += (r ? "," : "") + row;
  return sql;
}

// Binds the next `rows` rows from `p` and runs the statement once.
void InsertRows(sqlite3* db, sqlite3_stmt* stmt, const TableRows& t, int rows, const unsigned char*& p) {
  int k = 1;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < t.columns; ++c, ++k) {
      const int type = *p++;
      if (type == SQLITE_INTEGER) {
        sqlite3_bind_int64(stmt, k, Take<std::int64_t>(p));
      } else if (type == SQLITE_FLOAT) {
        sqlite3_bind_double(stmt, k, Take<double>(p));
      } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        const auto n = Take<std::uint32_t>(p);
        if (type == SQLITE_TEXT)
          sqlite3_bind_text(stmt, k, reinterpret_cast<const char*>(p), static_cast<int>(n), SQLITE_STATIC);
        else
          sqlite3_bind_blob(stmt, k, p, static_cast<int>(n), SQLITE_STATIC);
        p += n;
      } else {
        sqlite3_bind_null(stmt, k);
      }
    }
  }
  check(sqlite3_step(stmt), db, "insert into " + t.name);
  sqlite3_reset(stmt);
}

void Exec(sqlite3* db, const std::string& sql) {
  check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql);
}

void WriteFloor(const std::vector<TableRows>& tables, const std::string& target) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
        db, "create " + target);
  try {
    Exec(db, "PRAGMA journal_mode=MEMORY");
    Exec(db, "PRAGMA synchronous=OFF");
    Exec(db, "PRAGMA locking_mode=EXCLUSIVE");
    Exec(db, "BEGIN");
    for (const TableRows& t : tables) Exec(db, t.create);
    for (const TableRows& t : tables) {
      sqlite3_stmt* many = nullptr;
      sqlite3_stmt* one = nullptr;
      check(sqlite3_prepare_v3(db, InsertText(t, kRowsPerStatement).c_str(), -1, SQLITE_PREPARE_PERSISTENT, &many,
                               nullptr),
            db, "prepare " + t.name);
      check(sqlite3_prepare_v2(db, InsertText(t, 1).c_str(), -1, &one, nullptr), db, "prepare " + t.name);
      const unsigned char* p = t.packed.data();
      std::int64_t left = t.rows;
      try {
        for (; left >= kRowsPerStatement; left -= kRowsPerStatement) InsertRows(db, many, t, kRowsPerStatement, p);
        for (; left > 0; --left) InsertRows(db, one, t, 1, p);
      } catch (...) {
        sqlite3_finalize(many);
        sqlite3_finalize(one);
        throw;
      }
      sqlite3_finalize(many);
      sqlite3_finalize(one);
    }
    Exec(db, "COMMIT");
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  check(sqlite3_close(db), nullptr, "close " + target);
  // The one flush, as the export makes before it publishes.
  const int fd = ::open(target.c_str(), O_RDONLY);
  if (fd < 0 || ::fsync(fd) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("flush " + target + ": " + std::strerror(errno));
  }
  ::close(fd);
}

// The file the export wrote: FLOOR_EXPORTED, or one written now by dravelo-export.
class ExportedFile {
 public:
  ExportedFile() {
    const std::string given = Env("FLOOR_EXPORTED", "");
    if (!given.empty()) {
      path_ = given;
      return;
    }
    path_ =
        (std::filesystem::path(VelkaPath()).parent_path() / ("floor-export-" + std::to_string(::getpid()) + ".sqlite"))
            .string();
    own_ = true;
    const std::string command = std::string("'") + DRAVELO_EXPORT_TOOL + "' '" + VelkaPath() + "' " +
                                Env("VELKA_ZAKAZNIK", DRAVELO_VELKA_ZAKAZNIK) + " '" + path_ + "' --quiet --force";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  }
  ~ExportedFile() {
    if (own_) std::filesystem::remove(path_);
  }
  ExportedFile(const ExportedFile&) = delete;
  ExportedFile& operator=(const ExportedFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool own_ = false;
};

// Read once per process: the benchmark library calls FloorWrite more than once.
struct Exported {
  ExportedFile file;
  std::vector<TableRows> tables = ReadExported(file.path());
};

void FloorWrite(benchmark::State& state) {
  try {
    static const Exported exported_;
    const ExportedFile& exported = exported_.file;
    const std::vector<TableRows>& tables = exported_.tables;
    // Beside the export's file, on the disk where the export writes too.
    const std::string target =
        (std::filesystem::path(exported.path()).parent_path() / ("floor-" + std::to_string(::getpid()) + ".sqlite"))
            .string();
    for (auto _ : state) {
      state.PauseTiming();
      std::filesystem::remove(target);
      state.ResumeTiming();
      WriteFloor(tables, target);
    }
    state.counters["target_bytes"] = static_cast<double>(std::filesystem::file_size(target));
    // FLOOR_KEEP: where the last file written is kept, so that it can be compared with the export's.
    if (const std::string keep = Env("FLOOR_KEEP", ""); !keep.empty())
      std::filesystem::rename(target, keep);
    else
      std::filesystem::remove(target);
    std::int64_t rows = 0;
    for (const TableRows& t : tables) {
      rows += t.rows;
      state.counters[t.name + "_rows"] = static_cast<double>(t.rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void FloorRead(benchmark::State& state) {
  const std::string path = VelkaPath();
  std::vector<char> buffer(1 << 20);
  long long total = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
      state.SkipWithError(("cannot open " + path + ": " + std::strerror(errno)).c_str());
      return;
    }
    total = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += n;
    ::close(fd);
    if (n < 0) {
      state.SkipWithError(("cannot read " + path + ": " + std::strerror(errno)).c_str());
      return;
    }
  }
  state.counters["bytes"] = static_cast<double>(total);
}

}  // namespace

BENCHMARK(FloorWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FloorRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library set up as the tool sets it up.
int main(int argc, char** argv) {
  dravelo::sqliteInitialize();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

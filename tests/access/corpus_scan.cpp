// Reads every table (system tables too) of every Access file under the folders and files given,
// every column of every row. A file the reader refuses at opening (encrypted, not Access) is
// listed with its error as not readable; an error in a file that opened is a failure.
// Usage: access_corpus_scan PATH...   Exit status: 0 when every readable file read whole.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "access/AccessFile.h"

namespace fs = std::filesystem;
using dravelo::access::AccessError;
using dravelo::access::Database;
using dravelo::access::Value;

namespace {

// A path as the reader takes it: UTF-8 (on Windows, path::string() gives the ANSI code page).
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool IsAccessName(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".mdb" || ext == ".accdb" || ext == ".mde" || ext == ".accde";
}

// Names of every local table in the catalog, in catalog order.
std::vector<std::string> AllTables(const Database& db) {
  std::vector<std::string> names;
  const auto catalog = db.findTable("MSysObjects");
  const int name = catalog->findColumn("Name"), type = catalog->findColumn("Type");
  auto rows = db.scan(catalog, {name, type});
  while (rows.next()) {
    if (rows.get(0).kind == Value::Kind::Text && rows.get(1).kind == Value::Kind::Integer && rows.get(1).integer == 1) {
      names.push_back(rows.get(0).bytes);
    }
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path path = argv[i];
    if (fs::is_directory(path)) {
      for (const auto& entry : fs::recursive_directory_iterator(path)) {
        if (entry.is_regular_file() && IsAccessName(entry.path())) files.push_back(entry.path());
      }
    } else {
      files.push_back(path);
    }
  }
  std::sort(files.begin(), files.end());
  int readable = 0, refused = 0, failed = 0;
  long long tables = 0, rows = 0;
  for (const fs::path& file : files) {
    std::unique_ptr<Database> db;
    try {
      db = Database::open(Utf8(file));
    } catch (const AccessError& e) {
      std::printf("not readable: %s\n", e.what());
      ++refused;
      continue;
    }
    try {
      for (const std::string& name : AllTables(*db)) {
        const auto table = db->findTable(name);
        if (!table) throw AccessError(Utf8(file.filename()) + ": table " + name + " not found");
        std::vector<int> all(table->columns().size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        auto cursor = db->scan(table, all);
        while (cursor.next()) ++rows;
        ++tables;
      }
      ++readable;
    } catch (const AccessError& e) {
      std::printf("FAILED: %s\n", e.what());
      ++failed;
    }
  }
  std::printf("%zu files: %d read whole (%lld tables, %lld rows), %d not readable, %d failed\n", files.size(), readable,
              tables, rows, refused, failed);
  return failed == 0 && !files.empty() ? 0 : 1;
}

/*
 * Loads an Access file into maps of tables keyed by name, once in-process through the libmdb C API
 * and once by running a node script and parsing the tab-separated lines it prints. The libmdb path
 * counts every fetched row but stores cells only for the sampled ones. The node path hands the
 * sampling step to the script and files the cell lines that come back under their row index. Names
 * cross the pipe as hex, so tabs, commas or newlines in them cannot break the line format.
 */
#include "ReadBack.h"

#include <mdbtools.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace writertest {

std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  // Unsigned, because a byte above 0x7f in a signed char would give a negative index; 0xE9 splits
  // into 14 and 9, giving "e9".
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

namespace {

std::string Unhex(const std::string& h) {
  std::string out;
  for (std::size_t k = 0; k + 1 < h.size(); k += 2)
    out.push_back(static_cast<char>(std::stoi(h.substr(k, 2), nullptr, 16)));
  return out;
}

// Empty fields are kept and n separators give n + 1 fields, so even an empty string yields one
// element and f[0] is valid for the parser below.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else
      cur.push_back(c);
  }
  out.push_back(cur);
  return out;
}

constexpr std::size_t kBind = 1 << 16;  // the longest memos of the tests must fit

}  // namespace

std::map<std::string, MdbTable> ReadWithLibmdb(const std::string& path, std::size_t every) {
  MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
  if (!mdb) throw std::runtime_error("libmdb cannot open " + path);
  // Declared before each table's guard, so a throw frees the table first and closes the handle
  // last.
  std::unique_ptr<MdbHandle, void (*)(MdbHandle*)> guard(mdb, mdb_close);
  if (!mdb_read_catalog(mdb, MDB_TABLE)) throw std::runtime_error("libmdb cannot read the catalog of " + path);
  std::map<std::string, MdbTable> out;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) continue;
    MdbTableDef* table = mdb_read_table(entry);
    if (!table) throw std::runtime_error(std::string("libmdb cannot read table ") + entry->object_name);
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> tguard(table, mdb_free_tabledef);
    mdb_read_columns(table);
    mdb_rewind_table(table);
    MdbTable& t = out[entry->object_name];
    // libmdb clears the whole bind buffer for every row: keep it large only where memos need it.
    bool memo = false;
    for (unsigned c = 0; c < table->num_cols; ++c)
      memo |= static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c))->col_type == MDB_MEMO;
    const std::size_t bindSize = memo ? kBind : 4096;
    // libmdb fills each bound buffer up to this size, so it must match the vectors allocated next.
    mdb_set_bind_size(mdb, bindSize);
    std::vector<std::vector<char>> bound(table->num_cols, std::vector<char>(bindSize));
    std::vector<int> lens(table->num_cols);
    for (unsigned c = 0; c < table->num_cols; ++c) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
      t.columns.push_back(col->name);
      t.types.push_back(col->col_type);
      mdb_bind_column(table, static_cast<int>(c) + 1, bound[c].data(), &lens[c]);
    }
    std::vector<MdbField> fields(table->num_cols + 1);
    while (mdb_fetch_row(table)) {
      std::size_t r = t.rowCount++;
      // The index is taken before the increment: with every = 3, rows 0, 3 and 6 are stored while
      // rowCount still counts all. every must be at least 1.
      if (r % every != 0) continue;
      int start = 0;
      size_t len = 0;
      // mdb_fetch_row has already moved cur_row past the row it delivered, hence the - 1.
      mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &len);
      mdb_crack_row(table, start, len, fields.data());
      std::vector<MdbCell> row(table->num_cols);
      for (unsigned c = 0; c < table->num_cols; ++c) {
        const MdbField& f = fields[c];
        row[c].null = f.is_null;
        if (f.value && f.siz > 0) {
          auto* p = static_cast<const std::uint8_t*>(f.value);
          row[c].raw.assign(p, p + f.siz);
        }
        // Clamped because a negative length would become a huge size_t.
        row[c].text.assign(bound[c].data(), static_cast<std::size_t>(std::max(lens[c], 0)));
      }
      t.rows.push_back(std::move(row));
    }
  }
  return out;
}

JsDump ReadWithMdbReader(const std::string& path, std::size_t every) {
  std::string dir = DRAVELO_MDB_READER_DIR;
  if (!std::filesystem::exists(DRAVELO_MDB_READER_STAMP))
    throw std::runtime_error(std::string("mdb-reader is not installed (npm install failed at build time); retry with: "
                                         "cmake --build '") +
                             DRAVELO_BUILD_DIR + "' --target dravelo_mdb_reader_npm");
  // stderr joins stdout so that the script's error text reaches the exception below.
  std::string cmd = std::string("'") + DRAVELO_NODE + "' '" + dir + "/dump_mdb_reader.mjs' '" + path + "' " +
                    std::to_string(every) + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run node");
  std::string all;
  std::array<char, 65536> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) all.append(buf.data(), n);
  // release() keeps the guard from closing the pipe a second time; the explicit pclose is needed
  // for the exit status.
  int status = pclose(pipe.release());
  if (status != 0) throw std::runtime_error("mdb-reader failed on " + path + ":\n" + all.substr(0, 2000));
  JsDump dump;
  std::istringstream in(all);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> f = Split(line, '\t');
    if (f[0] == "#password") {
      dump.password = f.at(1);
    } else if (f[0] == "#table") {
      // Fields 41, 6 and 4964 after the tag declare table "A" with 6 rows and one column "Id".
      JsTable& t = dump.tables[Unhex(f.at(1))];
      t.rowCount = std::stoul(f.at(2));
      for (const std::string& c : Split(f.at(3), ',')) t.columns.push_back(Unhex(c));
    } else {
      // at() throws unless the #table line came before its cells.
      JsTable& t = dump.tables.at(Unhex(f.at(0)));
      // Tokens are appended as they arrive, so a row's cells must be printed in column order.
      t.rows[std::stoul(f.at(1))].push_back(f.at(3));
    }
  }
  return dump;
}

}  // namespace writertest

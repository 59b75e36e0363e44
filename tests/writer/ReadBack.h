// Reading Access files back through two independent readers: libmdb and the
// npm package mdb-reader (through node).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace writertest {

// One cell as libmdb gives it: the null flag and raw bytes from mdb_crack_row,
// and the bound text.
struct MdbCell {
  bool null = true;
  std::vector<std::uint8_t> raw;
  std::string text;
};

struct MdbTable {
  std::vector<std::string> columns;
  std::vector<int> types;
  std::size_t rowCount = 0;                // rows fetched
  std::vector<std::vector<MdbCell>> rows;  // every `every`-th row
};

// Throws std::runtime_error when libmdb cannot open the file.
std::map<std::string, MdbTable> ReadWithLibmdb(const std::string& path, std::size_t every = 1);

struct JsTable {
  std::vector<std::string> columns;
  std::size_t rowCount = 0;
  std::map<std::size_t, std::vector<std::string>> rows;  // row index -> cell tokens
};

struct JsDump {
  std::string password;  // token: null or s:<hex>
  std::map<std::string, JsTable> tables;
};

// Cell tokens: null | b:true | b:false | n:<number> | s:<hex of UTF-8> | d:<ms since 1970>.
// Throws std::runtime_error when mdb-reader is missing or fails.
JsDump ReadWithMdbReader(const std::string& path, std::size_t every = 1);

std::string Hex(const std::string& bytes);

}  // namespace writertest

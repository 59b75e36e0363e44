// Writes small Access files for the fuzz corpus into the folder given on the
// command line: every column kind the fixture writer knows, nulls, short and
// long memos, both formats. Small seeds keep the fuzzer's runs fast.
#include <exception>
#include <iostream>
#include <string>

#include "AccessWriter.h"

using namespace dravelo::testsupport;

namespace {

TableData Mixed() {
  TableData t{"Mixed",
              {{"Yes", ColType::Boolean}, {"B", ColType::Byte}, {"I", ColType::Integer},
               {"L", ColType::Long}, {"C", ColType::Currency}, {"S", ColType::Single},
               {"D", ColType::Double}, {"When", ColType::DateTime}, {"Name", ColType::Text, 40},
               {"Note", ColType::Memo}},
              {}};
  for (int i = 0; i < 12; ++i) {
    const bool nulls = i % 4 == 3;
    t.rows.push_back({Cell::Bool(i % 2 == 0), nulls ? Cell::Null() : Cell::Int(i * 20),
                      Cell::Int(-i * 300), nulls ? Cell::Null() : Cell::Int(i * 100000),
                      Cell::Currency(i * 12345), Cell::Single(i / 3.0f), Cell::Double(i * 1e10),
                      Cell::Date(-700.25 + i * 1000), nulls ? Cell::Null() : Cell::Text("row " + std::to_string(i)),
                      i == 5 ? Cell::Text(std::string(9000, 'm')) : Cell::Text("short note " + std::to_string(i))});
  }
  return t;
}

TableData Small() {
  return {"Small", {{"Id", ColType::Long}, {"Text", ColType::Text, 10}},
          {{Cell::Int(1), Cell::Text("a")}, {Cell::Int(2), Cell::Null()}}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_fuzz_seeds FOLDER\n";
    return 2;
  }
  const std::string dir = argv[1];
  try {
    WriterOptions jet4;
    jet4.compressUnicode = true;
    WriteAccessFile(dir + "/writer-jet4.mdb", {Mixed(), Small()}, jet4);

    WriterOptions jet4Password;
    jet4Password.password = "secret";
    WriteAccessFile(dir + "/writer-jet4-password.mdb", {Small()}, jet4Password);

    WriterOptions jet3;
    jet3.format = JetFormat::Jet3;
    jet3.codePage = 1252;
    WriteAccessFile(dir + "/writer-jet3.mdb", {Mixed(), Small()}, jet3);
  } catch (const std::exception& e) {
    std::cerr << "make_fuzz_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

#include "AccessWriter.h"

namespace dravelo::testsupport {

void WriteSampleDatabase(const std::string& path) {
  AccessWriter w;
  w.AddTable("Zakaznik", {{"Id", ColType::Long}, {"Firma", ColType::Text, 100}});
  w.AddRow("Zakaznik", {Cell::Int(1), Cell::Text("Elektro Novák s.r.o.")});
  w.Save(path);
}

}  // namespace dravelo::testsupport

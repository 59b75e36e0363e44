// Reads every real Access file and compares tables, columns, rows and values
// with the reference readings made by an independent reader.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "RealAccessFiles.h"
#include "TestJson.h"
#include "ValueText.h"
#include "access/AccessFile.h"

namespace fs = std::filesystem;
using dravelo::access::AccessError;
using dravelo::access::ColumnInfo;
using dravelo::access::Database;
using dravelo::access::Value;
using dravelo::testjson::Json;

namespace {

// Checks the reader against real database files in two ways. The main suite walks a file and its
// JSON reading side by side, from header facts through tables and columns to single cells. The
// other suites need no reading for the values: they compare one way of fetching a row with
// another, or hold the expected values themselves, which also covers encoded files and calculated
// columns. A check of the folder keeps the list of files, from which the suites take their
// parameters, in step with what is there.
const fs::path kFiles = DRAVELO_REAL_ACCESS_DIR;

// The files in the folder with the extension, sorted.
std::vector<std::string> FilesWithExtension(const std::string& ext) {
  std::vector<std::string> names;
  if (fs::is_directory(kFiles)) {
    for (const auto& entry : fs::directory_iterator(kFiles)) {
      // extension() gives only the last suffix, so jet4-test.mdb.ref.json counts as .json and the
      // reference readings are not taken for databases. The comparison is case-sensitive.
      if (entry.path().extension() == ext) names.push_back(entry.path().filename().string());
    }
  }
  // A directory iterator gives its entries in no fixed order, and the result is compared with a
  // sorted list.
  std::sort(names.begin(), names.end());
  return names;
}

// The suffix is added to the whole file name, extension included: jet4-test.mdb has its reading in
// jet4-test.mdb.ref.json.
Json LoadReference(const std::string& file) {
  std::ifstream in(kFiles / (file + ".ref.json"), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return dravelo::testjson::parseJson(ss.str());
}

std::string SafeName(const testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

// Compares one cell; returns an empty string when equal, else a description.
std::string CompareCell(const ColumnInfo& column, const std::string& typeName, const Json& expected,
                        const Value& actual) {
  using dravelo::accesstest::DescribeValue;
  // Built only when called, so matching cells cost no text formatting.
  auto mismatch = [&] { return "expected " + expected.canonical() + ", got " + DescribeValue(actual); };
  if (expected.kind == Json::Kind::Object && expected.has("unsupported")) {
    // The reference does not read calculated columns; this reader reads their stored result,
    // checked on its own below.
    if (expected["unsupported"].text == "CALCULATED" && column.calculated && column.supported) return "";
    // Both the column and the value have to say that they are not read; a column marked
    // unsupported that still delivers a value is a mismatch.
    return (!column.supported && actual.kind == Value::Kind::Unsupported) ? "" : mismatch();
  }
  // Nulls are settled before the types, so each comparison below can count on an expected value
  // being present, and a null where one is expected fails on its kind.
  if (expected.isNull()) return actual.kind == Value::Kind::Null ? "" : mismatch();
  if (typeName == "BOOLEAN") {
    return actual.kind == Value::Kind::Boolean && actual.boolean == expected.boolean ? "" : mismatch();
  }
  if (typeName == "BYTE" || typeName == "INT" || typeName == "LONG" || typeName == "BIG_INT") {
    return actual.kind == Value::Kind::Integer && actual.integer == expected.integer() ? "" : mismatch();
  }
  if (typeName == "MONEY") {
    // Currency is held as an integer in ten-thousandths, so 35000 stands for 3.5. Comparing the
    // decimal text keeps floating-point rounding out of it.
    return actual.kind == Value::Kind::Currency && dravelo::accesstest::CurrencyText(actual.integer) == expected.text
               ? ""
               : mismatch();
  }
  if (typeName == "NUMERIC") {
    return actual.kind == Value::Kind::Numeric && dravelo::accesstest::DecimalText(actual.numeric) == expected.text
               ? ""
               : mismatch();
  }
  if (typeName == "FLOAT") {
    // Parsed straight to float, since going through double could round twice. The bytes are then
    // compared, so 0.0 and -0.0 count as different, and a NaN matches one with the same bits,
    // which == would not allow.
    const float f = std::strtof(expected.text.c_str(), nullptr);
    return actual.kind == Value::Kind::Single && std::memcmp(&f, &actual.single, 4) == 0 ? "" : mismatch();
  }
  if (typeName == "DOUBLE") {
    const double d = std::strtod(expected.text.c_str(), nullptr);
    return actual.kind == Value::Kind::Double && std::memcmp(&d, &actual.real, 8) == 0 ? "" : mismatch();
  }
  if (typeName == "SHORT_DATE_TIME") {
    // The reference gives the date as a number of days, and the double must match bit for bit, not
    // just to the same displayed time.
    const double d = std::strtod(expected["days"].text.c_str(), nullptr);
    return actual.kind == Value::Kind::DateTime && std::memcmp(&d, &actual.real, 8) == 0 ? "" : mismatch();
  }
  if (typeName == "EXT_DATE_TIME") {
    // The extended date shares its kind with the ordinary one but is carried in the integer field,
    // not in the double, so it is compared through its text form.
    return actual.kind == Value::Kind::DateTime &&
                   dravelo::access::extDateTimeText(actual.integer) == expected["iso"].text
               ? ""
               : mismatch();
  }
  if (typeName == "TEXT" || typeName == "MEMO") {
    return actual.kind == Value::Kind::Text && actual.bytes == expected.text ? "" : mismatch();
  }
  if (typeName == "GUID") {
    return actual.kind == Value::Kind::Guid && dravelo::accesstest::guidText(actual.bytes) == expected.text
               ? ""
               : mismatch();
  }
  if (typeName == "BINARY" || typeName == "OLE") {
    return actual.kind == Value::Kind::Binary && dravelo::accesstest::Hex(actual.bytes) == expected.text ? ""
                                                                                                         : mismatch();
  }
  // A type without a branch above is reported as a difference, so a new type in the reference
  // cannot pass unchecked.
  return "no comparison for type " + typeName;
}

class ReferenceReading : public testing::TestWithParam<std::string> {};

TEST_P(ReferenceReading, MatchesEveryTableColumnRowAndValue) {
  SKIP_WITHOUT_REAL_FILES(kFiles);
  const std::string file = GetParam();
  const Json ref = LoadReference(file);
  ASSERT_TRUE(ref["opened"].boolean) << "the reference cannot read " << file;
  auto db = Database::open((kFiles / file).string());

  static const std::map<std::string, dravelo::access::JetVersion> kVersions = {
      {"VERSION_3", dravelo::access::JetVersion::Jet3},   {"VERSION_4", dravelo::access::JetVersion::Jet4},
      {"VERSION_12", dravelo::access::JetVersion::Ace12}, {"VERSION_14", dravelo::access::JetVersion::Ace14},
      {"VERSION_16", dravelo::access::JetVersion::Ace16}, {"VERSION_17", dravelo::access::JetVersion::Ace17}};
  // Stops the test before at(), which would throw on a format name the map does not hold.
  ASSERT_TRUE(kVersions.count(ref["jetFormat"].text)) << ref["jetFormat"].text;
  EXPECT_EQ(db->version(), kVersions.at(ref["jetFormat"].text));
  EXPECT_FALSE(db->encoded());
  EXPECT_EQ(db->hasPassword(), !ref["password"].isNull());
  // Not every reading records a code page, so it is compared only where the key is present.
  if (ref.has("codePage")) {
    EXPECT_EQ(db->codePage(), ref["codePage"].integer());
  }

  const auto tables = db->userTables();
  const Json& refTables = ref["tables"];
  // Must be fatal: both lists are indexed with the same t below. The tables are also expected in
  // the same order as in the reference.
  ASSERT_EQ(tables.size(), refTables.items.size());
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const Json& rt = refTables.items[t];
    SCOPED_TRACE(file + " table " + rt["name"].text);
    EXPECT_EQ(tables[t].name, rt["name"].text);
    // The reference calls this number the catalog id; it is the page on which the table's
    // definition starts.
    EXPECT_EQ(tables[t].definitionPage, static_cast<std::uint32_t>(rt["catalogId"].integer()));

    auto table = db->findTable(rt["name"].text);
    ASSERT_NE(table, nullptr);
    // This compares the row count the table itself records. The rows actually delivered are
    // counted separately after the scan.
    EXPECT_EQ(table->storedRowCount(), static_cast<std::uint32_t>(rt["rowCount"].integer()));
    const auto& columns = table->columns();
    const Json& rc = rt["columns"];
    ASSERT_EQ(columns.size(), rc.items.size());
    std::vector<int> all;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const Json& e = rc.items[c];
      const ColumnInfo& a = columns[c];
      SCOPED_TRACE("column " + e["name"].text);
      EXPECT_EQ(a.name, e["name"].text);
      EXPECT_EQ(a.typeCode, e["typeCode"].integer());
      EXPECT_EQ(a.number, e["number"].integer());
      EXPECT_EQ(a.length, e["length"].integer());
      EXPECT_EQ(a.variableLength, e["variableLength"].boolean);
      // The reference leaves the key out when the flag is not set, so a missing key counts as
      // false. The next two flags work the same way.
      EXPECT_EQ(a.autoNumber, e.has("autoNumber") && e["autoNumber"].boolean);
      EXPECT_EQ(a.compressedUnicode, e.has("compressedUnicode") && e["compressedUnicode"].boolean);
      EXPECT_EQ(a.calculated, e.has("calculated") && e["calculated"].boolean);
      if (e.has("precision")) {
        EXPECT_EQ(a.precision, e["precision"].integer());
      }
      if (e.has("scale")) {
        EXPECT_EQ(a.scale, e["scale"].integer());
      }
      // Looking a column up by its own name must lead back to its index, so a lookup that stopped
      // at a wrong column would show here.
      EXPECT_EQ(table->findColumn(a.name), static_cast<int>(c));
      all.push_back(static_cast<int>(c));
    }

    auto rows = db->scan(table, all);
    std::size_t r = 0;
    const Json& refRows = rt["rows"];
    while (rows.next()) {
      // Guards the index into the reference rows when the reader returns too many. Too few are
      // caught by the counts after the loop.
      ASSERT_LT(r, refRows.items.size()) << "more rows than the reference";
      const Json& row = refRows.items[r];
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string diff = CompareCell(columns[c], rc.items[c]["type"].text, row.items[c], rows.get(c));
        EXPECT_EQ(diff, "") << "row " << r << " column " << columns[c].name;
      }
      ++r;
    }
    EXPECT_EQ(r, refRows.items.size());
    EXPECT_EQ(r, static_cast<std::size_t>(rt["rowsRead"].integer()));
  }
}

// The files the reference reads, from the list (RealAccessFiles.h), so that without the folder
// their tests are there and skipped; ReferenceFiles.AreThere checks the list against the folder.
std::vector<std::string> OpenedFiles() {
  std::vector<std::string> out;
  for (const char* ext : {".mdb", ".accdb"}) {
    for (auto& f : dravelo::realfiles::withExtension(ext, true)) out.push_back(std::move(f));
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(RealFiles, ReferenceReading, testing::ValuesIn(OpenedFiles()), SafeName);

// Rows kept as stored and decoded later, in reverse order and twice, read as the scan read them.
class StoredRows : public testing::TestWithParam<std::string> {};

TEST_P(StoredRows, DecodeLaterAsTheScanRead) {
  SKIP_WITHOUT_REAL_FILES(kFiles);
  using dravelo::accesstest::DescribeValue;
  auto db = Database::open((kFiles / GetParam()).string());
  for (const auto& info : db->userTables()) {
    auto table = db->findTable(info.name);
    ASSERT_NE(table, nullptr) << info.name;
    std::vector<int> all;
    for (std::size_t i = 0; i < table->columns().size(); ++i) all.push_back(static_cast<int>(i));
    struct Kept {
      std::string bytes;
      std::uint32_t page;
      std::vector<std::string> values;
    };
    std::vector<Kept> kept;
    auto rows = db->scan(table, all);
    // No row is current before the first next(), and again none once next() has returned false, so
    // both give empty bytes.
    EXPECT_TRUE(rows.storedRow().empty());
    while (rows.next()) {
      // The bytes are copied into a string of their own, because the scan moves on and ends before
      // they are decoded. The page is kept as well, since decode() needs it next to the bytes.
      Kept k{std::string(rows.storedRow()), rows.storedRowPage(), {}};
      for (std::size_t i = 0; i < rows.size(); ++i) k.values.push_back(DescribeValue(rows.get(i)));
      kept.push_back(std::move(k));
    }
    EXPECT_TRUE(rows.storedRow().empty());
    auto decoder = db->decoder(table, all);
    for (bool firstTime : {true, false}) {
      // Going backwards shows that a decoded row does not depend on the row decoded before it, as
      // it might if the decoder carried something over from the scan order.
      for (auto k = kept.rbegin(); k != kept.rend(); ++k) {
        decoder.decode(k->bytes, k->page, firstTime);
        ASSERT_EQ(decoder.size(), k->values.size());
        for (std::size_t i = 0; i < decoder.size(); ++i)
          ASSERT_EQ(DescribeValue(decoder.get(i)), k->values[i]) << info.name << " column " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, StoredRows, testing::ValuesIn(OpenedFiles()), SafeName);

// A row read again by its place, or its bytes alone by where the scan found them, is the row the
// scan gave: deleted rows left out, moved rows followed, encoded pages decoded.
class RowsReadAlone : public testing::TestWithParam<std::string> {};

TEST_P(RowsReadAlone, AsTheScanReadThem) {
  SKIP_WITHOUT_REAL_FILES(kFiles);
  auto db = Database::open((kFiles / GetParam()).string());
  std::size_t moved = 0;
  for (const auto& info : db->userTables()) {
    auto table = db->findTable(info.name);
    ASSERT_NE(table, nullptr) << info.name;
    // With no columns selected the rows carry no values, yet their stored bytes, extent and place
    // are still available, and this test needs nothing else.
    auto rows = db->scan(table, {});
    auto decoder = db->decoder(table, {});
    while (rows.next()) {
      const std::string stored(rows.storedRow());
      const dravelo::access::RowExtent extent = rows.extent();
      ASSERT_EQ(extent.page, rows.storedRowPage()) << info.name;
      ASSERT_EQ(extent.length, stored.size()) << info.name;
      // readStored() gets only a pointer, so the buffer must already have the length the extent
      // gives.
      std::string alone(extent.length, '\0');
      decoder.readStored(extent, alone.data());
      ASSERT_EQ(alone, stored) << info.name << " page " << extent.page << " offset " << extent.offset;
      std::uint32_t page = 0;
      // The call also fills in the page on which the bytes were found, and that has to be the page
      // of the extent.
      ASSERT_EQ(std::string(decoder.storedRowAt(rows.place(), page)), stored) << info.name;
      EXPECT_EQ(page, extent.page);
      // place() names the slot through which the row is reached, extent() the spot where its bytes
      // lie. The two pages differ when a row has moved to another page and its old slot only
      // points there.
      if (rows.place().page != extent.page) ++moved;
    }
  }
  // Makes sure the path for moved rows really ran in the file meant for it; other files may have
  // no such rows.
  if (GetParam() == "jet4-overflow.mdb") {
    EXPECT_GT(moved, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, RowsReadAlone, testing::ValuesIn([] {
                           auto files = OpenedFiles();
                           // The encoded files have no usable reference reading, but here the scan
                           // itself is the measure, so they can take part.
                           files.push_back("jet3-encoded.mdb");
                           files.push_back("jet4-encoded.mdb");
                           return files;
                         }()),
                         SafeName);

// The folder holds the listed files, each with its reference reading, and no others: a file added
// to it is tested only once the list names it.
TEST(ReferenceFiles, AreThere) {
  SKIP_WITHOUT_REAL_FILES(kFiles);
  for (const char* ext : {".mdb", ".accdb"}) {
    std::vector<std::string> listed = dravelo::realfiles::withExtension(ext);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(FilesWithExtension(ext), listed)
        << "the list in tests/support/RealAccessFiles.h and the " << ext << " files in " << kFiles.string();
  }
  for (const auto& file : dravelo::realfiles::all()) {
    // A listed file that is absent has already failed the comparison above; going on would only
    // add an error about its reading.
    if (!fs::exists(kFiles / file.name)) continue;
    ASSERT_TRUE(fs::exists(kFiles / (std::string(file.name) + ".ref.json"))) << file.name;
    // The flag in the list decides which files the parameterised suites open, so it has to agree
    // with the reading itself.
    EXPECT_EQ(LoadReference(file.name)["opened"].boolean, file.referenceOpened) << file.name;
  }
}

// Only some columns decoded: the values must be those of a full reading.
TEST(ReferenceReadingSubset, SelectedColumnsOnly) {
  SKIP_WITHOUT_REAL_FILES(kFiles);
  auto db = Database::open((kFiles / "jet4-test.mdb").string());
  auto table = db->findTable("TABLE1");
  ASSERT_NE(table, nullptr);
  // Values come back by position in this request, not by column number, and the same column may be
  // asked for twice: h and H name one column, as lookups ignore case.
  auto rows = db->scan(table, {table->findColumn("h"), table->findColumn("a"), table->findColumn("H")});
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.get(0).kind, Value::Kind::Currency);
  EXPECT_EQ(rows.get(0).integer, 35000);
  EXPECT_EQ(rows.get(1).bytes, "abcdefg");
  EXPECT_EQ(rows.get(2).integer, 35000);
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.get(1).bytes, "a");
  EXPECT_FALSE(rows.next());
  // Asking again after the end must keep returning false and not start over.
  EXPECT_FALSE(rows.next());
  // Three columns were requested, so the valid positions are 0 to 2.
  EXPECT_THROW(rows.get(3), std::out_of_range);
  EXPECT_EQ(db->findTable("no such table"), nullptr);
  EXPECT_EQ(table->findColumn("nope"), -1);
}

// The two RC4-encoded files, which the reference cannot read.
struct EncodedCase {
  const char* file;
  dravelo::access::JetVersion version;
};

void PrintTo(const EncodedCase& c, std::ostream* os) { *os << c.file; }

class EncodedFiles : public testing::TestWithParam<EncodedCase> {};

TEST_P(EncodedFiles, ReadTransparently) {
  SKIP_WITHOUT_REAL_FILES(kFiles);
  auto db = Database::open((kFiles / GetParam().file).string());
  EXPECT_TRUE(db->encoded());
  EXPECT_EQ(db->version(), GetParam().version);
  const auto tables = db->userTables();
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].name, "Table1");
  auto table = db->findTable("table1");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->columns().size(), 3u);
  EXPECT_EQ(table->columns()[0].name, "ID");
  EXPECT_EQ(table->columns()[1].name, "col1");
  EXPECT_EQ(table->columns()[2].name, "col2");
  auto rows = db->scan(table, {0, 1, 2});
  const std::vector<std::tuple<int, std::string, int>> expected = {{1, "hello", 0}, {2, "world", 42}};
  // The rows are expected in exactly this order, and the check after the loop makes sure that no
  // third one follows.
  for (const auto& [id, text, number] : expected) {
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.get(0).kind, Value::Kind::Integer);
    EXPECT_EQ(rows.get(0).integer, id);
    EXPECT_EQ(rows.get(1).kind, Value::Kind::Text);
    EXPECT_EQ(rows.get(1).bytes, text);
    EXPECT_EQ(rows.get(2).kind, Value::Kind::Integer);
    EXPECT_EQ(rows.get(2).integer, number);
  }
  EXPECT_FALSE(rows.next());
}

INSTANTIATE_TEST_SUITE_P(RealFiles, EncodedFiles,
                         testing::Values(EncodedCase{"jet3-encoded.mdb", dravelo::access::JetVersion::Jet3},
                                         EncodedCase{"jet4-encoded.mdb", dravelo::access::JetVersion::Jet4}),
                         [](const auto& info) {
                           // SafeName takes the parameter info of a string suite, so one is built
                           // here from the file name and the index.
                           return SafeName({info.param.file, info.index});
                         });

// A calculated column holds its result as stored: here the date of the row's DateNormal.
TEST(ReferenceReadingCalculated, StoredResultIsRead) {
  SKIP_WITHOUT_REAL_FILES(kFiles);
  auto db = Database::open((kFiles / "accdb2019-ext-date.accdb").string());
  auto table = db->findTable("Table1");
  ASSERT_NE(table, nullptr);
  const int calc = table->findColumn("DateNormalCalc");
  // Has to stop the test here: a missing column gives -1, which would turn into a huge index in
  // the cast below.
  ASSERT_GE(calc, 0);
  EXPECT_TRUE(table->columns()[static_cast<std::size_t>(calc)].calculated);
  auto rows = db->scan(table, {table->findColumn("DateNormal"), calc});
  int count = 0;
  while (rows.next()) {
    ++count;
    // The reference has no value for a calculated column, so the stored result is held against the
    // source column of the same row.
    EXPECT_EQ(dravelo::accesstest::DescribeValue(rows.get(1)), dravelo::accesstest::DescribeValue(rows.get(0)))
        << "row " << count;
  }
  // Without the count, a scan that returned no rows would pass with nothing compared.
  EXPECT_EQ(count, 9);
}

// An .accdb with a database password is Office-encrypted: refused with its own message.
TEST(EncryptedAccdb, IsRefusedClearly) {
  SKIP_WITHOUT_REAL_FILES(kFiles);
  const std::string file = "accdb2010-encrypted.accdb";
  // Confirms that the file in the folder is still an encrypted one, so the refusal below is tested
  // on the right kind of input.
  ASSERT_TRUE(LoadReference(file)["encoded"].boolean);
  try {
    // The refusal has to come from opening the file, before any table is asked for.
    Database::open((kFiles / file).string());
    FAIL() << file << " opened";
  } catch (const AccessError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Databáze " + file + " je zašifrovaná heslem. Odstraňte heslo v Accessu a otevřete ji znovu.");
  }
}

}  // namespace

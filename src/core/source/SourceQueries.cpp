#include "source/SourceQueries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <utility>

#include "common/AccessDate.h"
#include "common/ConvertError.h"
#include "common/LargeAllocator.h"
#include "common/Utf8.h"
#include "source/Arithmetic.h"
#include "source/NumberText.h"

namespace dravelo::source::detail {

using access::ColumnInfo;
using access::ColumnType;
using access::Value;
using Kind = access::Value::Kind;

// ---------------------------------------------------------------------------
// Result columns

// An ASCII byte folds by itself, so the common names cost neither decoding nor allocation.
std::size_t FoldedHash::operator()(std::string_view s) const noexcept {
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t c;
    if (b < 0x80) {
      c = (b >= 'A' && b <= 'Z') ? b + 32 : b;
      ++i;
    } else {
      c = utf8::FoldCase(utf8::DecodeNext(s, i));
    }
    h = (h ^ c) * 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

bool FoldedEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  if (a.size() == b.size()) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
      const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x >= 0x80 || y >= 0x80) break;
      if (x != y && ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
    }
    if (i == a.size()) return true;
  }
  return utf8::EqualsIgnoreCase(a, b);
}

ResultColumns::ResultColumns(std::vector<std::string> columnNames, std::vector<FieldType> columnTypes)
    : names(std::move(columnNames)), types(std::move(columnTypes)) {
  byName_.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) byName_.emplace(names[i], static_cast<int>(i));
}

int ResultColumns::Find(std::string_view name) const {
  const auto found = byName_.find(name);
  return found == byName_.end() ? -1 : found->second;
}

const char* const kCriteriaTypeMismatch = "Data type mismatch in criteria expression.";
const char* const kExpressionTypeMismatch = "Type mismatch in expression.";
const char* const kJoinTypeMismatch = "Type mismatch in JOIN expression.";
const char* const kOverflow = "Overflow";

std::string MissingTableMessage(const std::string& table) {
  return "The Microsoft Jet database engine cannot find the input table or query '" + table +
         "'.  Make sure it exists and that its name is spelled correctly.";
}

std::string LinkedTableMessage(const access::LinkedTableInfo& link) {
  if (link.odbc) {
    return "Tabulka " + link.name + " je propojená se zdrojem dat ODBC; otevřete databázi, ve které je uložena.";
  }
  const std::string target = link.target.empty() ? "jiné databáze" : link.target;
  return "Tabulka " + link.name + " je propojená se souborem " + target + "; otevřete přímo ten soubor.";
}

std::string MissingColumnMessage(const std::string& column, const std::string& table) {
  return "The Microsoft Jet database engine cannot find the field '" + column + "' in the table '" + table + "'.";
}

// ---------------------------------------------------------------------------
// Values

FieldType FieldTypeOf(const ColumnInfo& column) {
  if (!column.supported) return FieldType::Unsupported;
  switch (static_cast<ColumnType>(column.typeCode)) {
    case ColumnType::Boolean: return FieldType::Boolean;
    case ColumnType::Byte: return FieldType::Byte;
    case ColumnType::Integer: return FieldType::SmallInt;
    case ColumnType::Long: return FieldType::Integer;
    case ColumnType::BigInt: return FieldType::LargeInt;
    case ColumnType::Currency: return FieldType::Currency;
    case ColumnType::Single: return FieldType::Single;
    case ColumnType::Double: return FieldType::Double;
    case ColumnType::DateTime:
    case ColumnType::ExtDateTime: return FieldType::DateTime;
    case ColumnType::Text: return FieldType::Text;
    case ColumnType::Memo: return FieldType::Memo;
    case ColumnType::Numeric: return FieldType::Decimal;
    case ColumnType::Guid: return FieldType::Guid;
    case ColumnType::Binary:
    case ColumnType::Ole: return FieldType::Binary;
    default: return FieldType::Unsupported;
  }
}

namespace {

std::string GuidText(const std::string& b) {
  if (b.size() != 16) return "(GUID)";
  const auto u = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
  char text[40];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", u(3), u(2),
                u(1), u(0), u(5), u(4), u(7), u(6), u(8), u(9), u(10), u(11), u(12), u(13), u(14), u(15));
  return text;
}

}  // namespace

std::string TextForm(const Value& v) {
  switch (v.kind) {
    case Kind::Null: return {};
    case Kind::Boolean: return v.boolean ? "True" : "False";
    case Kind::Integer: return std::to_string(v.integer);
    case Kind::Currency: return FormatCurrency(v.integer);
    case Kind::Single: return FormatSingle(v.single);
    case Kind::Double: return FormatDouble(v.real);
    case Kind::DateTime:
      try {
        return FormatAccessDateTimeCzech(v.real);
      } catch (const EConvertError&) {
        return FormatDouble(v.real);  // outside the calendar Access knows: the plain day number
      }
    case Kind::Numeric: return FormatDecimal(v.numeric.negative, v.numeric.mantissa, v.numeric.scale);
    case Kind::Text: return v.bytes;
    case Kind::Binary: return "(Binary)";
    case Kind::Guid: return GuidText(v.bytes);
    case Kind::Unsupported: return "(Unsupported)";
  }
  return {};
}

std::optional<std::int64_t> WholeValue(const Value& v) {
  switch (v.kind) {
    case Kind::Boolean: return v.boolean ? -1 : 0;
    case Kind::Integer: return v.integer;
    case Kind::Currency:
      if (v.integer % 10000 != 0) return std::nullopt;
      return v.integer / 10000;
    case Kind::Single:
    case Kind::Double:
    case Kind::DateTime: {
      const double d = v.kind == Kind::Single ? static_cast<double>(v.single) : v.real;
      if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
      return static_cast<std::int64_t>(d);
    }
    case Kind::Numeric: {
      unsigned __int128 divisor = 1;
      for (int i = 0; i < v.numeric.scale; ++i) divisor *= 10;
      if (v.numeric.scale < 0 || v.numeric.mantissa % divisor != 0) return std::nullopt;
      const unsigned __int128 whole = v.numeric.mantissa / divisor;
      if (whole > static_cast<unsigned __int128>(INT64_MAX)) return std::nullopt;
      const auto w = static_cast<std::int64_t>(whole);
      return v.numeric.negative ? -w : w;
    }
    default: return std::nullopt;
  }
}

std::int64_t ParseIdParameter(const std::string& text) {
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  const bool shapeOk = !text.empty() &&
                       std::all_of(begin + (text[0] == '-' ? 1 : 0), end, [](char c) { return c >= '0' && c <= '9'; }) &&
                       text != "-";
  const auto result = std::from_chars(begin, end, value);
  if (!shapeOk || result.ec != std::errc() || result.ptr != end) {
    throw EDatabaseError("'" + text + "' is not a valid integer value");
  }
  return value;
}

namespace {

enum class Category { Number, Text, Guid, Other };

Category CategoryOf(const ColumnInfo& c) {
  switch (static_cast<ColumnType>(c.typeCode)) {
    case ColumnType::Boolean: case ColumnType::Byte: case ColumnType::Integer: case ColumnType::Long:
    case ColumnType::Currency: case ColumnType::Single: case ColumnType::Double: case ColumnType::DateTime:
    case ColumnType::Numeric: case ColumnType::BigInt: case ColumnType::ExtDateTime:
      return Category::Number;
    case ColumnType::Text: case ColumnType::Memo: return Category::Text;
    case ColumnType::Guid: return Category::Guid;
    default: return Category::Other;
  }
}

std::string Folded(const std::string& text) {
  std::u32string cps = utf8::Decode(text);
  for (char32_t& c : cps) c = utf8::FoldCase(c);
  return utf8::Encode(cps);
}

// The value as a key of an equality join; nullopt for null (which joins nothing).
std::optional<std::string> JoinKey(const Value& v) {
  if (v.kind == Kind::Null || v.kind == Kind::Unsupported) return std::nullopt;
  if (v.kind == Kind::Text) return "t" + Folded(v.bytes);
  if (v.kind == Kind::Guid) return "g" + v.bytes;
  if (v.kind == Kind::Binary) return "b" + v.bytes;
  if (auto whole = WholeValue(v)) return "i" + std::to_string(*whole);
  double d = 0;
  switch (v.kind) {
    case Kind::Currency: d = static_cast<double>(v.integer) / 10000.0; break;
    case Kind::Single: d = v.single; break;
    case Kind::Numeric: {
      const std::string text = Uint128ToString(v.numeric.mantissa) + "e" + std::to_string(-v.numeric.scale);
      std::from_chars(text.data(), text.data() + text.size(), d);
      if (v.numeric.negative) d = -d;
      break;
    }
    default: d = v.real; break;
  }
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "d%.17g", d);
  return std::string(buffer);
}

// JoinKey's "i" keys as the number: the whole number of a value that is not text or bytes.
std::optional<std::int64_t> WholeJoinKey(const Value& v) {
  switch (v.kind) {
    case Kind::Null: case Kind::Unsupported: case Kind::Text: case Kind::Guid: case Kind::Binary:
      return std::nullopt;
    default:
      return WholeValue(v);
  }
}

// Ascending order of the engine: null first, then by value.
int CompareForOrder(const Value& a, const Value& b) {
  const bool an = a.kind == Kind::Null, bn = b.kind == Kind::Null;
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  if (a.kind == Kind::Text && b.kind == Kind::Text) {
    const std::u32string x = utf8::Decode(Folded(a.bytes)), y = utf8::Decode(Folded(b.bytes));
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  auto number = [](const Value& v, long double& out) {
    switch (v.kind) {
      case Kind::Boolean: out = v.boolean ? -1 : 0; return true;
      case Kind::Integer: out = v.integer; return true;
      case Kind::Currency: out = static_cast<long double>(v.integer) / 10000; return true;
      case Kind::Single: out = v.single; return true;
      case Kind::Double: case Kind::DateTime: out = v.real; return true;
      case Kind::Numeric: {
        long double m = static_cast<long double>(v.numeric.mantissa);
        for (int i = 0; i < v.numeric.scale; ++i) m /= 10;
        out = v.numeric.negative ? -m : m;
        return true;
      }
      default: return false;
    }
  };
  long double x, y;
  if (number(a, x) && number(b, y)) return x < y ? -1 : (y < x ? 1 : 0);
  if (a.bytes != b.bytes) return a.bytes < b.bytes ? -1 : 1;
  return 0;
}

[[noreturn]] void RethrowReaderError(const access::AccessError& e) { throw EDatabaseError(e.what()); }

std::shared_ptr<const access::Table> RequireTable(const access::Database& db, const std::string& name) {
  auto table = db.FindTable(name);
  if (!table) {
    if (const access::LinkedTableInfo* link = db.FindLinkedTable(name)) throw EDatabaseError(LinkedTableMessage(*link));
    throw EDatabaseError(MissingTableMessage(name));
  }
  return table;
}

int RequireColumn(const access::Table& table, const std::string& column, const std::string& tableName) {
  const int index = table.FindColumn(column);
  if (index < 0) throw EDatabaseError(MissingColumnMessage(column, tableName));
  return index;
}

// Long values longer than this are read again from the file when asked for rather than kept.
constexpr std::size_t kLongValueKeptAbove = 4096;

bool IsLongValue(const access::ColumnInfo& column) {
  return column.typeCode == static_cast<std::uint8_t>(access::ColumnType::Memo) ||
         column.typeCode == static_cast<std::uint8_t>(access::ColumnType::Ole);
}

// SELECT * FROM `tableName` [WHERE ...]: every column, rows in stored order.
ResultTable ScanWholeTable(const access::Database& db, const std::string& tableName,
                           const std::function<void(const access::Table&)>& prepare,
                           const std::function<bool(const access::RowCursor&)>& keep, std::size_t limit,
                           Yielder& yielder) {
  auto table = RequireTable(db, tableName);
  prepare(*table);
  ResultTable result;
  std::vector<int> all;
  std::vector<std::string> names;
  std::vector<FieldType> types;
  for (std::size_t i = 0; i < table->Columns().size(); ++i) {
    all.push_back(static_cast<int>(i));
    names.push_back(table->Columns()[i].name);
    types.push_back(FieldTypeOf(table->Columns()[i]));
  }
  result.columns = std::make_shared<const ResultColumns>(std::move(names), std::move(types));
  if (limit == 0) return result;
  access::RowCursor cursor = db.Scan(table, all);
  while (cursor.Next()) {
    yielder.Row();
    if (!keep(cursor)) continue;
    result.rows.BeginRow();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const access::Value& value = cursor.Get(i);
      if (value.bytes.size() > kLongValueKeptAbove && IsLongValue(table->Columns()[i])) {
        if (!result.longValues) {
          result.longValues = std::make_shared<ResultTable::LongValues>();
          result.longValues->decoder = db.Decoder(table, all);
        }
        result.rows.AppendDeferred(cursor.Place());
      } else {
        result.rows.Append(value);
      }
    }
    if (result.rows.RowCount() >= limit) break;
  }
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// The measurement index

namespace {

enum MereniColumn {
  mId, mSpotrebicId, mProhlidka, mPznKProhlidce, mIz1, mIz2, mIz3, mIz4, mIz5, mOdporOchrVodice,
  mProudOchrVodicem, mDotykProud, mRozdilProud, mDotykRozdilProud, mNahrad1, mNahrad2, mDatumRevize,
  mTerminPristiRev, mZkouskaChodu, mPznZkouskaChodu, mCelkoveHodnoceni, mRevTechnikId, mMerPristrojId,
  mCount
};

const char* const kMereniNames[mCount] = {
    "Id", "Spotrebic_id", "Prohlidka", "PznKProhlidce", "IzOdporTrI", "IzOdporTrIIDrz",
    "IzOdporTrIISvitDrz", "IzOdporTrIINedrz", "IzOdporTrIII", "OdporOchrVodice", "ProudOchrVodicem",
    "DotykProud", "RozdilProud", "DotykRozdilProud", "NahradUnikProudTrI", "NahradUnikProudTrII",
    "DatumRevize", "TerminPristiRev", "ZkouskaChodu", "PznZkouskaChodu", "CelkoveHodnoceni",
    "RevTechnik_id", "MerPristroj_id"};

const char* const kResultNames[] = {
    "Id", "Spotrebic_id", "Prohlidka", "PznKProhlidce", "IzOdpor", "OdporOchrVodice", "DotykProud",
    "RozdilProud", "NahradUnikProud", "Datum", "DatumPristi", "ZkouskaChodu", "PznZkouskaChodu",
    "RevTechnik", "MerPristroj", "CelkoveHodnoceni"};
constexpr int kResultCount = 16;
constexpr int kDatumResult = 9;

enum class KalListIn { Mereni, RevTechnik, MerPristroj };

}  // namespace

struct MeasurementIndex;
void ReserveForTable(MeasurementIndex& index, std::uint32_t storedRows, std::uint32_t rowsSoFar);
constexpr std::uint32_t kRowsBeforeReserve = 1024;

// Mereni rows grouped by appliance, and the two joined tables by Id. Built in one scan of each
// table; valid for one state of the file. Of each Mereni row only its place is kept; a query reads
// and decodes its own rows, once, from a batch read together with the rows of the appliances
// planned after it.
struct MeasurementIndex {
  // A joined table as the query shows it: each row's "<first>, <second>" text, made once here
  // rather than for every measurement that names the row.
  struct Joined {
    std::vector<std::string> pair;
    std::vector<std::string> kalList;  // the row's KalList text, when KalList lives in this table
    // Rows by their Id's join key; a key that is a whole number is kept as the number itself,
    // the common case, so that no key text is made for it.
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> byWholeId;
    std::unordered_map<std::string, std::vector<std::uint32_t>> byId;

    std::vector<std::uint32_t>* Add(const Value& id) {
      if (const auto whole = WholeJoinKey(id)) return &byWholeId[*whole];
      if (const auto key = JoinKey(id)) return &byId[*key];
      return nullptr;  // a null Id joins nothing
    }
    const std::vector<std::uint32_t>* Find(const Value& reference) const {
      if (const auto whole = WholeJoinKey(reference)) {
        const auto found = byWholeId.find(*whole);
        return found == byWholeId.end() ? nullptr : &found->second;
      }
      const auto key = JoinKey(reference);
      if (!key) return nullptr;
      const auto found = byId.find(*key);
      return found == byId.end() ? nullptr : &found->second;
    }
  };

  // Where a row is, kept next to its appliance: a few bytes per row, not the row itself. The
  // rows of one appliance lie far apart in the file, but their entries stand together here once
  // sorted.
  struct StoredRow {
    std::int64_t appliance;  // its Spotrebic_id
    std::uint32_t page;      // its place in the file
    std::uint16_t slot;
  };
  using StoredRows = std::vector<StoredRow, LargeAllocator<StoredRow>>;

  KalListIn kalList = KalListIn::Mereni;
  struct ByAppliance {
    bool operator()(const StoredRow& row, std::int64_t appliance) const { return row.appliance < appliance; }
    bool operator()(std::int64_t appliance, const StoredRow& row) const { return appliance < row.appliance; }
  };
  StoredRows rows;  // sorted by appliance, then stored order
  std::uint64_t storedBytes = 0;  // of all rows, for the size of a batch

  // The rows of the appliances asked for now and next, read from the file together, in file
  // order: a batch of them at a time, so that memory stays bounded whatever the file's size.
  struct Loaded {
    std::uint32_t page;      // where its bytes were, for long values and messages
    std::uint64_t offset;    // in `batch`
    std::uint32_t length;
  };
  // Huge-page memory kept from batch to batch, so that each batch does not fault its pages in anew.
  struct Wanted {
    access::RowPlace place;
    std::uint32_t index;  // in `loaded`
  };
  mutable std::basic_string<char, std::char_traits<char>, LargeAllocator<char>> batch;
  mutable std::vector<Loaded, LargeAllocator<Loaded>> loaded;  // appliance after appliance, each one's rows in stored order
  mutable std::vector<Wanted, LargeAllocator<Wanted>> wanted, byPage;  // the batch's rows in plan and in page order
  mutable std::unordered_map<std::size_t, std::size_t> loadedFrom;  // first position -> its first in `loaded`
  mutable std::size_t planNext = 0;    // the next appliance of the plan not yet read

  // The columns of kMereniNames (and KalList when it lives in Mereni), in that order. Long values
  // count against the decoder's budget the first time a row is decoded only.
  mutable access::RowDecoder decoder;
  mutable std::vector<bool> decodedBefore;  // by position in `rows`
  Joined technicians, instruments;
  SumPlan izOdpor, dotykProud, rozdilProud, nahradUnikProud;
  std::shared_ptr<const ResultColumns> columns;  // of every result

  static std::unique_ptr<MeasurementIndex> Build(const access::Database& db, Yielder& yielder);
  static void SortByAppliance(StoredRows& rows);
  // `plan`: the appliances the queries will ask for, in that order (may be empty).
  ResultTable Query(std::int64_t applianceId, const std::vector<std::int64_t>& plan, std::uint64_t batchBytes,
                    Yielder& yielder) const;

 private:
  // Reads the rows of `applianceId`, and of the appliances planned after it as far as a batch
  // allows, into `batch`, dropping the batch before.
  void Load(std::int64_t applianceId, const std::vector<std::int64_t>& plan, std::uint64_t batchBytes,
            Yielder& yielder) const;
  std::pair<std::size_t, std::size_t> Range(std::int64_t applianceId) const {
    const auto range = std::equal_range(rows.begin(), rows.end(), applianceId, ByAppliance{});
    return {static_cast<std::size_t>(range.first - rows.begin()), static_cast<std::size_t>(range.second - rows.begin())};
  }
};

std::unique_ptr<MeasurementIndex> MeasurementIndex::Build(const access::Database& db, Yielder& yielder) {
  auto index = std::make_unique<MeasurementIndex>();
  auto mereni = RequireTable(db, "Mereni");
  auto technicians = RequireTable(db, "RevTechnik");
  auto instruments = RequireTable(db, "MerPristroj");

  std::vector<int> mCols;
  for (int i = 0; i < mCount; ++i) mCols.push_back(RequireColumn(*mereni, kMereniNames[i], "Mereni"));
  std::vector<int> tCols = {RequireColumn(*technicians, "Osoba", "RevTechnik"),
                            RequireColumn(*technicians, "Osvedceni", "RevTechnik")};
  std::vector<int> pCols = {RequireColumn(*instruments, "TypPristroje", "MerPristroj"),
                            RequireColumn(*instruments, "SerioveCislo", "MerPristroj")};

  // KalList stands without a table name: exactly one of the three tables must have it.
  const int kalM = mereni->FindColumn("KalList");
  const int kalT = technicians->FindColumn("KalList");
  const int kalP = instruments->FindColumn("KalList");
  const int kalCount = (kalM >= 0) + (kalT >= 0) + (kalP >= 0);
  if (kalCount == 0) {
    throw EDatabaseError(
        "The Microsoft Jet database engine cannot find the field 'KalList' in any of the tables 'Mereni', "
        "'RevTechnik' and 'MerPristroj'.");
  }
  if (kalCount > 1) {
    throw EDatabaseError(
        "The specified field 'KalList' could refer to more than one table listed in the FROM clause of your SQL "
        "statement.");
  }
  if (kalM >= 0) {
    index->kalList = KalListIn::Mereni;
    mCols.push_back(kalM);
  } else if (kalT >= 0) {
    index->kalList = KalListIn::RevTechnik;
    tCols.push_back(kalT);
  } else {
    index->kalList = KalListIn::MerPristroj;
    pCols.push_back(kalP);
  }

  const int tId = RequireColumn(*technicians, "Id", "RevTechnik");
  const int pId = RequireColumn(*instruments, "Id", "MerPristroj");

  const auto& mc = mereni->Columns();
  auto column = [&](int which) { return mc[static_cast<std::size_t>(mCols[static_cast<std::size_t>(which)])]; };
  index->izOdpor = PlanSum({column(mIz1), column(mIz2), column(mIz3), column(mIz4), column(mIz5)});
  index->dotykProud = PlanSum({column(mProudOchrVodicem), column(mDotykProud)});
  index->rozdilProud = PlanSum({column(mRozdilProud), column(mDotykRozdilProud)});
  index->nahradUnikProud = PlanSum({column(mNahrad1), column(mNahrad2)});

  if (CategoryOf(column(mSpotrebicId)) != Category::Number) throw EDatabaseError(kCriteriaTypeMismatch);
  auto joinable = [](const ColumnInfo& a, const ColumnInfo& b) {
    const Category ca = CategoryOf(a), cb = CategoryOf(b);
    return ca == cb && ca != Category::Other;
  };
  if (!joinable(column(mRevTechnikId), technicians->Columns()[static_cast<std::size_t>(tId)]) ||
      !joinable(column(mMerPristrojId), instruments->Columns()[static_cast<std::size_t>(pId)])) {
    throw EDatabaseError(kJoinTypeMismatch);
  }

  std::vector<FieldType> resultTypes = {FieldTypeOf(column(mId)),
                                       FieldTypeOf(column(mSpotrebicId)),
                                       FieldTypeOf(column(mProhlidka)),
                                       FieldTypeOf(column(mPznKProhlidce)),
                                       SumFieldType(index->izOdpor.result),
                                       FieldTypeOf(column(mOdporOchrVodice)),
                                       SumFieldType(index->dotykProud.result),
                                       SumFieldType(index->rozdilProud.result),
                                       SumFieldType(index->nahradUnikProud.result),
                                       FieldTypeOf(column(mDatumRevize)),
                                       FieldTypeOf(column(mTerminPristiRev)),
                                       FieldTypeOf(column(mZkouskaChodu)),
                                       FieldTypeOf(column(mPznZkouskaChodu)),
                                       FieldType::Memo,
                                       FieldType::Memo,
                                       FieldTypeOf(column(mCelkoveHodnoceni))};
  index->columns = std::make_shared<const ResultColumns>(
      std::vector<std::string>(std::begin(kResultNames), std::end(kResultNames)), std::move(resultTypes));

  // One scan of Mereni: only rows whose Spotrebic_id is a whole number can equal an Id.
  {
    access::RowCursor cursor = db.Scan(mereni, {mCols[mSpotrebicId]});
    while (cursor.Next()) {
      yielder.Row();
      const auto key = WholeValue(cursor.Get(0));
      if (!key) continue;
      if (index->rows.size() == kRowsBeforeReserve)
        ReserveForTable(*index, mereni->StoredRowCount(), kRowsBeforeReserve);
      const access::RowPlace place = cursor.Place();
      index->rows.push_back({*key, place.page, place.slot});
      index->storedBytes += cursor.StoredRow().size();
    }
    SortByAppliance(index->rows);
    index->rows.shrink_to_fit();
    index->decoder = db.Decoder(mereni, mCols);
    index->decodedBefore.assign(index->rows.size(), false);
  }

  auto scanJoined = [&](const std::shared_ptr<const access::Table>& table, std::vector<int> cols, int idColumn,
                        Joined& out) {
    const std::size_t values = cols.size();
    cols.push_back(idColumn);
    access::RowCursor cursor = db.Scan(table, cols);
    std::uint32_t row = 0;
    while (cursor.Next()) {
      yielder.Row();
      std::vector<std::uint32_t>* rows = out.Add(cursor.Get(values));
      if (!rows) continue;
      out.pair.push_back(TextForm(cursor.Get(0)) + ", " + TextForm(cursor.Get(1)));
      if (values > 2) out.kalList.push_back(TextForm(cursor.Get(2)));
      rows->push_back(row++);
    }
  };
  scanJoined(technicians, tCols, tId, index->technicians);
  scanJoined(instruments, pCols, pId, index->instruments);
  return index;
}

// Rows in stored order sorted by appliance, keeping stored order within one appliance: a
// radix sort on the Id's distance from the smallest, 11 bits at a time, only as many passes as
// the Ids' range needs (two for a million). Each pass is stable.
void MeasurementIndex::SortByAppliance(StoredRows& rows) {
  if (rows.size() < 2) return;
  const auto [low, high] = std::minmax_element(rows.begin(), rows.end(), [](const StoredRow& a, const StoredRow& b) {
    return a.appliance < b.appliance;
  });
  const std::uint64_t smallest = static_cast<std::uint64_t>(low->appliance);
  const std::uint64_t range = static_cast<std::uint64_t>(high->appliance) - smallest;
  constexpr int kBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  StoredRows sorted(rows.size());
  std::vector<std::size_t> start(kBuckets);
  for (int shift = 0; shift < 64 && (range >> shift) != 0; shift += kBits) {
    const auto digit = [&](const StoredRow& row) {
      return static_cast<std::size_t>(((static_cast<std::uint64_t>(row.appliance) - smallest) >> shift) & (kBuckets - 1));
    };
    std::fill(start.begin(), start.end(), 0);
    for (const StoredRow& row : rows) ++start[digit(row)];
    std::size_t total = 0;
    for (std::size_t& bucket : start) total += std::exchange(bucket, total);
    for (const StoredRow& row : rows) sorted[start[digit(row)]++] = row;
    rows.swap(sorted);
  }
}

// Once the first rows are in, room is made for the rows the table says it holds, so that the
// index is not copied again and again as it grows. The table's count comes from the file and is
// capped, so a damaged count cannot reserve unbounded memory.
void ReserveForTable(MeasurementIndex& index, std::uint32_t storedRows, std::uint32_t rowsSoFar) {
  constexpr std::size_t kMaxRows = (std::size_t{256} << 20) / sizeof(MeasurementIndex::StoredRow);
  if (rowsSoFar == 0 || storedRows <= rowsSoFar) return;
  index.rows.reserve(std::min<std::size_t>(storedRows, kMaxRows));
}

// The appliances that follow in the plan are read with the one asked for until `batchBytes` are
// read. Each batch reads the pages that hold its rows, mostly all of Mereni's for a large
// customer, so batches are large enough that few are needed.
constexpr std::uint64_t kMinBatchBytes = std::uint64_t{8} << 20;
constexpr std::uint64_t kMaxBatchBytes = std::uint64_t{40} << 20;

void MeasurementIndex::Load(std::int64_t applianceId, const std::vector<std::int64_t>& plan,
                            std::uint64_t batchBytes, Yielder& yielder) const {
  batch.clear();
  loaded.clear();
  loadedFrom.clear();
  wanted.clear();
  const std::uint64_t bytesPerRow = rows.empty() ? 1 : storedBytes / rows.size() + 1;
  // By default a sixth of the table, within bounds: few batches for a large file, and never
  // more memory than a large customer of a large file needs.
  if (batchBytes == 0) batchBytes = std::clamp<std::uint64_t>(storedBytes / 6, kMinBatchBytes, kMaxBatchBytes);
  const auto take = [&](std::int64_t appliance) {
    const auto [first, last] = Range(appliance);
    if (first == last || !loadedFrom.emplace(first, wanted.size()).second) return;
    for (std::size_t i = first; i < last; ++i)
      wanted.push_back({access::RowPlace{rows[i].page, rows[i].slot}, static_cast<std::uint32_t>(wanted.size())});
  };
  take(applianceId);
  // Planned appliances without rows are asked for without being read.
  const auto withoutRows = [this](std::int64_t appliance) {
    const auto [first, last] = Range(appliance);
    return first == last;
  };
  while (planNext < plan.size() && plan[planNext] != applianceId && withoutRows(plan[planNext])) ++planNext;
  if (planNext < plan.size() && plan[planNext] == applianceId) {
    for (++planNext; planNext < plan.size() && wanted.size() * bytesPerRow < batchBytes; ++planNext)
      take(plan[planNext]);
  }
  // In page order: each page is read once, and pages that follow one another are read ahead.
  // A counting sort by page, one pass each way, rather than a comparison sort per batch.
  std::uint32_t lastPage = 0;
  for (const Wanted& w : wanted) lastPage = std::max(lastPage, w.place.page);
  std::vector<std::uint32_t> start(static_cast<std::size_t>(lastPage) + 2, 0);
  for (const Wanted& w : wanted) ++start[w.place.page + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  byPage.resize(wanted.size());
  for (const Wanted& w : wanted) byPage[start[w.place.page]++] = w;

  loaded.resize(byPage.size());
  batch.reserve(byPage.size() * bytesPerRow + byPage.size() * bytesPerRow / 8);
  for (const Wanted& w : byPage) {
    yielder.Row();
    std::uint32_t page = 0;
    const std::string_view bytes = decoder.StoredRowAt(w.place, page);
    loaded[w.index] = {page, batch.size(), static_cast<std::uint32_t>(bytes.size())};
    batch.append(bytes);
  }
}

ResultTable MeasurementIndex::Query(std::int64_t applianceId, const std::vector<std::int64_t>& plan,
                                    std::uint64_t batchBytes, Yielder& yielder) const {
  ResultTable result;
  result.columns = columns;

  const auto [first, last] = Range(applianceId);
  // An appliance's rows are read together, so its first row tells whether all are here.
  if (first < last && !loadedFrom.count(first)) Load(applianceId, plan, batchBytes, yielder);
  const auto firstLoaded = loaded.begin() + static_cast<std::ptrdiff_t>(first < last ? loadedFrom.at(first) : 0);

  std::vector<Value>& out = result.decoded;  // row after row, kResultCount values each
  out.reserve((last - first) * kResultCount);
  static const std::string kNoPair = ", ";  // an unmatched left join: both texts empty
  static const std::string kNoText;

  // The rows of one appliance lie apart in the batch: all of them are asked for from memory at
  // once, rather than each one waited for in turn as it is decoded.
  for (auto it = firstLoaded; it != firstLoaded + static_cast<std::ptrdiff_t>(last - first); ++it) {
    const auto start = reinterpret_cast<std::uintptr_t>(batch.data() + it->offset);
    for (std::uintptr_t line = start & ~std::uintptr_t{63}; line < start + it->length; line += 64)
      __builtin_prefetch(reinterpret_cast<const void*>(line));
  }

  for (std::size_t position = first; position < last; ++position) {
    const Loaded& at = firstLoaded[static_cast<std::ptrdiff_t>(position - first)];
    decoder.Decode(std::string_view(batch).substr(at.offset, at.length), at.page, !decodedBefore[position]);
    decodedBefore[position] = true;
    const auto m = [this](int c) -> const Value& { return decoder.Get(static_cast<std::size_t>(c)); };
    auto sum = [&](const SumPlan& plan, std::initializer_list<int> cols) {
      const Value* operands[5];
      std::size_t count = 0;
      for (int c : cols) operands[count++] = &m(c);
      return EvaluateSum(plan, std::span<const Value* const>(operands, count));
    };
    Value izOdporValue = sum(izOdpor, {mIz1, mIz2, mIz3, mIz4, mIz5});
    Value dotykValue = sum(dotykProud, {mProudOchrVodicem, mDotykProud});
    Value rozdilValue = sum(rozdilProud, {mRozdilProud, mDotykRozdilProud});
    Value nahradValue = sum(nahradUnikProud, {mNahrad1, mNahrad2});
    const std::string kalInMereni = kalList == KalListIn::Mereni ? TextForm(m(mCount)) : std::string();

    // Left joins: a missing or unknown reference keeps the row with the joined columns null.
    const auto* techRows = technicians.Find(m(mRevTechnikId));
    const auto* instRows = instruments.Find(m(mMerPristrojId));
    const std::size_t techCount = techRows ? techRows->size() : 1;
    const std::size_t instCount = instRows ? instRows->size() : 1;
    for (std::size_t ti = 0; ti < techCount; ++ti) {
      const std::uint32_t techRow = techRows ? (*techRows)[ti] : 0;
      for (std::size_t pi = 0; pi < instCount; ++pi) {
        const std::uint32_t instRow = instRows ? (*instRows)[pi] : 0;
        const std::string& kal = kalList == KalListIn::Mereni ? kalInMereni
                                 : kalList == KalListIn::RevTechnik
                                     ? (techRows ? technicians.kalList[techRow] : kNoText)
                                     : (instRows ? instruments.kalList[instRow] : kNoText);
        Value revTechnik, merPristroj;
        revTechnik.kind = merPristroj.kind = Kind::Text;
        revTechnik.bytes = techRows ? technicians.pair[techRow] : kNoPair;
        const std::string& instrument = instRows ? instruments.pair[instRow] : kNoPair;
        merPristroj.bytes.reserve(instrument.size() + 2 + kal.size());
        merPristroj.bytes.append(instrument).append(", ").append(kal);
        // The last joined row of a measurement may take the sums and the decoded values; the
        // others copy them.
        const bool last = ti + 1 == techCount && pi + 1 == instCount;
        auto take = [&](Value& v) -> Value { return last ? std::move(v) : v; };
        auto column = [&](int c) -> Value { return last ? decoder.Take(static_cast<std::size_t>(c)) : m(c); };
        out.push_back(column(mId));
        out.push_back(column(mSpotrebicId));
        out.push_back(column(mProhlidka));
        out.push_back(column(mPznKProhlidce));
        out.push_back(take(izOdporValue));
        out.push_back(column(mOdporOchrVodice));
        out.push_back(take(dotykValue));
        out.push_back(take(rozdilValue));
        out.push_back(take(nahradValue));
        out.push_back(column(mDatumRevize));
        out.push_back(column(mTerminPristiRev));
        out.push_back(column(mZkouskaChodu));
        out.push_back(column(mPznZkouskaChodu));
        out.push_back(std::move(revTechnik));
        out.push_back(std::move(merPristroj));
        out.push_back(column(mCelkoveHodnoceni));
      }
    }
  }
  result.isDecoded = true;

  // ORDER BY m.DatumRevize: nulls first; rows of equal date keep their stored order. Rows
  // that already stand in that order are left where they are.
  constexpr auto width = static_cast<std::size_t>(kResultCount);
  const std::size_t rows = out.size() / width;
  const auto before = [&out](std::size_t a, std::size_t b) {
    return CompareForOrder(out[a * width + kDatumResult], out[b * width + kDatumResult]) < 0;
  };
  bool ordered = true;
  for (std::size_t i = 1; i < rows && ordered; ++i) ordered = !before(i, i - 1);
  if (!ordered) {
    std::vector<std::size_t> order(rows);
    for (std::size_t i = 0; i < rows; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<Value> sorted;
    sorted.reserve(out.size());
    for (std::size_t row : order)
      for (std::size_t c = 0; c < width; ++c) sorted.push_back(std::move(out[row * width + c]));
    out = std::move(sorted);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Results

const access::Value& ResultTable::LongValues::Read(access::RowPlace place, std::size_t column) {
  if (!valid || at.page != place.page || at.slot != place.slot) {
    valid = false;
    std::uint32_t page = 0;
    const std::string_view stored = decoder.StoredRowAt(place, page);
    decoder.Decode(stored, page, false);
    at = place;
    valid = true;
  }
  return decoder.Get(column);
}

void ResultTable::ReadRow(std::size_t row, std::vector<access::Value>& out) const {
  rows.ReadRow(row, Width(), out);
  if (!longValues) return;
  for (std::size_t c = 0; c < out.size(); ++c)
    if (out[c].kind == access::Value::Kind::Unsupported)
      if (const auto place = rows.Deferred(row, c)) out[c] = longValues->Read(*place, c);
}

// ---------------------------------------------------------------------------
// The connected source

namespace {

std::string CannotOpenMessage(const std::string& path) {
  return "The Microsoft Jet database engine cannot open the file '" + path +
         "'.  It is already opened exclusively by another user, or you need permission to view its data.";
}

[[noreturn]] void ThrowCannotFind(const std::string& path, int error) {
  if (path.empty() || error == ENOENT || error == ENOTDIR) throw EDatabaseError("Could not find file '" + path + "'.");
  throw EDatabaseError(CannotOpenMessage(path));
}

// Opens the file as the engine would, with the engine's reasons for refusing it. `stamp` is
// that of the file the reader opened.
std::unique_ptr<access::Database> OpenChecked(const std::string& path, FileStamp& stamp) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) ThrowCannotFind(path, path.empty() ? ENOENT : errno);
  // A FIFO or a device is refused before it is opened: opening one may wait forever.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    throw EDatabaseError("The Microsoft Jet database engine cannot open the file '" + path +
                         "'.  It is not a file (a device or a pipe).");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw EDatabaseError(CannotOpenMessage(path));
  ::close(fd);
  std::unique_ptr<access::Database> db;
  try {
    db = access::Database::Open(path);
    stamp = db->Status();
  } catch (const access::AccessError& e) {
    throw EDatabaseError("Unrecognized database format '" + path + "'. (" + e.what() + ")");
  }
  // The file format would let us read past the password; the password is respected instead.
  if (db->HasPassword()) throw EDatabaseError("Not a valid password.");
  return db;
}

// How often a held source looks at its file between queries: a check costs a system call,
// and the run checks once more at its end.
constexpr std::chrono::milliseconds kHeldCheckInterval{100};

}  // namespace

const char* const kSourceChanged = "Zdrojová databáze se během exportu změnila.";

SourceState::SourceState(std::string p) : path(std::move(p)) {}
SourceState::~SourceState() = default;

void SourceState::Connect() {
  FileStamp fresh;
  db = OpenChecked(path, fresh);
  stamp = fresh;
  index.reset();
}

const access::Database& SourceState::Current() {
  if (held) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastCheck >= kHeldCheckInterval) {
      CheckHeld();
      lastCheck = now;
    }
    return *db;
  }
  FileStamp now;
  int error = 0;
  if (!access::Database::StatusOf(path, now, error)) {
    db.reset();
    index.reset();
    ThrowCannotFind(path, error);
  }
  if (!db || !(now == stamp)) {
    db.reset();
    index.reset();
    Connect();
  }
  return *db;
}

void SourceState::RestartPlan() {
  if (index) index->planNext = 0;
}

void SourceState::Hold() {
  Current();
  heldStamp = db->Status();
  held = true;
  lastCheck = std::chrono::steady_clock::now();
}

void SourceState::CheckHeld() {
  if (!held) return;
  bool same = false;
  try {
    same = db->Status() == heldStamp;
  } catch (const access::AccessError&) {
  }
  if (!same) throw ESourceChanged(kSourceChanged);
}

// ---------------------------------------------------------------------------
// The six queries

ResultTable RunQuery(SourceState& source, Query query, const std::string& parameter,
                     const std::function<void()>& yield) {
  Yielder yielder(yield);
  // The Id is checked before anything is read.
  std::int64_t id = 0;
  if (query == Query::Appliances || query == Query::ActiveAppliances || query == Query::CustomerRow ||
      query == Query::Measurements) {
    id = ParseIdParameter(parameter);
  }
  try {
    const access::Database& db = source.Current();
    const auto none = [](const access::Table&) {};
    const auto every = [](const access::RowCursor&) { return true; };
    const std::size_t all = static_cast<std::size_t>(-1);
    switch (query) {
      case Query::CustomerList:
        return ScanWholeTable(db, "Zakaznik", none, every, all, yielder);
      case Query::ColumnProbe:
        return ScanWholeTable(db, "Spotrebic", none, every, 1, yielder);
      case Query::Appliances:
      case Query::ActiveAppliances: {
        int customerColumn = -1, removedColumn = -1;
        const bool active = query == Query::ActiveAppliances;
        return ScanWholeTable(
            db, "Spotrebic",
            [&](const access::Table& table) {
              customerColumn = RequireColumn(table, "Zakaznik_id", "Spotrebic");
              if (active) removedColumn = RequireColumn(table, "DatumVyrazeni", "Spotrebic");
              if (CategoryOf(table.Columns()[static_cast<std::size_t>(customerColumn)]) != Category::Number)
                throw EDatabaseError(kCriteriaTypeMismatch);
            },
            [&](const access::RowCursor& row) {
              if (WholeValue(row.Get(static_cast<std::size_t>(customerColumn))) != id) return false;
              return !active || row.Get(static_cast<std::size_t>(removedColumn)).kind == Kind::Null;
            },
            all, yielder);
      }
      case Query::CustomerRow: {
        int idColumn = -1;
        return ScanWholeTable(
            db, "Zakaznik",
            [&](const access::Table& table) {
              idColumn = RequireColumn(table, "Id", "Zakaznik");
              if (CategoryOf(table.Columns()[static_cast<std::size_t>(idColumn)]) != Category::Number)
                throw EDatabaseError(kCriteriaTypeMismatch);
            },
            [&](const access::RowCursor& row) { return WholeValue(row.Get(static_cast<std::size_t>(idColumn))) == id; },
            all, yielder);
      }
      case Query::Measurements:
        if (!source.index) source.index = MeasurementIndex::Build(db, yielder);
        return source.index->Query(id, source.measurementPlan, source.measurementBatchBytes, yielder);
    }
  } catch (const access::AccessError& e) {
    // A file written while it is read can look damaged: the change is the reason to report.
    source.CheckHeld();
    RethrowReaderError(e);
  }
  throw EDatabaseError("Unknown query");
}

}  // namespace dravelo::source::detail

#include "source/MeasurementIndex.h"

#include <initializer_list>
#include <span>

#include "source/SourceMessages.h"
#include "source/ValueForms.h"

namespace dravelo::source::detail {

using access::ColumnInfo;
using access::Value;
using Kind = access::Value::Kind;

namespace {

enum MereniColumn {
  kId,
  kSpotrebicId,
  kProhlidka,
  kPznKProhlidce,
  kIz1,
  kIz2,
  kIz3,
  kIz4,
  kIz5,
  kOdporOchrVodice,
  kProudOchrVodicem,
  kDotykProud,
  kRozdilProud,
  kDotykRozdilProud,
  kNahrad1,
  kNahrad2,
  kDatumRevize,
  kTerminPristiRev,
  kZkouskaChodu,
  kPznZkouskaChodu,
  kCelkoveHodnoceni,
  kRevTechnikId,
  kMerPristrojId,
  kCount
};

const char* const kMereniNames[kCount] = {"Id",
                                          "Spotrebic_id",
                                          "Prohlidka",
                                          "PznKProhlidce",
                                          "IzOdporTrI",
                                          "IzOdporTrIIDrz",
                                          "IzOdporTrIISvitDrz",
                                          "IzOdporTrIINedrz",
                                          "IzOdporTrIII",
                                          "OdporOchrVodice",
                                          "ProudOchrVodicem",
                                          "DotykProud",
                                          "RozdilProud",
                                          "DotykRozdilProud",
                                          "NahradUnikProudTrI",
                                          "NahradUnikProudTrII",
                                          "DatumRevize",
                                          "TerminPristiRev",
                                          "ZkouskaChodu",
                                          "PznZkouskaChodu",
                                          "CelkoveHodnoceni",
                                          "RevTechnik_id",
                                          "MerPristroj_id"};

const char* const kResultNames[] = {
    "Id",          "Spotrebic_id",    "Prohlidka", "PznKProhlidce", "IzOdpor",      "OdporOchrVodice", "DotykProud",
    "RozdilProud", "NahradUnikProud", "Datum",     "DatumPristi",   "ZkouskaChodu", "PznZkouskaChodu", "RevTechnik",
    "MerPristroj", "CelkoveHodnoceni"};
constexpr int kResultCount = 16;
constexpr int kDatumResult = 9;

constexpr std::uint32_t kRowsBeforeReserve = 1024;

// Once the first rows are in, room is made for the rows the table says it holds, so that the
// index is not copied again and again as it grows. The table's count comes from the file and is
// capped, so a damaged count cannot reserve unbounded memory.
void reserveForTable(MeasurementIndex& index, std::uint32_t storedRows, std::uint32_t rowsSoFar) {
  constexpr std::size_t kMaxRows = (std::size_t{256} << 20) / sizeof(MeasurementIndex::StoredRow);
  if (rowsSoFar == 0 || storedRows <= rowsSoFar) return;
  index.rows.reserve(std::min<std::size_t>(storedRows, kMaxRows));
}

// One text per exact Id: its kind, then its whole number or its key.
std::string idKeyText(const IdValue& id) {
  std::string text(1, static_cast<char>(id.kind()));
  if (id.isWhole()) {
    const auto whole = static_cast<std::uint64_t>(id.whole());
    for (int i = 0; i < 8; ++i) text.push_back(static_cast<char>(whole >> (8 * i)));
  } else {
    text += id.key();
  }
  return text;
}

}  // namespace

std::optional<std::int64_t> MeasurementIndex::applianceKey(const IdValue& id) const {
  if (id.isNull()) return std::nullopt;
  const bool text = id.kind() == IdValue::Kind::Text;
  const bool number = id.kind() == IdValue::Kind::Whole || id.kind() == IdValue::Kind::Number;
  if (textIds ? !text : !number) throw SourceError(kApplianceIdTypeMismatch);
  if (integerIds) return id.isWhole() ? std::optional<std::int64_t>(id.whole()) : std::nullopt;
  const auto found = numberOfId.find(idKeyText(id));
  return found == numberOfId.end() ? std::nullopt : std::optional<std::int64_t>(found->second);
}

std::vector<std::uint32_t>* MeasurementIndex::Joined::add(const Value& id) {
  if (const auto whole = wholeJoinKey(id)) return &byWholeId[*whole];
  if (const auto key = joinKey(id)) return &byId[*key];
  return nullptr;  // a null Id joins nothing
}

const std::vector<std::uint32_t>* MeasurementIndex::Joined::find(const Value& reference) const {
  if (const auto whole = wholeJoinKey(reference)) {
    const auto found = byWholeId.find(*whole);
    return found == byWholeId.end() ? nullptr : &found->second;
  }
  const auto key = joinKey(reference);
  if (!key) return nullptr;
  const auto found = byId.find(*key);
  return found == byId.end() ? nullptr : &found->second;
}

namespace {

// Throws BuildStopped, now and then, once `stop` is set.
class StopCheck {
 public:
  explicit StopCheck(const std::atomic<bool>* stop) : m_stop(stop) {}
  void operator()() {
    if (m_stop && ++m_sinceCheck == kRowsPerStopCheck) {
      m_sinceCheck = 0;
      if (m_stop->load(std::memory_order_relaxed)) throw MeasurementIndex::BuildStopped{};
    }
  }

 private:
  static constexpr std::uint32_t kRowsPerStopCheck = 4096;
  const std::atomic<bool>* m_stop;
  std::uint32_t m_sinceCheck = 0;
};

using TablePointer = std::shared_ptr<const access::Table>;

// The columns the index reads of each table, in the order its decoders give them, and the joined
// tables' Ids.
struct IndexColumns {
  std::vector<int> mereni, technicians, instruments;
  int technicianId = -1;
  int instrumentId = -1;
};

// Every column the query reads, or SourceError naming the first one missing. KalList stands
// without a table name: exactly one of the three tables must have it.
IndexColumns requireColumns(MeasurementIndex& index, const access::Table& mereni, const access::Table& technicians,
                            const access::Table& instruments) {
  IndexColumns cols;
  cols.mereni.reserve(kCount);
  for (const char* name : kMereniNames) cols.mereni.push_back(requireColumn(mereni, name, "Mereni"));
  cols.technicians = {requireColumn(technicians, "Osoba", "RevTechnik"),
                      requireColumn(technicians, "Osvedceni", "RevTechnik")};
  cols.instruments = {requireColumn(instruments, "TypPristroje", "MerPristroj"),
                      requireColumn(instruments, "SerioveCislo", "MerPristroj")};

  const int kalM = mereni.findColumn("KalList");
  const int kalT = technicians.findColumn("KalList");
  const int kalP = instruments.findColumn("KalList");
  const int kalCount = (kalM >= 0) + (kalT >= 0) + (kalP >= 0);
  if (kalCount == 0) {
    throw SourceError(kKalListMissing);
  }
  if (kalCount > 1) {
    throw SourceError(kKalListAmbiguous);
  }
  if (kalM >= 0) {
    index.kalList = MeasurementIndex::KalListIn::Mereni;
    cols.mereni.push_back(kalM);
  } else if (kalT >= 0) {
    index.kalList = MeasurementIndex::KalListIn::RevTechnik;
    cols.technicians.push_back(kalT);
  } else {
    index.kalList = MeasurementIndex::KalListIn::MerPristroj;
    cols.instruments.push_back(kalP);
  }

  cols.technicianId = requireColumn(technicians, "Id", "RevTechnik");
  cols.instrumentId = requireColumn(instruments, "Id", "MerPristroj");
  return cols;
}

// From the columns' types: the sums, how appliance Ids are kept, whether the joins can match,
// and the result's columns. Throws SourceError for types the query cannot compare.
void planResult(MeasurementIndex& index, const IndexColumns& cols, const access::Table& mereni,
                const access::Table& technicians, const access::Table& instruments) {
  const auto& mc = mereni.columns();
  auto column = [&](int which) { return mc[static_cast<std::size_t>(cols.mereni[static_cast<std::size_t>(which)])]; };
  index.izOdpor = planSum({column(kIz1), column(kIz2), column(kIz3), column(kIz4), column(kIz5)});
  index.dotykProud = planSum({column(kProudOchrVodicem), column(kDotykProud)});
  index.rozdilProud = planSum({column(kRozdilProud), column(kDotykRozdilProud)});
  index.nahradUnikProud = planSum({column(kNahrad1), column(kNahrad2)});

  const Category idCategory = categoryOf(column(kSpotrebicId));
  if (idCategory != Category::Number && idCategory != Category::Text)
    throw SourceError(criteriaColumnMessage(kMereniNames[kSpotrebicId], "Mereni"));
  const auto idType = static_cast<access::ColumnType>(column(kSpotrebicId).typeCode);
  index.integerIds = idType == access::ColumnType::Byte || idType == access::ColumnType::Integer ||
                     idType == access::ColumnType::Long || idType == access::ColumnType::BigInt;
  index.textIds = idCategory == Category::Text;
  auto joinable = [](const ColumnInfo& a, const ColumnInfo& b) {
    const Category ca = categoryOf(a), cb = categoryOf(b);
    return ca == cb && ca != Category::Other;
  };
  if (!joinable(column(kRevTechnikId), technicians.columns()[static_cast<std::size_t>(cols.technicianId)]) ||
      !joinable(column(kMerPristrojId), instruments.columns()[static_cast<std::size_t>(cols.instrumentId)])) {
    throw SourceError(kJoinTypeMismatch);
  }

  std::vector<FieldType> resultTypes = {fieldTypeOf(column(kId)),
                                        fieldTypeOf(column(kSpotrebicId)),
                                        fieldTypeOf(column(kProhlidka)),
                                        fieldTypeOf(column(kPznKProhlidce)),
                                        sumFieldType(index.izOdpor.result),
                                        fieldTypeOf(column(kOdporOchrVodice)),
                                        sumFieldType(index.dotykProud.result),
                                        sumFieldType(index.rozdilProud.result),
                                        sumFieldType(index.nahradUnikProud.result),
                                        fieldTypeOf(column(kDatumRevize)),
                                        fieldTypeOf(column(kTerminPristiRev)),
                                        fieldTypeOf(column(kZkouskaChodu)),
                                        fieldTypeOf(column(kPznZkouskaChodu)),
                                        FieldType::Memo,
                                        FieldType::Memo,
                                        fieldTypeOf(column(kCelkoveHodnoceni))};
  index.columns = std::make_shared<const ResultColumns>(
      std::vector<std::string>(std::begin(kResultNames), std::end(kResultNames)), std::move(resultTypes));
}

// One scan of Mereni: each row's place by its appliance; a row whose Spotrebic_id is null refers
// to no appliance.
void indexMereni(MeasurementIndex& index, const access::Database& db, const TablePointer& mereni,
                 const std::vector<int>& cols, StopCheck& checkStop) {
  access::RowCursor cursor = db.scan(mereni, {cols[kSpotrebicId]});
  while (cursor.next()) {
    checkStop();
    const Value& id = cursor.get(0);
    std::int64_t key = 0;
    if (index.integerIds) {
      if (id.kind != Kind::Integer) continue;
      key = id.integer;
    } else {
      const IdValue exact = idOf(id);
      if (exact.isNull()) continue;
      key = index.numberOfId.try_emplace(idKeyText(exact), static_cast<std::int64_t>(index.numberOfId.size()))
                .first->second;
    }
    if (index.rows.size() == kRowsBeforeReserve) reserveForTable(index, mereni->storedRowCount(), kRowsBeforeReserve);
    index.rows.push_back({key, StoredPlace::of(cursor)});
    index.storedBytes += cursor.storedRow().size();
  }
  MeasurementIndex::sortByAppliance(index.rows);
  // Only a count far off is worth a copy: the copy would stand beside the rows for a while.
  if (index.rows.capacity() - index.rows.size() > index.rows.size() / 4 + kRowsBeforeReserve)
    index.rows.shrink_to_fit();
  index.decoder = db.decoder(mereni, cols);
  index.ahead.decoder = db.decoder(mereni, cols);
  index.decodedBefore.assign(index.rows.size(), false);
}

// One scan of a joined table: each row's texts, found by its Id.
void scanJoined(const access::Database& db, const TablePointer& table, std::vector<int> cols, int idColumn,
                MeasurementIndex::Joined& out, StopCheck& checkStop) {
  const std::size_t values = cols.size();
  cols.push_back(idColumn);
  access::RowCursor cursor = db.scan(table, cols);
  std::uint32_t row = 0;
  while (cursor.next()) {
    checkStop();
    std::vector<std::uint32_t>* rows = out.add(cursor.get(values));
    if (!rows) continue;
    out.pair.push_back(textForm(cursor.get(0)) + ", " + textForm(cursor.get(1)));
    if (values > 2) out.kalList.push_back(textForm(cursor.get(2)));
    rows->push_back(row++);
  }
}

}  // namespace

std::unique_ptr<MeasurementIndex> MeasurementIndex::build(const access::Database& db, const std::atomic<bool>* stop) {
  StopCheck checkStop(stop);
  auto index = std::make_unique<MeasurementIndex>();
  const auto mereni = requireTable(db, "Mereni");
  const auto technicians = requireTable(db, "RevTechnik");
  const auto instruments = requireTable(db, "MerPristroj");
  const IndexColumns cols = requireColumns(*index, *mereni, *technicians, *instruments);
  planResult(*index, cols, *mereni, *technicians, *instruments);
  indexMereni(*index, db, mereni, cols.mereni, checkStop);
  scanJoined(db, technicians, cols.technicians, cols.technicianId, index->technicians, checkStop);
  scanJoined(db, instruments, cols.instruments, cols.instrumentId, index->instruments, checkStop);
  return index;
}

// Rows in stored order sorted by appliance, keeping stored order within one appliance. Each
// entry's place is its own and follows stored order, so sorting by appliance and place needs no
// stable sort and no second array.
void MeasurementIndex::sortByAppliance(StoredRows& rows) {
  std::sort(rows.begin(), rows.end(), [](const StoredRow& a, const StoredRow& b) {
    return a.appliance != b.appliance ? a.appliance < b.appliance : a.where.bits < b.where.bits;
  });
}

// The appliances that follow in the plan are read with the one asked for until `batchBytes` are
// read. Each batch reads its rows' own bytes only, so more batches cost system calls, not reading
// again: a batch stays small enough that memory follows the customer's appliances, not the file.
constexpr std::uint64_t kMinBatchBytes = std::uint64_t{4} << 20;
constexpr std::uint64_t kMaxBatchBytes = std::uint64_t{8} << 20;

std::size_t MeasurementIndex::compose(const IdValue& first, const std::vector<IdValue>& plan, std::size_t from,
                                      std::uint64_t batchBytes, std::vector<Wanted, LargeAllocator<Wanted>>& wanted,
                                      std::unordered_map<std::size_t, std::size_t>& loadedFrom) const {
  wanted.clear();
  loadedFrom.clear();
  const std::uint64_t bytesPerRow = rows.empty() ? 1 : storedBytes / rows.size() + 1;
  // By default a sixth of the table, within bounds.
  if (batchBytes == 0) batchBytes = std::clamp<std::uint64_t>(storedBytes / 6, kMinBatchBytes, kMaxBatchBytes);
  const auto take = [&](const IdValue& appliance) {
    const auto [begin, end] = range(appliance);
    if (begin == end || !loadedFrom.emplace(begin, wanted.size()).second) return;
    for (std::size_t i = begin; i < end; ++i)
      wanted.push_back({rows[i].where, static_cast<std::uint32_t>(wanted.size())});
  };
  take(first);
  // Planned appliances without rows are asked for without being read.
  const auto withoutRows = [this](const IdValue& appliance) {
    const auto [begin, end] = range(appliance);
    return begin == end;
  };
  std::size_t next = from;
  while (next < plan.size() && plan[next] != first && withoutRows(plan[next])) ++next;
  if (next < plan.size() && plan[next] == first) {
    for (++next; next < plan.size() && wanted.size() * bytesPerRow < batchBytes; ++next) take(plan[next]);
  }
  return next;
}

void MeasurementIndex::load(const IdValue& applianceId, const std::vector<IdValue>& plan,
                            std::uint64_t batchBytes) const {
  ++batchesRead;
  batch.clear();
  loaded.clear();
  planNext = compose(applianceId, plan, planNext, batchBytes, wanted, loadedFrom);
  readRows(wanted, byPage, decoder, m_runBytes, batch, loaded);
}

void MeasurementIndex::readRows(const std::vector<Wanted, LargeAllocator<Wanted>>& wanted,
                                std::vector<Wanted, LargeAllocator<Wanted>>& byPage, access::RowDecoder& reader,
                                std::string& run,
                                std::basic_string<char, std::char_traits<char>, LargeAllocator<char>>& into,
                                std::vector<Loaded, LargeAllocator<Loaded>>& loaded) const {
  const std::uint64_t bytesPerRow = rows.empty() ? 1 : storedBytes / rows.size() + 1;
  // In stored order: rows that lie side by side on a page are read with one call, and only the
  // rows' own bytes are read, so that a page shared by the rows of many batches costs each batch
  // only its own rows. A counting sort by page, then each page's few rows by slot.
  std::uint32_t lastPage = 0;
  for (const Wanted& w : wanted) lastPage = std::max(lastPage, w.where.place().page);
  std::vector<std::uint32_t> start(static_cast<std::size_t>(lastPage) + 2, 0);
  for (const Wanted& w : wanted) ++start[w.where.place().page + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  byPage.resize(wanted.size());
  for (const Wanted& w : wanted) byPage[start[w.where.place().page]++] = w;
  for (std::size_t first = 0; first < byPage.size();) {
    std::size_t last = first + 1;
    while (last < byPage.size() && byPage[last].where.place().page == byPage[first].where.place().page) ++last;
    if (last - first > 1)
      std::sort(byPage.begin() + static_cast<std::ptrdiff_t>(first), byPage.begin() + static_cast<std::ptrdiff_t>(last),
                [](const Wanted& a, const Wanted& b) { return a.where.bits < b.where.bits; });
    first = last;
  }

  loaded.resize(byPage.size());
  into.reserve(byPage.size() * bytesPerRow + byPage.size() * bytesPerRow / 8);
  // Rows of one page stand from its end towards its start in slot order, each ending where the
  // one before starts; a gap this small between two of them is read rather than asked for apart.
  constexpr std::uint32_t kReadAcross = 64;
  for (std::size_t i = 0; i < byPage.size();) {
    const StoredPlace where = byPage[i].where;
    if (where.elsewhere()) {
      std::uint32_t page = 0;
      const std::string_view bytes = reader.storedRowAt(where.place(), page);
      loaded[byPage[i].index] = {page, into.size(), static_cast<std::uint32_t>(bytes.size())};
      into.append(bytes);
      ++i;
      continue;
    }
    // A run of rows of one page: from the lowest start to the first row's end.
    const access::RowExtent head = where.extent();
    std::uint32_t low = head.offset;
    std::size_t end = i + 1;
    while (end < byPage.size()) {
      const StoredPlace next = byPage[end].where;
      if (next.elsewhere() || next.place().page != head.page) break;
      const access::RowExtent e = next.extent();
      if (e.offset + e.length > low || low - (e.offset + e.length) > kReadAcross) break;
      low = e.offset;
      ++end;
    }
    const std::uint32_t span = head.offset + head.length - low;
    run.resize(span);
    reader.readStored(access::RowExtent{head.page, static_cast<std::uint16_t>(low), static_cast<std::uint16_t>(span)},
                      run.data());
    for (std::size_t k = i; k < end; ++k) {
      const access::RowExtent e = byPage[k].where.extent();
      loaded[byPage[k].index] = {head.page, into.size(), e.length};
      into.append(run, e.offset - low, e.length);
    }
    i = end;
  }
}

void MeasurementIndex::dropAhead() const {
  if (ahead.ready.valid()) {
    try {
      ahead.ready.get();
    } catch (...) {
      // Never used: its failure is nobody's.
    }
  }
  ahead.first = static_cast<std::size_t>(-1);
}

void MeasurementIndex::startAhead(const std::vector<IdValue>& plan, std::uint64_t batchBytes) const {
  std::size_t next = planNext;
  while (next < plan.size() && range(plan[next]).first == range(plan[next]).second) ++next;
  if (next >= plan.size()) return;
  ahead.first = range(plan[next]).first;
  ahead.planEnd = compose(plan[next], plan, next, batchBytes, ahead.wanted, ahead.loadedFrom);
  ahead.batch.clear();
  ahead.loaded.clear();
  try {
    ahead.ready = std::async(std::launch::async, [this] {
      readRows(ahead.wanted, ahead.byPage, ahead.decoder, ahead.runBytes, ahead.batch, ahead.loaded);
    });
  } catch (const std::system_error&) {
    ahead.first = static_cast<std::size_t>(-1);  // no thread to be had: read when asked for
  }
}

namespace {

// The rows of one appliance lie apart in the batch: all of them are asked for from memory at
// once, rather than each one waited for in turn as it is decoded.
template <typename LoadedIt>
void prefetchRows(const char* batch, LoadedIt begin, LoadedIt end) {
  for (auto it = begin; it != end; ++it) {
    const auto start = reinterpret_cast<std::uintptr_t>(batch + it->offset);
    for (std::uintptr_t line = start & ~std::uintptr_t{63}; line < start + it->length; line += 64)
      __builtin_prefetch(reinterpret_cast<const void*>(line));
  }
}

// ORDER BY m.DatumRevize: nulls first; rows of equal date keep their stored order. Rows
// that already stand in that order are left where they are.
void orderByDate(std::vector<Value>& out) {
  constexpr auto kWidth = static_cast<std::size_t>(kResultCount);
  const std::size_t rows = out.size() / kWidth;
  const auto before = [&out](std::size_t a, std::size_t b) {
    return compareForOrder(out[a * kWidth + kDatumResult], out[b * kWidth + kDatumResult]) < 0;
  };
  bool ordered = true;
  for (std::size_t i = 1; i < rows && ordered; ++i) ordered = !before(i, i - 1);
  if (ordered) return;
  std::vector<std::size_t> order(rows);
  for (std::size_t i = 0; i < rows; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), before);
  // Applied in place by swapping rows, so that the values keep their texts' storage for the next
  // result: row i takes the row order[i] stood at, found where the swaps before moved it.
  for (std::size_t i = 0; i < rows; ++i) {
    std::size_t from = order[i];
    while (from < i) from = order[from];
    if (from == i) continue;
    for (std::size_t c = 0; c < kWidth; ++c) std::swap(out[i * kWidth + c], out[from * kWidth + c]);
  }
}

// Writes a result's values over those of an earlier one, one after another: a value copied
// into one that held a text before keeps that text's storage, and the decoder keeps its own.
class ValueSlots {
 public:
  explicit ValueSlots(std::vector<Value>& out) : m_out(out) {}
  Value& next() {
    if (m_used == m_out.size()) m_out.emplace_back();
    return m_out[m_used++];
  }
  void finish() { m_out.erase(m_out.begin() + static_cast<std::ptrdiff_t>(m_used), m_out.end()); }

 private:
  std::vector<Value>& m_out;
  std::size_t m_used = 0;
};

// A text value as a fresh one would hold it: "<first>, <second>" (second may be empty).
void assignJoinedText(Value& v, const std::string& first, const std::string* second) {
  v.kind = Kind::Text;
  v.boolean = false;
  v.integer = 0;
  v.single = 0;
  v.real = 0;
  v.numeric = access::Decimal{};
  v.bytes.assign(first);
  if (second) v.bytes.append(", ").append(*second);
}

// An unmatched left join: both texts empty.
const std::string kNoPair = ", ";
const std::string kNoText;

// Decodes the row at `position` (its bytes at `at` in the batch) and appends its result rows, one
// per pair of joined rows. Of this file alone (not a member), so that the compiler may inline it into the query.
void appendMeasurement(const MeasurementIndex& index, std::size_t position, const MeasurementIndex::Loaded& at,
                       ValueSlots& out) {
  index.decoder.decode(std::string_view(index.batch).substr(at.offset, at.length), at.page,
                       !index.decodedBefore[position]);
  index.decodedBefore[position] = true;
  const auto m = [&index](int c) -> const Value& { return index.decoder.get(static_cast<std::size_t>(c)); };
  auto sum = [&](const SumPlan& plan, std::initializer_list<int> cols) {
    const Value* operands[5];
    std::size_t count = 0;
    for (int c : cols) operands[count++] = &m(c);
    return evaluateSum(plan, std::span<const Value* const>(operands, count));
  };
  Value izOdporValue = sum(index.izOdpor, {kIz1, kIz2, kIz3, kIz4, kIz5});
  Value dotykValue = sum(index.dotykProud, {kProudOchrVodicem, kDotykProud});
  Value rozdilValue = sum(index.rozdilProud, {kRozdilProud, kDotykRozdilProud});
  Value nahradValue = sum(index.nahradUnikProud, {kNahrad1, kNahrad2});
  const std::string kalInMereni =
      index.kalList == MeasurementIndex::KalListIn::Mereni ? textForm(m(kCount)) : std::string();

  // Left joins: a missing or unknown reference keeps the row with the joined columns null.
  const auto* techRows = index.technicians.find(m(kRevTechnikId));
  const auto* instRows = index.instruments.find(m(kMerPristrojId));
  const std::size_t techCount = techRows ? techRows->size() : 1;
  const std::size_t instCount = instRows ? instRows->size() : 1;
  for (std::size_t ti = 0; ti < techCount; ++ti) {
    const std::uint32_t techRow = techRows ? (*techRows)[ti] : 0;
    for (std::size_t pi = 0; pi < instCount; ++pi) {
      const std::uint32_t instRow = instRows ? (*instRows)[pi] : 0;
      const std::string& kal = index.kalList == MeasurementIndex::KalListIn::Mereni ? kalInMereni
                               : index.kalList == MeasurementIndex::KalListIn::RevTechnik
                                   ? (techRows ? index.technicians.kalList[techRow] : kNoText)
                                   : (instRows ? index.instruments.kalList[instRow] : kNoText);
      // The last joined row of a measurement may take the sums; the others copy them. Decoded
      // values are copied, so that neither the decoder nor the result makes their texts anew.
      const bool last = ti + 1 == techCount && pi + 1 == instCount;
      auto take = [&](Value& v) {
        if (last) {
          out.next() = std::move(v);
        } else {
          out.next() = v;
        }
      };
      auto column = [&](int c) { out.next() = m(c); };
      column(kId);
      column(kSpotrebicId);
      column(kProhlidka);
      column(kPznKProhlidce);
      take(izOdporValue);
      column(kOdporOchrVodice);
      take(dotykValue);
      take(rozdilValue);
      take(nahradValue);
      column(kDatumRevize);
      column(kTerminPristiRev);
      column(kZkouskaChodu);
      column(kPznZkouskaChodu);
      assignJoinedText(out.next(), techRows ? index.technicians.pair[techRow] : kNoPair, nullptr);
      assignJoinedText(out.next(), instRows ? index.instruments.pair[instRow] : kNoPair, &kal);
      column(kCelkoveHodnoceni);
    }
  }
}

}  // namespace

void MeasurementIndex::bringIntoBatch(const IdValue& applianceId, std::size_t first, const std::vector<IdValue>& plan,
                                      std::uint64_t batchBytes) const {
  const bool readAhead = ahead.first == first;
  if (ahead.ready.valid()) {
    if (readAhead) {
      ahead.ready.get();  // its failure is this query's, as it would be read now
    } else {
      dropAhead();
    }
  }
  if (readAhead) {
    ++batchesRead;
    batch.swap(ahead.batch);
    loaded.swap(ahead.loaded);
    loadedFrom.swap(ahead.loadedFrom);
    planNext = ahead.planEnd;
    ahead.first = static_cast<std::size_t>(-1);
  } else {
    load(applianceId, plan, batchBytes);
  }
  startAhead(plan, batchBytes);
}

ResultTable MeasurementIndex::query(const IdValue& applianceId, const std::vector<IdValue>& plan,
                                    std::uint64_t batchBytes, std::vector<Value> reuse) const {
  ResultTable result;
  result.columns = columns;

  const auto [first, last] = range(applianceId);
  // An appliance's rows are read together, so its first row tells whether all are here.
  if (first < last && !loadedFrom.count(first)) bringIntoBatch(applianceId, first, plan, batchBytes);
  const auto firstLoaded = loaded.begin() + static_cast<std::ptrdiff_t>(first < last ? loadedFrom.at(first) : 0);
  const auto count = static_cast<std::ptrdiff_t>(last - first);

  std::vector<Value>& out = result.decoded;  // row after row, kResultCount values each
  out = std::move(reuse);
  out.reserve((last - first) * kResultCount);
  prefetchRows(batch.data(), firstLoaded, firstLoaded + count);
  ValueSlots slots(out);
  for (std::size_t position = first; position < last; ++position)
    appendMeasurement(*this, position, firstLoaded[static_cast<std::ptrdiff_t>(position - first)], slots);
  slots.finish();
  result.isDecoded = true;
  orderByDate(out);
  return result;
}

}  // namespace dravelo::source::detail

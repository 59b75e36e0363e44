#pragma once
// Internal: the measurement query's index: Mereni rows grouped by appliance and the two joined
// tables by Id, and the batches in which planned appliances' rows are read.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "access/AccessFile.h"
#include "platform/LargeAllocator.h"
#include "source/Arithmetic.h"
#include "source/IdValue.h"
#include "source/ResultTable.h"
#include "source/StoredPlace.h"

namespace dravelo::source::detail {

// Built in one scan of each table; valid for one state of the file. Of each Mereni row only its
// place is kept; a query reads and decodes its own rows, once, from a batch read together with
// the rows of the appliances planned after it.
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

    std::vector<std::uint32_t>* add(const access::Value& id);
    const std::vector<std::uint32_t>* find(const access::Value& reference) const;
  };

  // Where a row is, kept next to its appliance: a few bytes per row, not the row itself. The
  // rows of one appliance lie far apart in the file, but their entries stand together here once
  // sorted.
  struct StoredRow {
    std::int64_t appliance;  // its Spotrebic_id (see applianceKey)
    StoredPlace where;       // its place in the file, and its bytes'
  };
  using StoredRows = std::vector<StoredRow, LargeAllocator<StoredRow>>;

  enum class KalListIn { Mereni, RevTechnik, MerPristroj };
  KalListIn kalList = KalListIn::Mereni;
  struct ByAppliance {
    bool operator()(const StoredRow& row, std::int64_t appliance) const { return row.appliance < appliance; }
    bool operator()(std::int64_t appliance, const StoredRow& row) const { return appliance < row.appliance; }
  };
  StoredRows rows;  // sorted by appliance, then stored order
  // Spotrebic_id of an integer type, the common case: a row's entry keeps the Id itself. Of any
  // other type it keeps the number given here to its exact value, one per distinct Id, so that
  // the entry stays as small and no Id is ever rounded to another.
  bool integerIds = true;
  bool textIds = false;  // Spotrebic_id is text
  std::unordered_map<std::string, std::int64_t> numberOfId;
  // The key of `id` in `rows`; none when no row can refer to it. Throws SourceError when `id`
  // is text and Spotrebic_id a number, or the other way round.
  std::optional<std::int64_t> applianceKey(const IdValue& id) const;
  std::uint64_t storedBytes = 0;  // of all rows, for the size of a batch

  // The rows of the appliances asked for now and next, read from the file together, in file
  // order: a batch of them at a time, so that memory stays bounded whatever the file's size.
  struct Loaded {
    std::uint32_t page;    // where its bytes were, for long values and messages
    std::uint64_t offset;  // in `batch`
    std::uint32_t length;
  };
  // Huge-page memory kept from batch to batch, so that each batch does not fault its pages in anew.
  struct Wanted {
    StoredPlace where;
    std::uint32_t index;  // in `loaded`
  };
  mutable std::basic_string<char, std::char_traits<char>, LargeAllocator<char>> batch;
  mutable std::vector<Loaded, LargeAllocator<Loaded>>
      loaded;  // appliance after appliance, each one's rows in stored order
  mutable std::vector<Wanted, LargeAllocator<Wanted>> wanted, byPage;  // the batch's rows in plan and in page order
  mutable std::unordered_map<std::size_t, std::size_t> loadedFrom;     // first position -> its first in `loaded`
  mutable std::size_t planNext = 0;                                    // the next appliance of the plan not yet read
  mutable std::uint64_t batchesRead = 0;                               // so far: what a plan saves can be seen

  // The Mereni columns the query reads (and KalList when it lives in Mereni), in that order. Long
  // values count against the decoder's budget the first time a row is decoded only.
  mutable access::RowDecoder decoder;
  mutable std::vector<bool> decodedBefore;  // by position in `rows`
  Joined technicians, instruments;
  SumPlan izOdpor, dotykProud, rozdilProud, nahradUnikProud;
  std::shared_ptr<const ResultColumns> columns;  // of every result

  // `stop` set (from another thread) ends the build early with BuildStopped.
  static std::unique_ptr<MeasurementIndex> build(const access::Database& db, const std::atomic<bool>* stop = nullptr);
  struct BuildStopped {};
  // In place: by appliance, then stored order.
  static void sortByAppliance(StoredRows& rows);
  // `plan`: the appliances the queries will ask for, in that order (may be empty). `batchBytes`:
  // stored bytes a batch reads before it stops taking planned appliances (0: a size that suits the
  // file); the appliance asked for is always read whole.
  // `reuse`: values of an earlier result, overwritten in place so that their texts keep their storage.
  ResultTable query(const IdValue& applianceId, const std::vector<IdValue>& plan, std::uint64_t batchBytes,
                    std::vector<access::Value> reuse = {}) const;

 private:
 public:
  // The batch after the one in use, read on a thread of its own meanwhile: the plan's next
  // appliances, ready when the first of them is asked for.
  struct Ahead {
    std::basic_string<char, std::char_traits<char>, LargeAllocator<char>> batch;
    std::vector<Loaded, LargeAllocator<Loaded>> loaded;
    std::unordered_map<std::size_t, std::size_t> loadedFrom;
    std::vector<Wanted, LargeAllocator<Wanted>> wanted, byPage;
    std::string runBytes;
    access::RowDecoder decoder;                        // of its own: the thread shares no reading state
    std::size_t first = static_cast<std::size_t>(-1);  // its first appliance's first position in `rows`
    std::size_t planEnd = 0;
    std::future<void> ready;
  };
  mutable Ahead ahead;
  // Waits for the batch being read ahead and drops it (the plan changed, or the index goes).
  void dropAhead() const;
  ~MeasurementIndex() { dropAhead(); }

 private:
  // Reads the rows of `applianceId`, and of the appliances planned after it as far as a batch
  // allows, into `batch`, dropping the batch before.
  void load(const IdValue& applianceId, const std::vector<IdValue>& plan, std::uint64_t batchBytes) const;
  // Makes the batch hold the rows of `applianceId` (its first at `first` in `rows`): the batch read
  // ahead when it has them, else one read now; then starts reading the next one ahead.
  void bringIntoBatch(const IdValue& applianceId, std::size_t first, const std::vector<IdValue>& plan,
                      std::uint64_t batchBytes) const;
  mutable std::string m_runBytes;  // rows of one page read together, on their way into `batch`
  // The rows of `first` (at plan position `from`, or outside the plan) and of the planned
  // appliances after it while under `batchBytes`, into `wanted` and `loadedFrom`; returns the
  // plan position after the last one taken.
  std::size_t compose(const IdValue& first, const std::vector<IdValue>& plan, std::size_t from,
                      std::uint64_t batchBytes, std::vector<Wanted, LargeAllocator<Wanted>>& wanted,
                      std::unordered_map<std::size_t, std::size_t>& loadedFrom) const;
  // Reads the rows of `wanted` into `into`, in stored order; `loaded` says where each one is.
  void readRows(const std::vector<Wanted, LargeAllocator<Wanted>>& wanted,
                std::vector<Wanted, LargeAllocator<Wanted>>& byPage, access::RowDecoder& reader, std::string& run,
                std::basic_string<char, std::char_traits<char>, LargeAllocator<char>>& into,
                std::vector<Loaded, LargeAllocator<Loaded>>& loaded) const;
  void startAhead(const std::vector<IdValue>& plan, std::uint64_t batchBytes) const;
  std::pair<std::size_t, std::size_t> range(const IdValue& applianceId) const {
    const auto key = applianceKey(applianceId);
    if (!key) return {0, 0};
    const auto range = std::equal_range(rows.begin(), rows.end(), *key, ByAppliance{});
    return {static_cast<std::size_t>(range.first - rows.begin()),
            static_cast<std::size_t>(range.second - rows.begin())};
  }
};

}  // namespace dravelo::source::detail

#pragma once
// Internal: the connected source: the reader over the file as it was when last looked at,
// whether an export holds it, and the measurement index and plan for that same state.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "access/AccessFile.h"
#include "source/IdValue.h"

namespace dravelo::source::detail {

// What identifies one state of the file on disk.
using FileStamp = access::Database::FileStatus;

struct MeasurementIndex;

struct SourceState {
  explicit SourceState(std::string path);
  ~SourceState();

  // Opens the file (first connect). Throws SourceError with the reason.
  void connect();
  // The reader for the file as it is now: reopened, and the index dropped, when the file has
  // changed since it was opened. While held, the reader of the file that was open then, checked
  // now and then for changes of that file itself.
  const access::Database& current();

  // Holding: every query reads the open file, whatever its path names meanwhile; a change of
  // that file (size, modification time) fails the next query, or checkHeld(), with kSourceChanged.
  void hold();
  void release() { held = false; }
  void checkHeld();  // at once, not only now and then

  std::string path;
  std::unique_ptr<access::Database> db;
  FileStamp stamp;  // of the file db reads, when it was opened
  // The measurement index: built here when first asked for, or on a thread of its own from the
  // moment an export asks for its appliances (startIndex), so that the export's writing of the
  // appliances and the index's reading of Mereni go on at once.
  void startIndex();
  // Waits for the one being built, or builds it; after current().
  const MeasurementIndex& measurementIndex();
  const MeasurementIndex* builtIndex() const { return m_index.get(); }
  void dropIndex();                      // stops a build under way
  std::vector<IdValue> measurementPlan;  // see SourceDatabase::planMeasurements
  std::uint64_t measurementBatchBytes = 0;
  // The values of the last measurement result, handed back on closing: the next result is
  // written into them, its texts into their storage, rather than into new ones.
  std::vector<access::Value> spareMeasurementValues;
  void restartPlan();  // the index follows the plan from its start
  bool held = false;
  FileStamp heldStamp;
  std::chrono::steady_clock::time_point lastCheck;

 private:
  std::unique_ptr<MeasurementIndex> m_index;
  std::future<std::unique_ptr<MeasurementIndex>> m_building;
  std::shared_ptr<std::atomic<bool>> m_stopBuilding;
};

}  // namespace dravelo::source::detail

#pragma once
// Writes batches of rows into the target on a thread of its own, so that the export reads the
// next rows while the last ones are written. One batch is in hand at a time; between batches
// the writer is idle and the target is the caller's again.
#include <atomic>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sqlite/SqliteDatabase.h"

namespace dravelo::exporter {

class BackgroundWriter {
 public:
  // Without a thread to be had (or a second processor to run it), Submit writes each batch itself.
  explicit BackgroundWriter(SqliteDatabase& target);
  // Waits for the batch in hand (its failure is dropped: the caller is already on its way out).
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // The literals of a new row of the batch being filled (the strings of the row before, to be
  // written over); the row counts only once KeepRow is called. `textWithPlaceholders` must
  // outlive the batch.
  std::vector<std::string>& newRow(const std::string& textWithPlaceholders);
  void keepRow();

  // Hands the filled batch to the writer, which writes its rows in order with ExecuteLiterals
  // and stops at the first failure. The batch before must have been waited for.
  void submit();
  // Until the batch handed over is written; rethrows its failure: the rows before the failing
  // one are in the target, the ones after it are not.
  void wait();

  std::size_t fillingRows() const { return m_filling.Rows.size(); }  // kept rows of the batch being filled
  // How many rows of the last batch waited for were written: all of them, or those before the
  // failing one.
  std::size_t writtenRows() const { return m_written; }

 private:
  // A batch keeps its literals one after another in one buffer: the writer's thread reads (and
  // the reading thread then overwrites) a few lines of memory per row rather than a string
  // object per literal.
  struct BatchRow {
    const std::string* Text;
    std::size_t FirstLiteral;  // in Ends
    std::size_t Literals;
  };
  struct Batch {
    std::string Bytes;
    std::vector<std::size_t> Ends;  // where each literal ends in Bytes
    std::vector<BatchRow> Rows;
    void clear() {
      Bytes.clear();
      Ends.clear();
      Rows.clear();
    }
  };
  enum State : int { kIdle, kSubmitted, kDone, kStop };
  // Rows of one template written by one statement (see SqliteDatabase::executeLiteralRows).
  static constexpr std::size_t kRowsPerStatement = 32;

  void run();
  void write(Batch& batch) noexcept;

  SqliteDatabase& m_target;
  Batch m_filling, m_inHand;
  const std::string* m_newText = nullptr;
  std::vector<std::string> m_newRow;      // the row being read, before KeepRow
  std::vector<std::string_view> m_views;  // the writer's: one row's literals
  std::exception_ptr m_failure;           // of the batch in hand; read once the state is kDone
  std::size_t m_written = 0;              // rows of the batch in hand written; read once the state is kDone
  std::atomic<int> m_state{kIdle};
  bool m_waiting = false;  // a batch was handed over and not yet waited for
  std::thread m_thread;
};

}  // namespace dravelo::exporter

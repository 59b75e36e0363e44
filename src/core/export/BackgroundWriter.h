#pragma once
// Writes batches of rows into the target on a thread of its own, so that the export reads the
// next rows while the last ones are written. One batch is in hand at a time; between batches
// the writer is idle and the target is the caller's again.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sqlite/SqliteDatabase.h"
#include "sqlite/Statement.h"

namespace dravelo::exporter {

// A batch of rows with typed values: one tagged slot per value and one byte buffer for all of
// its texts, so that filling a batch allocates nothing once the buffers have grown.
class RowBatch {
 public:
  enum class Kind : std::uint8_t {
    Null,
    Integer,     // bound as an integer, shown bare
    Text,        // bound as text, shown quoted
    NumberText,  // a plain integer text (sqlNumber writes it bare): bound as SQLite reads it, shown bare
  };
  struct Value {
    std::uint64_t data;  // Integer: the value's bits; Text, NumberText: the offset in bytes()
    std::uint32_t length;
    Kind kind;
  };
  struct Row {
    const std::string* text;  // the statement, "?" where a value goes
    std::size_t firstValue;
    std::size_t values;
  };

  // The values of the row being filled go after the kept rows; only keepRow() makes it count.
  void beginRow(const std::string& textWithPlaceholders);
  void null() { push(Kind::Null, 0, 0); }
  void integer(std::int64_t value) { push(Kind::Integer, static_cast<std::uint64_t>(value), 0); }
  void text(std::string_view text);
  void numberText(std::string_view digits);
  // For a text built in place: the bytes appended to `bytes()` since `start` are one value.
  std::string& bytes() { return m_bytes; }
  void textFrom(std::size_t start) { pushBytes(Kind::Text, start); }
  void keepRow();

  std::size_t rows() const { return m_rows.size(); }
  const Row& row(std::size_t i) const { return m_rows[i]; }
  const Value& value(std::size_t i) const { return m_values[i]; }
  std::string_view textOf(const Value& v) const { return std::string_view(m_bytes).substr(v.data, v.length); }
  void clear();

 private:
  void push(Kind kind, std::uint64_t data, std::uint32_t length) { m_values.push_back({data, length, kind}); }
  void pushBytes(Kind kind, std::size_t start);

  std::string m_bytes;
  std::vector<Value> m_values;
  std::vector<Row> m_rows;
  const std::string* m_newText = nullptr;
  std::size_t m_newValues = 0, m_newBytes = 0;  // where the row being filled begins
};

class BackgroundWriter {
 public:
  // Without a thread to be had (or a second processor to run it), submit() writes each batch itself.
  explicit BackgroundWriter(SqliteDatabase& target);
  // Waits for the batch in hand (its failure is dropped: the caller is already on its way out).
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // A new row of the batch being filled, to receive its values in statement order; a row left
  // without keepRow() is dropped by the next newRow(). `textWithPlaceholders` must outlive the writer.
  RowBatch& newRow(const std::string& textWithPlaceholders);
  void keepRow() { m_filling.keepRow(); }

  // Hands the filled batch to the writer, which writes its rows in order through prepared
  // statements and stops at the first failure. The batch before must have been waited for.
  void submit();
  // Until the batch handed over is written; rethrows its failure: the rows before the failing
  // one are in the target, the ones after it are not.
  void wait();

  std::size_t fillingRows() const { return m_filling.rows(); }  // kept rows of the batch being filled
  // How many rows of the last batch waited for were written: all of them, or those before the
  // failing one.
  std::size_t writtenRows() const { return m_written; }

 private:
  enum class State { Idle, Submitted, Done, Stop };
  // Rows of one template written by one statement.
  static constexpr std::size_t kRowsPerStatement = 32;
  struct Prepared {
    const std::string* text;
    std::size_t rows;
    std::unique_ptr<Statement> statement;  // not valid() when the text cannot be prepared
  };

  void run();
  void write(const RowBatch& batch) noexcept;
  void writeRows(const RowBatch& batch);
  Statement& statementFor(const std::string& text, std::size_t rows);
  // Binds the values of `rows` rows from `firstRow` on; false when one cannot be bound.
  bool bind(Statement& statement, const RowBatch& batch, std::size_t firstRow, std::size_t rows);
  // The statement as the user reads it: each "?" replaced by its value's SQL literal.
  std::string shownText(const std::string& text, const RowBatch& batch, std::size_t firstRow, std::size_t rows);
  void setState(State state, std::condition_variable& wake);
  // Until `done(state)`; returns that state, the mutex held.
  template <typename Done>
  State awaitState(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Done done);

  SqliteDatabase& m_target;
  RowBatch m_filling, m_inHand;
  std::vector<Prepared> m_statements;  // the writer's
  std::exception_ptr m_failure;        // of the batch in hand; read once the state is Done
  std::size_t m_written = 0;           // rows of the batch in hand written; read once the state is Done
  std::mutex m_mutex;
  std::condition_variable m_toWriter, m_toCaller;  // the state changed for the writer, for the caller
  // Changed only under m_mutex; read without it only to spin on before sleeping.
  std::atomic<State> m_state{State::Idle};
  bool m_waiting = false;  // a batch was handed over and not yet waited for
  std::thread m_thread;
};

}  // namespace dravelo::exporter

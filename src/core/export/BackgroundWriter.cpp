#include "export/BackgroundWriter.h"

#include <chrono>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "export/ExportMessages.h"
#include "export/SqlLiterals.h"
#include "platform/Processors.h"

namespace dravelo::exporter {

namespace {

// The plain integer texts sqlNumber writes bare: SQLite reads one within the 64-bit range as an
// integer ("-0" and leading zeros included), and makes a REAL of a longer one.
bool wholeNumberOf(std::string_view digits, std::int64_t& value) {
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (digits.size() > 19) return false;
  std::uint64_t magnitude = 0;
  for (char c : digits) magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
  const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return false;
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// A hand-over of a small batch takes microseconds, less than putting a thread to sleep and waking
// it: each side first looks at the state for a moment before it sleeps.
constexpr auto kSpinFor = std::chrono::microseconds(50);

}  // namespace

void RowBatch::beginRow(const std::string& textWithPlaceholders) {
  // A row left without KeepRow is dropped here.
  m_values.resize(m_newValues);
  m_bytes.resize(m_newBytes);
  m_newText = &textWithPlaceholders;
}

void RowBatch::text(std::string_view text) {
  const std::size_t start = m_bytes.size();
  m_bytes.append(text);
  pushBytes(Kind::Text, start);
}

void RowBatch::numberText(std::string_view digits) {
  const std::size_t start = m_bytes.size();
  m_bytes.append(digits);
  pushBytes(Kind::NumberText, start);
}

void RowBatch::pushBytes(Kind kind, std::size_t start) {
  const std::size_t length = m_bytes.size() - start;
  if (length > std::numeric_limits<std::uint32_t>::max())
    throw CarryingError<std::length_error>(message(texts::kValueTooLong));
  push(kind, start, static_cast<std::uint32_t>(length));
}

void RowBatch::keepRow() {
  m_rows.push_back({m_newText, m_newValues, m_values.size() - m_newValues});
  m_newValues = m_values.size();
  m_newBytes = m_bytes.size();
}

void RowBatch::clear() {
  m_bytes.clear();
  m_values.clear();
  m_rows.clear();
  m_newValues = m_newBytes = 0;
}

BackgroundWriter::BackgroundWriter(SqliteDatabase& target) : m_target(target) {
  // With one processor the two sides would only take turns.
  if (usableProcessors() < 2) return;
  try {
    m_thread = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread: Submit writes each batch itself.
  }
}

BackgroundWriter::~BackgroundWriter() {
  if (!m_thread.joinable()) return;
  {
    std::unique_lock lock(m_mutex, std::defer_lock);
    if (m_waiting) {
      awaitState(lock, m_toCaller, [](State s) { return s == State::Done; });
    } else {
      lock.lock();
    }
    m_state = State::Stop;
  }
  m_toWriter.notify_one();
  m_thread.join();
}

RowBatch& BackgroundWriter::newRow(const std::string& textWithPlaceholders) {
  m_filling.beginRow(textWithPlaceholders);
  return m_filling;
}

template <typename Done>
BackgroundWriter::State BackgroundWriter::awaitState(std::unique_lock<std::mutex>& lock,
                                                     std::condition_variable& changed, Done done) {
  if (!done(m_state.load(std::memory_order_relaxed))) {
    const auto until = std::chrono::steady_clock::now() + kSpinFor;
    for (unsigned i = 1; !done(m_state.load(std::memory_order_relaxed)); ++i) {
      if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }
  // Whatever the spinning saw, the state is read again under the mutex: a change and its wake-up
  // happen under it too, so none falls between this look and the sleep.
  lock.lock();
  changed.wait(lock, [&] { return done(m_state.load(std::memory_order_relaxed)); });
  return m_state.load(std::memory_order_relaxed);
}

void BackgroundWriter::setState(State state, std::condition_variable& wake) {
  {
    // The state changes under the mutex, so the other side either sees it before it sleeps or
    // is asleep already and is woken: no wake-up falls between its check and its sleep.
    const std::lock_guard lock(m_mutex);
    m_state = state;
  }
  wake.notify_one();
}

void BackgroundWriter::submit() {
  std::swap(m_filling, m_inHand);
  m_filling.clear();
  m_failure = nullptr;
  m_waiting = true;
  if (!m_thread.joinable()) {
    write(m_inHand);
    return;
  }
  setState(State::Submitted, m_toWriter);
}

void BackgroundWriter::wait() {
  if (!m_waiting) return;
  if (m_thread.joinable()) {
    std::unique_lock lock(m_mutex, std::defer_lock);
    awaitState(lock, m_toCaller, [](State s) { return s == State::Done; });
    m_state = State::Idle;
  }
  m_waiting = false;
  if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void BackgroundWriter::run() {
  for (;;) {
    {
      std::unique_lock lock(m_mutex, std::defer_lock);
      if (awaitState(lock, m_toWriter, [](State s) { return s == State::Submitted || s == State::Stop; }) ==
          State::Stop)
        return;
    }
    write(m_inHand);
    setState(State::Done, m_toCaller);
  }
}

Statement& BackgroundWriter::statementFor(const std::string& text, std::size_t rows) {
  for (Prepared& p : m_statements)
    if (p.text == &text && p.rows == rows) return *p.statement;
  const std::string sql = rows == 1 ? text : repeatedRows(text, rows);
  return *m_statements.emplace_back(Prepared{&text, rows, std::make_unique<Statement>(m_target, sql)}).statement;
}

bool BackgroundWriter::bind(Statement& statement, const RowBatch& batch, std::size_t firstRow, std::size_t rows) {
  const RowBatch::Row& first = batch.row(firstRow);
  const RowBatch::Row& last = batch.row(firstRow + rows - 1);
  const std::size_t end = last.firstValue + last.values;
  if (!statement.valid() || statement.parameterCount() != static_cast<int>(end - first.firstValue)) return false;
  int index = 1;
  for (std::size_t i = first.firstValue; i < end; ++i, ++index) {
    const RowBatch::Value& v = batch.value(i);
    bool bound = false;
    switch (v.kind) {
      case RowBatch::Kind::Null:
        bound = statement.bindNull(index);
        break;
      case RowBatch::Kind::Integer:
        bound = statement.bindInteger(index, static_cast<std::int64_t>(v.data));
        break;
      case RowBatch::Kind::Text:
        bound = statement.bindText(index, batch.textOf(v));
        break;
      case RowBatch::Kind::NumberText: {
        std::int64_t whole = 0;
        // Beyond the 64-bit range (rare: twenty digits and more) SQLite's own conversion.
        bound = wholeNumberOf(batch.textOf(v), whole) ? statement.bindInteger(index, whole)
                                                      : statement.bindDouble(index, m_target.realOf(batch.textOf(v)));
        break;
      }
    }
    if (!bound) {
      statement.clearBindings();
      return false;
    }
  }
  return true;
}

std::string BackgroundWriter::shownText(const std::string& text, const RowBatch& batch, std::size_t firstRow,
                                        std::size_t rows) {
  const std::string sql = rows == 1 ? text : repeatedRows(text, rows);
  std::string out;
  std::size_t next = batch.row(firstRow).firstValue;
  for (char c : sql) {
    if (c != '?') {
      out += c;
      continue;
    }
    const RowBatch::Value& v = batch.value(next++);
    switch (v.kind) {
      case RowBatch::Kind::Null:
        out += "NULL";
        break;
      case RowBatch::Kind::Integer:
        out += std::to_string(static_cast<std::int64_t>(v.data));
        break;
      case RowBatch::Kind::Text:
        appendQuotedText(out, batch.textOf(v));
        break;
      case RowBatch::Kind::NumberText:
        out += batch.textOf(v);
        break;
    }
  }
  return out;
}

void BackgroundWriter::writeRows(const RowBatch& batch) {
  while (m_written < batch.rows()) {
    // Rows of one template go kRowsPerStatement at a time where they can; the rest, and a group
    // SQLite refused, one by one, so that a failing row gives its own message.
    const std::string* text = batch.row(m_written).text;
    std::size_t group = 1;
    while (group < kRowsPerStatement && m_written + group < batch.rows() && batch.row(m_written + group).text == text)
      ++group;
    if (group == kRowsPerStatement) {
      Statement& statement = statementFor(*text, group);
      if (bind(statement, batch, m_written, group)) {
        const bool inTransaction = m_target.inTransaction();
        if (statement.step()) {
          m_written += group;
          continue;
        }
        // SQLite gave up the whole transaction (a full disk, an I/O error): one by one would only
        // write outside it. Otherwise the statement changed nothing.
        if (inTransaction && !m_target.inTransaction())
          throw m_target.stepFailure(shownText(*text, batch, m_written, group));
        statement.clearBindings();
      }
    }
    for (const std::size_t end = m_written + group; m_written < end; ++m_written) {
      Statement& statement = statementFor(*text, 1);
      // A statement that cannot be prepared or bound goes the plain way, which gives SQLite's
      // own outcome for it.
      if (!bind(statement, batch, m_written, 1)) {
        m_target.execute(shownText(*text, batch, m_written, 1));
        continue;
      }
      if (!statement.step()) {
        SqliteError failure = m_target.stepFailure(shownText(*text, batch, m_written, 1));
        statement.clearBindings();
        throw failure;
      }
    }
  }
}

void BackgroundWriter::write(const RowBatch& batch) noexcept {
  m_written = 0;
  try {
    writeRows(batch);
  } catch (...) {
    m_failure = std::current_exception();
  }
}

}  // namespace dravelo::exporter

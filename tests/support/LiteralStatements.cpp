/*
 * Runs a statement by binding its literals as typed values where possible, and otherwise by
 * splicing them into the text. Each literal is first parsed into a value; a single one that does
 * not parse, or a failed preparation or binding, sends the whole statement down the text route.
 */
#include "LiteralStatements.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <variant>

#include "sqlite/Statement.h"

namespace dravelo::testsupport {
namespace {

// SQL NULL as a value of its own, distinct from the nullopt that boundValue returns for a literal
// it cannot bind.
struct Null {};
using Bound = std::variant<Null, std::string, std::int64_t>;

// The value SQLite reads from `literal`, when it is one that binds.
std::optional<Bound> boundValue(std::string_view literal) {
  if (literal == "NULL") return Bound(Null{});
  const std::size_t n = literal.size();
  if (n >= 2 && literal[0] == '\'' && literal[n - 1] == '\'') {
    std::string text;
    for (std::size_t i = 1; i + 1 < n; ++i) {
      // Inside, a quote only stands doubled; a single one would end the literal early.
      if (literal[i] == '\'' && (i + 2 >= n || literal[++i] != '\'')) return std::nullopt;
      // After a doubled quote, i stands on the second one, so 'O''Neil' gives O'Neil; '' skips the
      // loop and gives an empty text.
      text += literal[i];
    }
    return Bound(std::move(text));
  }
  const std::size_t digits = (n > 0 && literal[0] == '-') ? 1 : 0;
  // An empty literal or a lone minus sign has no digits.
  if (n == digits) return std::nullopt;
  for (std::size_t i = digits; i < n; ++i)
    if (literal[i] < '0' || literal[i] > '9') return std::nullopt;
  // Beyond the 64-bit range SQLite makes a REAL by its own conversion: the text route gives it.
  std::int64_t value = 0;
  const auto result = std::from_chars(literal.data(), literal.data() + n, value);
  if (result.ec != std::errc() || result.ptr != literal.data() + n) return std::nullopt;
  return Bound(value);
}

std::string spliced(const std::string& textWithPlaceholders, const std::vector<std::string>& literals) {
  std::string out;
  std::size_t next = 0;
  for (char c : textWithPlaceholders) {
    // Inserted literals are not scanned again, so a "?" inside one stays as it is.
    if (c == '?' && next < literals.size()) {
      out += literals[next++];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

void executeLiterals(SqliteDatabase& db, const std::string& textWithPlaceholders,
                     const std::vector<std::string>& literals) {
  std::vector<Bound> values;
  for (const std::string& literal : literals) {
    std::optional<Bound> value = boundValue(literal);
    if (!value) return db.execute(spliced(textWithPlaceholders, literals));
    values.push_back(std::move(*value));
  }
  Statement statement(db, textWithPlaceholders);
  // A count mismatch must not reach the step, because SQLite reads an unbound parameter as NULL.
  if (!statement.valid() || statement.parameterCount() != static_cast<int>(values.size()))
    return db.execute(spliced(textWithPlaceholders, literals));
  for (std::size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers parameters from 1.
    const int index = static_cast<int>(i) + 1;
    bool bound = false;
    if (std::holds_alternative<Null>(values[i])) bound = statement.bindNull(index);
    if (const auto* text = std::get_if<std::string>(&values[i])) bound = statement.bindText(index, *text);
    if (const auto* integer = std::get_if<std::int64_t>(&values[i])) bound = statement.bindInteger(index, *integer);
    // Nothing has been stepped yet, so the text route still executes the statement only once.
    if (!bound) return db.execute(spliced(textWithPlaceholders, literals));
  }
  if (!statement.step()) throw db.stepFailure(spliced(textWithPlaceholders, literals));
}

}  // namespace dravelo::testsupport

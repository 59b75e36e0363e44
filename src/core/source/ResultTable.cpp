/*
 * Finds result columns by name with letter case ignored, and reads rows back from packed memory or
 * from the file. The hash and the equality serve one name map, so both must fold letters alike. A
 * packed row is decoded from memory and its long values come through LongValues; a streamed row
 * comes through Streamed::read, which remembers one decoded row and the bytes of one run of
 * neighbouring rows. Both readers change that remembered state even when reached from const
 * methods.
 */
#include "source/ResultTable.h"

#include <cstdint>
#include <utility>

#include "common/Utf8.h"

namespace dravelo::source::detail {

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
      c = utf8::foldCase(utf8::decodeNext(s, i));
    }
    h = (h ^ c) * 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

bool FoldedEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  // Different lengths prove nothing here, because a letter's two cases may take different numbers
  // of bytes in UTF-8; such pairs go to the full comparison below.
  if (a.size() == b.size()) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
      const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
      if (x >= 0x80 || y >= 0x80) break;
      // Setting bit 0x20 joins the two cases of a letter, but also '@' (0x40) with '`' (0x60); the
      // range test keeps such pairs apart.
      if (x != y && ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
    }
    if (i == a.size()) return true;
  }
  return utf8::equalsIgnoreCase(a, b);
}

ResultColumns::ResultColumns(std::vector<std::string> columnNames, std::vector<FieldType> columnTypes)
    : names(std::move(columnNames)), types(std::move(columnTypes)) {
  m_byName.reserve(names.size());
  // emplace leaves an existing key alone, so of equal names the first column wins. The keys are
  // views, valid because `names` is const and the object cannot be copied.
  for (std::size_t i = 0; i < names.size(); ++i) m_byName.emplace(names[i], static_cast<int>(i));
}

int ResultColumns::find(std::string_view name) const {
  const auto found = m_byName.find(name);
  return found == m_byName.end() ? -1 : found->second;
}

const access::Value& ResultTable::LongValues::read(access::RowPlace place, std::size_t column) {
  if (!valid || at.page != place.page || at.slot != place.slot) {
    // Cleared before the read, so that a throw cannot leave a half-decoded row passing for the one
    // at `at`.
    valid = false;
    std::uint32_t page = 0;
    const std::string_view stored = decoder.storedRowAt(place, page);
    decoder.decode(stored, page, false);
    at = place;
    valid = true;
  }
  return decoder.get(column);
}

access::RowDecoder& ResultTable::Streamed::read(std::size_t row) {
  if (at != row) {
    at = static_cast<std::size_t>(-1);
    std::uint32_t page = 0;
    std::string_view stored;
    const StoredPlace where = places[row];
    if (where.elsewhere()) {
      stored = where.read(decoder, buffer, page);
    } else {
      if (row < runFirst || row >= runEnd) {
        // From this row on, while the next one ends where this one starts, or close to it.
        constexpr std::uint32_t kReadAcross = 64;
        const access::RowExtent head = where.extent();
        std::uint32_t low = head.offset;
        std::size_t end = row + 1;
        while (end < places.size() && !places[end].elsewhere()) {
          const access::RowExtent e = places[end].extent();
          // The overlap test comes first because the subtraction is unsigned. With the head at
          // offset 3900, length 100, a next row at 3800, length 90, ends at 3890: the gap of 10 is
          // accepted and the run becomes 200 bytes.
          if (e.page != head.page || e.offset + e.length > low || low - (e.offset + e.length) > kReadAcross) break;
          low = e.offset;
          ++end;
        }
        runFirst = runEnd = 0;  // a failed read leaves no run behind
        run.resize(head.offset + head.length - low);
        decoder.readStored(
            access::RowExtent{head.page, static_cast<std::uint16_t>(low), static_cast<std::uint16_t>(run.size())},
            run.data());
        runFirst = row;
        runEnd = end;
        runLow = low;
      }
      const access::RowExtent e = where.extent();
      // Later rows of a run lie lower in the page: in a run from 3800, the row at 3900 starts at
      // byte 100 of `run`.
      stored = std::string_view(run).substr(e.offset - runLow, e.length);
      page = e.page;
    }
    decoder.decode(stored, page, !decodedBefore[row]);
    decodedBefore[row] = true;
    at = row;
  }
  return decoder;
}

void ResultTable::readRow(std::size_t row, std::vector<access::Value>& out) const {
  if (streamed) {
    access::RowDecoder& decoder = streamed->read(row);
    out.resize(width());
    for (std::size_t c = 0; c < out.size(); ++c) out[c] = decoder.take(c);
    streamed->at = static_cast<std::size_t>(-1);  // its values are taken
    return;
  }
  rows.readRow(row, width(), out);
  if (!longValues) return;
  // Unsupported marks both deferred values and values that really are unsupported; the latter have
  // no place and stay as they are.
  for (std::size_t c = 0; c < out.size(); ++c)
    if (out[c].kind == access::Value::Kind::Unsupported)
      if (const auto place = rows.deferred(row, c)) out[c] = longValues->read(*place, c);
}

}  // namespace dravelo::source::detail

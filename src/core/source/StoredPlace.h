#pragma once
// Internal: a row's place and where its stored bytes lie, in one word: all that reading the row
// again needs, and no more than a few bytes per row of an index.
#include <cstdint>
#include <string>
#include <string_view>

#include "access/AccessFile.h"

namespace dravelo::source::detail {

// Bits from the top: the place's page (24) and slot (12), then the bytes' offset (13) and length
// (13) on that same page, and whether the row lies elsewhere (a moved row: read through its slot).
// Ordered as the rows are stored.
struct StoredPlace {
  std::uint64_t bits = 0;

  static StoredPlace of(const access::RowCursor& cursor) {
    const access::RowPlace place = cursor.place();
    const access::RowExtent extent = cursor.extent();
    const bool elsewhere = extent.page != place.page || extent.offset >= (1u << 13) || extent.length >= (1u << 13);
    StoredPlace stored;
    stored.bits = std::uint64_t{place.page & 0xFFFFFFu} << 40 | std::uint64_t{place.slot & 0xFFFu} << 28;
    if (elsewhere)
      stored.bits |= 2;
    else
      stored.bits |= std::uint64_t{extent.offset} << 15 | std::uint64_t{extent.length} << 2;
    return stored;
  }
  access::RowPlace place() const {
    return {static_cast<std::uint32_t>(bits >> 40), static_cast<std::uint16_t>((bits >> 28) & 0xFFF)};
  }
  bool elsewhere() const { return (bits & 2) != 0; }
  access::RowExtent extent() const {
    return {static_cast<std::uint32_t>(bits >> 40), static_cast<std::uint16_t>((bits >> 15) & 0x1FFF),
            static_cast<std::uint16_t>((bits >> 2) & 0x1FFF)};
  }

  // The row's stored bytes, read alone (a moved row with its page), and the page they are on.
  // Valid until the next read with `decoder` or `buffer`.
  std::string_view read(access::RowDecoder& decoder, std::string& buffer, std::uint32_t& page) const {
    if (elsewhere()) return decoder.storedRowAt(place(), page);
    const access::RowExtent at = extent();
    buffer.resize(at.length);
    decoder.readStored(at, buffer.data());
    page = at.page;
    return buffer;
  }
};

}  // namespace dravelo::source::detail

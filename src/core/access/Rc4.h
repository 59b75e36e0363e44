#pragma once
// Internal: the RC4 masks of a file: the header of page 0, masked with a fixed key, and the pages
// of a file with a database key, each encoded with a key of its own.
#include <cstddef>
#include <cstdint>

namespace dravelo::access::detail {

// Unmasks `length` bytes of the header of page 0 (`header` is the page's start).
void unmaskHeader(std::uint8_t* header, std::uint32_t length);

// Decodes page `page` (`size` bytes in `buffer`) of a file whose database key is `dbKey`.
void decodePage(std::uint32_t dbKey, std::uint32_t page, std::uint8_t* buffer, std::size_t size);

}  // namespace dravelo::access::detail

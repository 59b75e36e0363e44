#pragma once
// Internal: text that is not a stored value (FileState::decodeText is for those).
#include <cstdint>
#include <string>

namespace dravelo::access::detail {

// Plain UTF-16LE (never the compressed form) to UTF-8: Jet 4 column names.
void decodeUtf16(const std::uint8_t* data, std::uint32_t length, std::string& out);

}  // namespace dravelo::access::detail

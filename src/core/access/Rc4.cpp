// RC4 and the masks of a file laid with it. rc4 stays local here, where the compiler inlines it.
#include "access/Rc4.h"

#include <utility>

namespace dravelo::access::detail {

namespace {

// The header of page 0 is masked with an RC4 keystream from this fixed key.
constexpr std::uint8_t kHeaderMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
constexpr std::uint32_t kHeaderMaskStart = 0x18;

void rc4(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t size) {
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + s[i] + key[i % keyLength]);
    std::swap(s[i], s[j]);
  }
  std::uint8_t a = 0, b = 0;
  for (std::size_t k = 0; k < size; ++k) {
    a = static_cast<std::uint8_t>(a + 1);
    b = static_cast<std::uint8_t>(b + s[a]);
    std::swap(s[a], s[b]);
    data[k] ^= s[static_cast<std::uint8_t>(s[a] + s[b])];
  }
}

}  // namespace

void unmaskHeader(std::uint8_t* header, std::uint32_t length) {
  rc4(kHeaderMaskKey, 4, header + kHeaderMaskStart, length);
}

void decodePage(std::uint32_t dbKey, std::uint32_t page, std::uint8_t* buffer, std::size_t size) {
  const std::uint32_t k = dbKey ^ page;
  const std::uint8_t key[4] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                               static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 24)};
  rc4(key, 4, buffer, size);
}

}  // namespace dravelo::access::detail

// The allocator of the large index arrays: blocks of every size around the huge-page boundary
// are fully writable, large ones start on a huge-page boundary, and all are given back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/LargeAllocator.h"

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

TEST(LargeAllocatorTest, BlocksAroundTheHugePageSizeAreWholeAndAligned) {
  const std::size_t sizes[] = {1, 4096, kHugePage - 1, kHugePage, kHugePage + 1, 3 * kHugePage + 12345};
  dravelo::LargeAllocator<char> allocator;
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    char* block = allocator.allocate(size);
    ASSERT_NE(block, nullptr);
    if (size >= kHugePage) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u);
    }
    std::memset(block, 0x5a, size);
    EXPECT_EQ(block[0], 0x5a);
    EXPECT_EQ(block[size - 1], 0x5a);
    allocator.deallocate(block, size);
  }
}

TEST(LargeAllocatorTest, ContainersGrowAcrossTheBoundaryKeepingTheirContents) {
  std::basic_string<char, std::char_traits<char>, dravelo::LargeAllocator<char>> text;
  std::vector<std::uint64_t, dravelo::LargeAllocator<std::uint64_t>> numbers;
  for (std::uint64_t i = 0; i < 3 * kHugePage / sizeof(std::uint64_t); ++i) {
    numbers.push_back(i * 7);
    if (i % 4 == 0) text += static_cast<char>('a' + i % 26);
  }
  for (std::uint64_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], i * 7) << i;
  for (std::size_t i = 0; i < text.size(); ++i) ASSERT_EQ(text[i], static_cast<char>('a' + (i * 4) % 26)) << i;
  numbers.shrink_to_fit();
  EXPECT_EQ(numbers.back(), (numbers.size() - 1) * 7);
}

}  // namespace

// Text forms of numbers: 15 digits for Double, shortest round trip for Single, exact Currency
// and Decimal; the process-wide separator, no grouping.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "common/NumberFormat.h"
#include "source/NumberText.h"

namespace dravelo::source {
namespace {

struct DoubleCase {
  double value;
  const char* text;
};

TEST(NumberText, DoubleHasAtMostFifteenSignificantDigits) {
  const DoubleCase cases[] = {
      {0.1 + 0.2, "0,3"},
      {1.0 / 3, "0,333333333333333"},
      {2.0 / 3, "0,666666666666667"},
      {100, "100"},
      {-2.5, "-2,5"},
      {0, "0"},
      {-0.0, "0"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},
      {999999999999999.9, "1E15"},
      {123456789012345678.0, "1,23456789012346E17"},
      {0.0001, "0,0001"},
      {0.00001, "1E-5"},
      {-1.5e-7, "-1,5E-7"},
      {45000.5, "45000,5"},
      {std::numeric_limits<double>::infinity(), "INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDouble(c.value), c.text) << c.text;
}

struct SingleCase {
  float value;
  const char* text;
};

TEST(NumberText, SingleIsTheShortestTextThatReadsBack) {
  const SingleCase cases[] = {
      {0.1f, "0,1"},
      {0.3f, "0,3"},
      {1.1f, "1,1"},
      {-0.5f, "-0,5"},
      {123456.7f, "123456,7"},
      {16777216.0f, "16777216"},
      {1e10f, "10000000000"},
      {1e-7f, "1E-7"},
      {3.4028235e38f, "3,4028235E38"},
      {0.1f + 0.2f, "0,3"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSingle(c.value), c.text) << c.text;
}

TEST(NumberText, CurrencyIsExactWithoutTrailingZeros) {
  const struct {
    std::int64_t scaled;
    const char* text;
  } cases[] = {
      {125000, "12,5"},
      {30000, "3"},
      {-1, "-0,0001"},
      {0, "0"},
      {12345678, "1234,5678"},
      {std::numeric_limits<std::int64_t>::min(), "-922337203685477,5808"},
      {std::numeric_limits<std::int64_t>::max(), "922337203685477,5807"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCurrency(c.scaled), c.text) << c.text;
}

TEST(NumberText, DecimalIsExactWithoutTrailingZeros) {
  unsigned __int128 nines = 0;
  for (int i = 0; i < 28; ++i) nines = nines * 10 + 9;
  const struct {
    bool negative;
    unsigned __int128 mantissa;
    int scale;
    const char* text;
  } cases[] = {
      {false, 12345, 2, "123,45"},
      {true, 100, 2, "-1"},
      {false, 5, 3, "0,005"},
      {true, 0, 2, "0"},
      {false, 1200, 0, "1200"},
      {false, 1, 28, "0,0000000000000000000000000001"},
      {false, nines, 0, "9999999999999999999999999999"},
      {true, nines, 28, "-0,9999999999999999999999999999"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDecimal(c.negative, c.mantissa, c.scale), c.text) << c.text;
}

TEST(NumberText, FollowsTheProcessSeparator) {
  SetDecimalSeparator(".");
  EXPECT_EQ(FormatDouble(0.1 + 0.2), "0.3");
  EXPECT_EQ(FormatSingle(1.5f), "1.5");
  EXPECT_EQ(FormatCurrency(-125000), "-12.5");
  EXPECT_EQ(FormatDouble(1234567.25), "1234567.25");  // never grouped
  SetDecimalSeparator(",");
  EXPECT_EQ(FormatDouble(1234567.25), "1234567,25");
}

}  // namespace
}  // namespace dravelo::source

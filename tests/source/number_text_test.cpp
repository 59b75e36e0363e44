// Text forms of numbers: 15 digits for Double, shortest round trip for Single, exact Currency
// and Decimal; the process-wide separator, no grouping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/NumberFormat.h"
#include "source/NumberText.h"

namespace dravelo::source {
namespace {

// Checks the formatters' output character by character. Fixed tables pin the chosen cases, and
// formatDouble is also compared with printf over seeded random values, with ViaPrintf translating
// printf's notation first. The tables expect a comma without setting it, so they depend on the
// process-wide separator being "," when they run. The last test changes that separator and has to
// put it back.
struct DoubleCase {
  double value;
  const char* text;
};

TEST(NumberText, DoubleHasAtMostFifteenSignificantDigits) {
  // The limits of plain notation are covered from both sides: 1e14 fills 15 digits and stays
  // plain, 1e15 would need 16 and gets an exponent. 999999999999999.9 rounds up to 1E15, so the
  // notation has to be chosen after rounding, not before. Negative zero loses its sign.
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
  for (const auto& c : cases) EXPECT_EQ(formatDouble(c.value), c.text) << c.text;
}

// printf's %.15g, the same notation written the tool's way: separator "," and "E-5" for "e-05".
std::string ViaPrintf(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  std::string text;
  for (const char* p = buffer; *p; ++p) {
    if (*p == '.') {
      text += ',';
    } else if (*p == 'e') {
      text += 'E';
      // printf writes an exponent sign and at least two digits. A plus is dropped, a minus kept,
      // then leading zeros are skipped while another digit follows: "e-05" becomes "E-5" and
      // "e+15" becomes "E15".
      ++p;
      if (*p == '-') text += '-';
      ++p;
      while (*p == '0' && p[1]) ++p;
      text += p;
      break;
    } else {
      text += *p;
    }
  }
  return text;
}

TEST(NumberText, DoubleAgreesWithPrintfOverTheWholeRange) {
  // Random bit patterns reach every exponent and every rounding case of the 15th digit.
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value) || value == 0) continue;
    ASSERT_EQ(formatDouble(value), ViaPrintf(value)) << bits;
  }
  // Values with few digits, as measurements have them, in every magnitude.
  for (int i = 0; i < 200000; ++i) {
    const double value = static_cast<double>(random() % 1000000000000000ull) / std::pow(10.0, random() % 40) *
                         std::pow(10.0, static_cast<double>(random() % 30) - 10);
    if (value == 0) continue;
    ASSERT_EQ(formatDouble(value), ViaPrintf(value)) << value;
  }
  // Sums of such values, whose shortest text often has 16 or 17 digits.
  for (int i = 0; i < 200000; ++i) {
    const double scale = std::pow(10.0, static_cast<double>(random() % 12) - 6);
    const double value =
        static_cast<double>(random() % 100000) * scale + static_cast<double>(random() % 100000) * scale;
    if (value == 0) continue;
    ASSERT_EQ(formatDouble(value), ViaPrintf(value)) << value;
  }
  // The same values again and again in random order, more of them than are kept at once, so
  // that kept texts are found and replaced.
  std::vector<double> pool;
  for (int i = 0; i < 3000; ++i) pool.push_back(static_cast<double>(random() % 100000) / 1000.0 + 0.001);
  for (int i = 0; i < 100000; ++i) {
    const double value = pool[random() % pool.size()];
    ASSERT_EQ(formatDouble(value), ViaPrintf(value)) << value;
  }
  // Exactly halfway at the 15th digit (ties to even), just beside it, and carries through nines.
  for (double value :
       {0.5, 1.25, 2.675, 1e-5, 9.9999999999999995e14, 123456.789, 0.1 + 0.2, 1e15, 1e-4, 100000000000000.5,
        100000000000001.5, 999999999999999.5, 99999999999999.95, std::nextafter(100000000000000.5, 0.0),
        std::nextafter(100000000000000.5, 1e300), 0.99999999999999989, 9.9999999999999999e22}) {
    EXPECT_EQ(formatDouble(value), ViaPrintf(value)) << value;
    EXPECT_EQ(formatDouble(-value), ViaPrintf(-value)) << value;
  }
}

struct SingleCase {
  float value;
  const char* text;
};

TEST(NumberText, SingleIsTheShortestTextThatReadsBack) {
  // Widened to double and cut at 15 digits, 0.1f would read 0,100000001490116, so these cases fail
  // if a Single takes the Double path.
  const SingleCase cases[] = {
      {0.1f, "0,1"},          {0.3f, "0,3"},           {1.1f, "1,1"},
      {-0.5f, "-0,5"},        {123456.7f, "123456,7"}, {16777216.0f, "16777216"},
      {1e10f, "10000000000"}, {1e-7f, "1E-7"},         {3.4028235e38f, "3,4028235E38"},
      {0.1f + 0.2f, "0,3"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatSingle(c.value), c.text) << c.text;
}

TEST(NumberText, CurrencyIsExactWithoutTrailingZeros) {
  const struct {
    // Counts ten-thousandths: 125000 is 12,5. The smallest int64 is among the cases because its
    // magnitude does not fit in an int64.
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
  for (const auto& c : cases) EXPECT_EQ(formatCurrency(c.scaled), c.text) << c.text;
}

TEST(NumberText, DecimalIsExactWithoutTrailingZeros) {
  // Built digit by digit, as C++ has no integer literal this wide.
  unsigned __int128 nines = 0;
  for (int i = 0; i < 28; ++i) nines = nines * 10 + 9;
  const struct {
    bool negative;
    // The value is mantissa / 10^scale with the sign held apart, so 100 at scale 2 is 1, and a
    // negative zero must print without its minus.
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
  for (const auto& c : cases) EXPECT_EQ(formatDecimal(c.negative, c.mantissa, c.scale), c.text) << c.text;
}

TEST(NumberText, FollowsTheProcessSeparator) {
  // The checks up to the reset are EXPECT, not ASSERT: a failing ASSERT would leave the test early
  // and keep "." set for later tests.
  setDecimalSeparator(".");
  EXPECT_EQ(formatDouble(0.1 + 0.2), "0.3");
  EXPECT_EQ(formatSingle(1.5f), "1.5");
  EXPECT_EQ(formatCurrency(-125000), "-12.5");
  EXPECT_EQ(formatDouble(1234567.25), "1234567.25");  // never grouped
  setDecimalSeparator(",");
  EXPECT_EQ(formatDouble(1234567.25), "1234567,25");
}

}  // namespace
}  // namespace dravelo::source

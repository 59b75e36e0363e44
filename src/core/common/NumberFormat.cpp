#include "common/NumberFormat.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <optional>

#include "common/Utf8.h"
#include "platform/DecimalSeparator.h"

namespace dravelo {

namespace {

std::mutex gMutex;
std::optional<std::string> gSeparator;
// Bumped on every change; each thread keeps its own copy, so that the numbers formatted row
// after row neither lock nor copy.
std::atomic<unsigned> gGeneration{1};

// The user's decimal separator; "." when the system gives none or one that is not valid UTF-8
// (a legacy locale codeset), which is of no use to us.
std::string localeSeparator() {
  std::string text = systemDecimalSeparator();
  if (text.empty() || utf8::encode(utf8::decode(text)) != text) return ".";
  return text;
}

}  // namespace

const std::string& decimalSeparator() {
  thread_local unsigned seen = 0;
  thread_local std::string copy;
  if (seen != gGeneration.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gSeparator) gSeparator = localeSeparator();
    copy = *gSeparator;
    seen = gGeneration.load(std::memory_order_relaxed);
  }
  return copy;
}

void setDecimalSeparator(std::string separator) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (separator.empty())
    gSeparator.reset();
  else
    gSeparator = std::move(separator);
  gGeneration.fetch_add(1, std::memory_order_release);
}

bool isPlainInteger(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<std::int64_t> plainInteger(std::string_view text) {
  if (!isPlainInteger(text)) return std::nullopt;
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

}  // namespace dravelo

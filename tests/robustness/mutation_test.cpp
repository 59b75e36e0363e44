// Damaged copies of the real Access files: byte and bit changes, truncation,
// zeroed, swapped and copied pages, at pseudo-random places from a fixed seed.
// Every copy must read cleanly or end in an AccessError, within a time limit;
// any other exception, a malformed value, a crash or a hang is a reader fault.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "MemoryFile.h"
#include "ReadingChecks.h"
#include "RealAccessFiles.h"

#if defined(__SANITIZE_ADDRESS__)
#define DRAVELO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAVELO_ASAN 1
#endif
#endif
#ifdef DRAVELO_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace fs = std::filesystem;
using dravelo::access::AccessError;
using dravelo::robustness::MemoryFile;
using dravelo::testsupport::readEverything;

namespace {

const fs::path kRealFiles = DRAVELO_REAL_ACCESS_DIR;
const fs::path kRegressions = DRAVELO_FUZZ_REGRESSIONS_DIR;

// Copies of each file; the mutations are a function of the file name, its
// number and this seed only, so a failure names a reproducible copy.
// DRAVELO_MUTATIONS=n in the environment reads n copies instead (deeper runs).
constexpr int kMutationsPerFile = 250;
constexpr std::uint64_t kSeed = 0x6D75746174696F6Eull;
// A reading slower than this fails the test; one that never ends is stopped
// after kHangLimit with the copy named on stderr.
constexpr auto kSlowLimit = std::chrono::seconds(5);
constexpr auto kHangLimit = std::chrono::seconds(60);

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> files(const fs::path& dir, const std::string& extension) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension)) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What is being read, for the message when the reader crashes or hangs.
char currentReading[512] = "";

void sayCurrent() {
  const char prefix[] = "\n*** reader failed while reading: ";
  [[maybe_unused]] ssize_t n = ::write(2, prefix, sizeof prefix - 1);
  n = ::write(2, currentReading, std::strlen(currentReading));
  n = ::write(2, "\n", 1);
}

#ifndef DRAVELO_ASAN
void onFatalSignal(int sig) {
  sayCurrent();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
#endif

void installCrashReport() {
  static std::once_flag once;
  std::call_once(once, [] {
#ifdef DRAVELO_ASAN
    __sanitizer_set_death_callback(sayCurrent);
#else
#ifdef _WIN32
    // Windows has no SIGBUS; its C library reports an access violation as SIGSEGV.
    for (int sig : {SIGSEGV, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, onFatalSignal);
#else
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, onFatalSignal);
#endif
#endif
  });
}

// Stops the process, naming the input, when one reading runs past the hang limit.
class Watchdog {
 public:
  Watchdog() : m_thread([this] { run(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  void arm(const std::string& what) {
    std::lock_guard lock(m_mutex);
    std::snprintf(currentReading, sizeof currentReading, "%s", what.c_str());
    m_deadline = std::chrono::steady_clock::now() + kHangLimit;
    m_armed = true;
    m_wake.notify_all();
  }
  void disarm() {
    std::lock_guard lock(m_mutex);
    m_armed = false;
  }

 private:
  void run() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
      if (!m_armed) {
        m_wake.wait(lock);
      } else if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed &&
                 std::chrono::steady_clock::now() >= m_deadline) {
        std::fprintf(stderr, "\n*** the reader hangs (over %lld s) reading: %s\n",
                     static_cast<long long>(kHangLimit.count()), currentReading);
        std::_Exit(1);
      }
    }
  }
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::chrono::steady_clock::time_point m_deadline;
  bool m_armed = false, m_stop = false;
  std::thread m_thread;
};

struct Outcomes {
  int clean = 0, errors = 0;
  std::size_t rows = 0;
};

// DRAVELO_FAILED_COPIES=folder in the environment keeps each failing copy there.
void keepFailedCopy(const std::string& bytes, const std::string& what) {
  const char* dir = std::getenv("DRAVELO_FAILED_COPIES");
  if (dir == nullptr) return;
  std::string name;
  for (char c : what.substr(0, what.find(':'))) {
    name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
  }
  std::ofstream(fs::path(dir) / (name + ".mdb"), std::ios::binary) << bytes;
}

// One reading: a clean one or an AccessError pass, anything else fails the test.
void expectCleanOrAccessError(MemoryFile& file, Watchdog& watchdog, const std::string& bytes, const std::string& what,
                              Outcomes& outcomes) {
  const auto* result = testing::UnitTest::GetInstance()->current_test_info()->result();
  const int failures = result->total_part_count();
  const std::string& path = file.store(bytes.data(), bytes.size());
  watchdog.arm(what);
  const auto start = std::chrono::steady_clock::now();
  try {
    outcomes.rows += readEverything(path).rows;
    ++outcomes.clean;
  } catch (const AccessError& e) {
    ++outcomes.errors;
    // The reader names the file by its name, without its folders.
    const std::string name = " " + fs::path(path).filename().string() + " ";
    if (std::strstr(e.what(), name.c_str()) == nullptr)
      ADD_FAILURE() << what << ": error without the file name: " << e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": " << e.what();
  } catch (...) {
    ADD_FAILURE() << what << ": an unknown exception";
  }
  const auto took = std::chrono::steady_clock::now() - start;
  watchdog.disarm();
  if (took > kSlowLimit) {
    ADD_FAILURE() << what << ": took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  }
  if (result->total_part_count() != failures) {
    keepFailedCopy(bytes, what);
  }
}

// splitmix64: a small generator whose output is the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }

 private:
  std::uint64_t m_state;
};

std::string hex(std::uint64_t v) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(v));
  return buffer;
}

// Changes `bytes` in one of several ways; returns what was done.
std::string mutate(std::string& bytes, std::uint32_t pageSize, Random& random) {
  const std::uint64_t size = bytes.size();
  const std::uint64_t pages = size / pageSize;
  auto page = [&] { return random.below(pages); };
  if (size == 0) return "nothing left to change";
  // What is left after a truncation may be too short for page and field changes.
  const std::uint64_t kind = pages == 0 ? 0 : random.below(8);
  switch (kind) {
    case 0: {  // a few bytes anywhere
      std::string what = "bytes changed at";
      for (std::uint64_t n = 1 + random.below(8); n > 0; --n) {
        const std::uint64_t at = random.below(size);
        bytes[at] = static_cast<char>(random.next());
        what += " " + hex(at);
      }
      return what;
    }
    case 1: {  // single bits in the page headers and row tables, where offsets and counts live
      std::string what = "bits flipped at";
      for (std::uint64_t n = 1 + random.below(4); n > 0; --n) {
        const std::uint64_t at = page() * pageSize + random.below(std::min<std::uint64_t>(64, pageSize));
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << random.below(8)));
        what += " " + hex(at);
      }
      return what;
    }
    case 2: {  // a 16- or 32-bit field set to an extreme
      static const std::uint32_t kExtremes[] = {0, 1, 0x7F, 0xFF, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
      const std::uint32_t value = kExtremes[random.below(std::size(kExtremes))];
      const std::uint64_t width = random.below(2) == 0 ? 2 : 4;
      const std::uint64_t at = random.below(size - width);
      std::memcpy(&bytes[at], &value, width);
      return "set " + std::to_string(width) + " bytes at " + hex(at) + " to " + hex(value);
    }
    case 3: {  // truncated
      const std::uint64_t to = random.below(2) == 0 ? page() * pageSize : random.below(size);
      bytes.resize(to);
      return "truncated to " + std::to_string(to) + " bytes";
    }
    case 4: {  // a page zeroed
      const std::uint64_t p = page();
      std::memset(&bytes[p * pageSize], 0, pageSize);
      return "page " + std::to_string(p) + " zeroed";
    }
    case 5: {  // two pages swapped
      const std::uint64_t a = page(), b = page();
      std::swap_ranges(bytes.begin() + a * pageSize, bytes.begin() + (a + 1) * pageSize, bytes.begin() + b * pageSize);
      return "pages " + std::to_string(a) + " and " + std::to_string(b) + " swapped";
    }
    case 6: {  // a page copied over another: two owners of the same structures
      const std::uint64_t from = page(), to = page();
      std::memmove(&bytes[to * pageSize], &bytes[from * pageSize], pageSize);
      return "page " + std::to_string(from) + " copied over page " + std::to_string(to);
    }
    default: {  // a run of bytes in one page replaced, as by a bad sector
      const std::uint64_t p = page();
      const std::uint64_t at = p * pageSize + random.below(pageSize);
      const std::uint64_t length = std::min<std::uint64_t>(1 + random.below(64), size - at);
      const char fill = static_cast<char>(random.below(2) == 0 ? 0xFF : random.next());
      std::memset(&bytes[at], fill, length);
      return std::to_string(length) + " bytes at " + hex(at) + " set to " + hex(static_cast<std::uint8_t>(fill));
    }
  }
}

std::uint64_t nameSeed(const std::string& name) {
  std::uint64_t h = kSeed;
  for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

class MutatedRealFile : public testing::TestWithParam<std::string> {};

TEST_P(MutatedRealFile, ReadsCleanlyOrFailsWithAccessError) {
  SKIP_WITHOUT_REAL_FILES(kRealFiles);
  installCrashReport();
  const std::string name = GetParam();
  const std::string original = readBytes(kRealFiles / name);
  ASSERT_GT(original.size(), 0x100u) << name;
  const std::uint32_t pageSize = original[0x14] == 0 ? 2048 : 4096;

  MemoryFile file;
  Watchdog watchdog;
  // The unchanged file must read cleanly: otherwise every copy would fail at the same place.
  ASSERT_NO_THROW(readEverything(file.store(original.data(), original.size()))) << name;

  int copies = kMutationsPerFile;
  if (const char* n = std::getenv("DRAVELO_MUTATIONS")) copies = std::max(1, std::atoi(n));
  Outcomes outcomes;
  std::string bytes;
  for (int i = 0; i < copies; ++i) {
    Random random(nameSeed(name) + static_cast<std::uint64_t>(i));
    std::snprintf(currentReading, sizeof currentReading, "%s copy %d (while making it)", name.c_str(), i);
    bytes = original;
    std::string what = mutate(bytes, pageSize, random);
    // Every fourth copy gets a second change, so that one fault meets another.
    if (i % 4 == 3) what += "; " + mutate(bytes, pageSize, random);
    expectCleanOrAccessError(file, watchdog, bytes, name + " copy " + std::to_string(i) + ": " + what, outcomes);
  }
  RecordProperty("clean", outcomes.clean);
  RecordProperty("access_errors", outcomes.errors);
  RecordProperty("rows_read", std::to_string(outcomes.rows));
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
  std::string out;
  for (char c : info.param) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

// The listed files, not the folder's: without the folder (a checkout without ../shared) each is
// there and skipped.
INSTANTIATE_TEST_SUITE_P(RealFiles, MutatedRealFile, testing::ValuesIn(dravelo::realfiles::withExtension(".mdb")),
                         testName);

// Inputs the fuzzer once found harmful, read as they are.
TEST(FuzzRegressions, ReadCleanlyOrFailWithAccessError) {
  installCrashReport();
  MemoryFile file;
  Watchdog watchdog;
  Outcomes outcomes;
  for (const std::string& name : files(kRegressions, "")) {
    if (name == "README.md") continue;
    expectCleanOrAccessError(file, watchdog, readBytes(kRegressions / name), "fuzz regression " + name, outcomes);
  }
}

}  // namespace

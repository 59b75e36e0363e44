#include "source/PackedRows.h"

#include <cstring>
#include <stdexcept>

namespace dravelo::source::detail {

namespace {

using Kind = access::Value::Kind;

// The tag alone decides how long the payload is. skip and decodeInto take tags without a case of
// their own as length-prefixed bytes, so a new tag of fixed size needs a case in both.
enum Tag : unsigned char {
  kNull,
  kFalse,
  kTrue,
  kInteger,
  kCurrency,
  kSingle,
  kDouble,
  kDateTime,
  kNumeric,
  kText,
  kBinary,
  kGuid,
  kUnsupported,
  kDeferred
};

// Writes the varint at `out`; returns the end. At most 10 bytes.
char* putVarint(char* out, std::uint64_t v) {
  // Seven bits per byte, lowest first, the high bit meaning that more follow: 300 becomes 0xAC
  // 0x02.
  while (v >= 0x80) {
    *out++ = static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  *out++ = static_cast<char>(v);
  return out;
}

// Moves `p` past the varint. The end is marked only by a byte with its high bit clear, so `p` must
// stand where putVarint began.
std::uint64_t getVarint(const unsigned char*& p) {
  std::uint64_t v = 0;
  int shift = 0;
  while (true) {
    const unsigned char b = *p++;
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
    shift += 7;
  }
}

std::uint64_t zigZag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t unZigZag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

template <typename T>
char* putRaw(char* out, const T& v) {
  // Payloads lie at arbitrary offsets, so they are copied bytewise; reading through a cast pointer
  // could be misaligned.
  std::memcpy(out, &v, sizeof v);
  return out + sizeof v;
}
template <typename T>
T getRaw(const unsigned char*& p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

// Must step over exactly the bytes written for the tag, or the values after it in the row are read
// from the wrong place.
void skip(const unsigned char*& p) {
  switch (*p++) {
    case kNull:
    case kFalse:
    case kTrue:
      return;
    case kDeferred:
      getVarint(p);
      getVarint(p);
      return;
    case kInteger:
    case kCurrency:
      getVarint(p);
      return;
    case kSingle:
      p += sizeof(float);
      return;
    case kDouble:
    case kDateTime:
      p += sizeof(double);
      return;
    case kNumeric:
      // Sign byte, scale byte, then the mantissa.
      p += 2 + sizeof(unsigned __int128);
      return;
    default: {
      const std::uint64_t n = getVarint(p);
      p += n;
      return;
    }
  }
}

}  // namespace

// The row starts where the next append will write.
void PackedRows::beginRow() { m_rowStart.push_back(m_data.size()); }

void PackedRows::reserve(std::size_t rows, std::size_t bytes) {
  m_rowStart.reserve(rows);
  m_data.reserve(bytes);
}

void PackedRows::append(const access::Value& v) {
  // Tag and fixed payload are put together first and appended at once.
  char head[2 + sizeof(unsigned __int128) + 1];
  char* p = head;
  switch (v.kind) {
    case Kind::Null:
      *p++ = static_cast<char>(kNull);
      break;
    case Kind::Boolean:
      *p++ = static_cast<char>(v.boolean ? kTrue : kFalse);
      break;
    case Kind::Integer:
    case Kind::Currency:
      *p++ = static_cast<char>(v.kind == Kind::Integer ? kInteger : kCurrency);
      p = putVarint(p, zigZag(v.integer));
      break;
    case Kind::Single:
      *p++ = static_cast<char>(kSingle);
      p = putRaw(p, v.single);
      break;
    case Kind::Double:
    case Kind::DateTime:
      *p++ = static_cast<char>(v.kind == Kind::Double ? kDouble : kDateTime);
      p = putRaw(p, v.real);
      break;
    case Kind::Numeric:
      *p++ = static_cast<char>(kNumeric);
      *p++ = static_cast<char>(v.numeric.negative ? 1 : 0);
      *p++ = static_cast<char>(static_cast<signed char>(v.numeric.scale));
      p = putRaw(p, v.numeric.mantissa);
      break;
    case Kind::Text:
    case Kind::Binary:
    case Kind::Guid:
    case Kind::Unsupported:
      *p++ = static_cast<char>(v.kind == Kind::Text     ? kText
                               : v.kind == Kind::Binary ? kBinary
                               : v.kind == Kind::Guid   ? kGuid
                                                        : kUnsupported);
      p = putVarint(p, v.bytes.size());
      m_data.append(head, static_cast<std::size_t>(p - head));
      m_data += v.bytes;
      return;
  }
  m_data.append(head, static_cast<std::size_t>(p - head));
}

void PackedRows::appendDeferred(access::RowPlace place) {
  char head[1 + 2 * 10];
  char* p = head;
  *p++ = static_cast<char>(kDeferred);
  p = putVarint(p, place.page);
  p = putVarint(p, place.slot);
  m_data.append(head, static_cast<std::size_t>(p - head));
}

// Empty when the value is stored in full or is null; the page and slot are read in the order
// appendDeferred wrote them.
std::optional<access::RowPlace> PackedRows::deferred(std::size_t row, std::size_t column) const {
  const unsigned char* p = seek(row, column);
  if (*p++ != kDeferred) return std::nullopt;
  access::RowPlace place;
  place.page = static_cast<std::uint32_t>(getVarint(p));
  place.slot = static_cast<std::uint16_t>(getVarint(p));
  return place;
}

// Rows carry no count of their values, so the caller keeps `column` within the row; the walk would
// otherwise run on into the next one. The pointer holds until the next append, which may move the
// buffer.
const unsigned char* PackedRows::seek(std::size_t row, std::size_t column) const {
  if (row >= m_rowStart.size()) throw std::out_of_range("PackedRows: row out of range");
  const unsigned char* p = reinterpret_cast<const unsigned char*>(m_data.data()) + m_rowStart[row];
  for (std::size_t i = 0; i < column; ++i) skip(p);
  return p;
}

namespace {

// Decodes into `v` in place, so that a reused row keeps its text buffers.
void decodeInto(const unsigned char*& p, access::Value& v) {
  // Scalars as a fresh value has them; the text buffer is kept for reuse.
  v.boolean = false;
  v.integer = 0;
  v.single = 0;
  v.real = 0;
  v.numeric = {};
  const unsigned char tag = *p++;
  switch (tag) {
    case kNull:
      v.kind = Kind::Null;
      break;
    case kDeferred:
      // Read again by the result that keeps it; here it stands for a value not at hand.
      getVarint(p);
      getVarint(p);
      v.kind = Kind::Unsupported;
      break;
    case kFalse:
    case kTrue:
      v.kind = Kind::Boolean;
      v.boolean = tag == kTrue;
      break;
    case kInteger:
    case kCurrency:
      v.kind = tag == kInteger ? Kind::Integer : Kind::Currency;
      v.integer = unZigZag(getVarint(p));
      break;
    case kSingle:
      v.kind = Kind::Single;
      v.single = getRaw<float>(p);
      break;
    case kDouble:
    case kDateTime:
      v.kind = tag == kDouble ? Kind::Double : Kind::DateTime;
      v.real = getRaw<double>(p);
      break;
    case kNumeric:
      v.kind = Kind::Numeric;
      v.numeric.negative = *p++ != 0;
      v.numeric.scale = static_cast<signed char>(*p++);  // NOLINT(bugprone-signed-char-misuse): a signed byte
      v.numeric.mantissa = getRaw<unsigned __int128>(p);
      break;
    default: {
      v.kind = tag == kText     ? Kind::Text
               : tag == kBinary ? Kind::Binary
               : tag == kGuid   ? Kind::Guid
                                : Kind::Unsupported;
      const std::uint64_t n = getVarint(p);
      v.bytes.assign(reinterpret_cast<const char*>(p), n);
      p += n;
      return;
    }
  }
  v.bytes.clear();  // only texts and binary data carry bytes
}

}  // namespace

access::Value PackedRows::get(std::size_t row, std::size_t column) const {
  const unsigned char* p = seek(row, column);
  access::Value v;
  decodeInto(p, v);
  return v;
}

// Looks at the tag without decoding; a deferred value counts as not null.
bool PackedRows::isNull(std::size_t row, std::size_t column) const { return *seek(row, column) == kNull; }

// Passing the same `out` for row after row lets its values keep their text buffers. `count` may
// not exceed the number of values in the row.
void PackedRows::readRow(std::size_t row, std::size_t count, std::vector<access::Value>& out) const {
  out.resize(count);
  const unsigned char* p = seek(row, 0);
  for (std::size_t i = 0; i < count; ++i) decodeInto(p, out[i]);
}

}  // namespace dravelo::source::detail

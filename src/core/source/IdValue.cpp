/*
 * One pointer tells the kinds apart: none means a whole number held inline, the shared kNull means
 * null, and anything else is a record this Id owns and frees.
 */
#include "source/IdValue.h"

#include <utility>

namespace dravelo::source {

const IdValue::Other IdValue::kNull{IdValue::Kind::Null, {}};

IdValue::IdValue() : m_other(&kNull) {}

IdValue::IdValue(std::int64_t whole) : m_whole(whole) {}

IdValue::IdValue(Kind kind, std::string key) {
  if (kind == Kind::Whole) return;  // a whole number has no key
  m_other = kind == Kind::Null ? &kNull : new Other{kind, std::move(key)};
}

IdValue::IdValue(const IdValue& other)
    : m_whole(other.m_whole),
      m_other(other.m_other && other.m_other != &kNull ? new Other(*other.m_other) : other.m_other) {}

IdValue::IdValue(IdValue&& other) noexcept : m_whole(other.m_whole), m_other(std::exchange(other.m_other, &kNull)) {}

IdValue& IdValue::operator=(const IdValue& other) {
  // The copy is built before the swap, so a failed allocation leaves this Id as it was.
  if (this != &other) *this = IdValue(other);
  return *this;
}

IdValue& IdValue::operator=(IdValue&& other) noexcept {
  std::swap(m_whole, other.m_whole);
  // The old record passes to `other`, whose destructor frees it.
  std::swap(m_other, other.m_other);
  return *this;
}

IdValue::~IdValue() {
  if (m_other != &kNull) delete m_other;
}

const std::string& IdValue::key() const { return m_other ? m_other->key : kNull.key; }

bool IdValue::operator==(const IdValue& other) const {
  // If either side is whole, both must be: 2 never equals the text "2".
  if (!m_other || !other.m_other) return !m_other && !other.m_other && m_whole == other.m_whole;
  return m_other->kind == other.m_other->kind && m_other->key == other.m_other->key;
}

}  // namespace dravelo::source

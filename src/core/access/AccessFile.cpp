// Database::open (the file header) and the public classes' thin members, which hand on to the
// file (PageFile.cpp), the catalog (Catalog.cpp) and the cursor (RowCursor.cpp).
#include "access/AccessFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "access/AccessMessages.h"
#include "access/Bytes.h"
#include "access/Catalog.h"
#include "access/Cursor.h"
#include "access/FileState.h"
#include "access/Rc4.h"
#include "common/CommonMessages.h"
#include "common/FileNameText.h"
#include "common/Utf8.h"

namespace dravelo::access {

namespace detail {

namespace {

constexpr std::uint32_t kCodePageOffset = 0x3C;
constexpr std::uint32_t kSortOrderOffset = 0x3A;  // Jet 3
constexpr std::uint32_t kDatabaseKeyOffset = 0x3E;
constexpr std::uint32_t kPasswordOffset = 0x42;
constexpr std::uint32_t kCreationDateOffset = 0x72;

}  // namespace

}  // namespace detail

Database::Database() = default;
Database::~Database() = default;

namespace {

// The file's format from the header's version byte; returns how many header bytes are masked.
std::uint32_t readVersion(detail::FileState& file, std::uint8_t versionByte) {
  std::uint32_t maskLength = 128;
  switch (versionByte) {
    case 0:
      file.version = JetVersion::Jet3;
      file.jet4 = false;
      file.pageSize = 2048;
      maskLength = 126;
      break;
    case 1:
      file.version = JetVersion::Jet4;
      break;
    case 2:
      file.version = JetVersion::Ace12;
      break;
    case 3:
    case 4:
      file.version = JetVersion::Ace14;
      break;
    case 5:
      file.version = JetVersion::Ace16;
      break;
    case 6:
      file.version = JetVersion::Ace17;
      break;
    default:
      file.fail(message(texts::kUnknownVersion, {plainText(file.name), plainText(std::to_string(versionByte))}));
  }
  return maskLength;
}

// The Jet 4 password is additionally XORed with the whole days of the creation date.
bool jet4HasPassword(const std::uint8_t* header) {
  double created;
  std::memcpy(&created, header + detail::kCreationDateOffset, 8);
  std::uint32_t mask = 0;
  if (std::isfinite(created) && created > -2147483648.0 && created < 2147483648.0) {
    mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(created));
  }
  bool hasPassword = false;
  for (std::uint32_t i = 0; i < 40; ++i) {
    const auto m = static_cast<std::uint8_t>(mask >> (8 * (i % 4)));
    if ((header[detail::kPasswordOffset + i] ^ m) != 0) hasPassword = true;
  }
  return hasPassword;
}

// Jet 3: the password stands plain, and texts are in the code page of the database's sort order.
void readJet3Header(detail::FileState& file, const std::uint8_t* header) {
  for (std::uint32_t i = 0; i < 20; ++i) {
    if (header[detail::kPasswordOffset + i] != 0) file.hasPassword = true;
  }
  file.textCodePage = detail::textCodePage(file.codePage, detail::u16(header + detail::kSortOrderOffset));
  Message why;
  file.textTable = detail::loadCodePage(file.textCodePage, why);
  if (file.textTable == nullptr) {
    Message reason = std::move(why);
    if (file.codePage == 0) reason = message(texts::kCodePageOfSortOrder, {std::move(reason)});
    file.fail(message(texts::kCodePageUnreadable,
                      {plainText(file.name), plainText(std::to_string(file.textCodePage)), std::move(reason)}));
  }
}

}  // namespace

std::unique_ptr<Database> Database::open(const std::string& path) {
  using detail::u16;
  using detail::u32;
  auto file = std::make_shared<detail::FileState>();
  // As messages show it: a name's control and direction characters escaped.
  file->name = utf8::visiblePath(fileNameOf(path));
  if (file->name.empty()) file->name = utf8::visiblePath(path);
  file->open(path);

  std::uint8_t header[2048] = {};
  const std::size_t headerSize = static_cast<std::size_t>(std::min<std::uint64_t>(file->fileSize, sizeof header));
  file->readHead(header, headerSize);
  static const char kJetMagic[] = "Standard Jet DB";
  static const char kAceMagic[] = "Standard ACE DB";
  if (headerSize < 0x100 || u32(header) != 0x00000100 ||
      (std::memcmp(header + 4, kJetMagic, 16) != 0 && std::memcmp(header + 4, kAceMagic, 16) != 0)) {
    file->fail(message(dravelo::texts::kThenOpenAccessFile, {message(texts::kNotAccess, {plainText(file->name)})}));
  }

  const std::uint8_t versionByte = header[0x14];
  const std::uint32_t maskLength = readVersion(*file, versionByte);
  detail::unmaskHeader(header, maskLength);
  file->codePage = u16(header + detail::kCodePageOffset);
  file->dbKey = u32(header + detail::kDatabaseKeyOffset);

  // An .accdb with a database password is encrypted whole (Office encryption); its key field
  // is then set. Plain .accdb pages are laid out as Jet 4's.
  if (versionByte >= 2 && file->dbKey != 0) {
    file->fail(message(texts::kEncrypted, {plainText(file->name)}));
  }

  if (file->jet4) {
    if (jet4HasPassword(header)) file->hasPassword = true;
  } else {
    readJet3Header(*file, header);
  }

  file->pageCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(file->fileSize / file->pageSize, 0xFFFFFFu));
  if (file->pageCount <= detail::kCatalogPage) {
    file->fail(message(texts::kTruncated, {plainText(file->name), plainText(std::to_string(file->fileSize))}));
  }

  std::unique_ptr<Database> db(new Database());
  db->m_file = file;
  db->m_definitions = std::make_unique<Definitions>();
  Definitions::readCatalog(*db);
  return db;
}

JetVersion Database::version() const { return m_file->version; }
int Database::codePage() const { return m_file->codePage; }
int Database::textCodePage() const { return m_file->textCodePage; }
bool Database::hasPassword() const { return m_file->hasPassword; }
bool Database::encoded() const { return m_file->dbKey != 0; }
const std::string& Database::fileName() const { return m_file->name; }

std::vector<TableInfo> Database::userTables() const { return m_tables; }

Database::FileStatus Database::status() const { return m_file->status(); }

bool Database::statusOf(const std::string& path, FileStatus& status, int& error) {
  return detail::FileState::statusOf(path, status, error);
}

void Database::checkSelection(const std::shared_ptr<const Table>& table, const std::vector<int>& columnIndexes,
                              const char* what) const {
  if (!table || table->m_owner != m_file.get()) {
    throw std::invalid_argument(std::string("Database::") + what + ": the table does not belong to " + m_file->name);
  }
  for (int i : columnIndexes) {
    if (i < 0 || static_cast<std::size_t>(i) >= table->columns().size()) {
      throw std::out_of_range(std::string("Database::") + what + ": table " + table->name() + " has no column " +
                              std::to_string(i));
    }
  }
}

RowCursor Database::scan(std::shared_ptr<const Table> table, const std::vector<int>& columnIndexes) const {
  checkSelection(table, columnIndexes, "Scan");
  return RowCursor(std::make_unique<detail::CursorState>(m_file, std::move(table), columnIndexes));
}

RowDecoder Database::decoder(std::shared_ptr<const Table> table, const std::vector<int>& columnIndexes) const {
  checkSelection(table, columnIndexes, "Decoder");
  return RowDecoder(std::make_unique<detail::CursorState>(m_file, std::move(table), columnIndexes, false));
}

// ---------------------------------------------------------------------------

RowCursor::RowCursor() = default;
RowCursor::~RowCursor() = default;
RowCursor::RowCursor(RowCursor&&) noexcept = default;
RowCursor& RowCursor::operator=(RowCursor&&) noexcept = default;
RowCursor::RowCursor(std::unique_ptr<detail::CursorState> state) : m_state(std::move(state)) {}

bool RowCursor::next() { return m_state && m_state->next(); }

const Value& RowCursor::get(std::size_t i) const {
  if (!m_state || i >= m_state->values.size()) {
    throw std::out_of_range("RowCursor::get: column " + std::to_string(i) + " was not selected");
  }
  return m_state->values[i];
}

std::size_t RowCursor::size() const { return m_state ? m_state->values.size() : 0; }

std::string_view RowCursor::storedRow() const {
  if (!m_state || !m_state->storedRow) return {};
  return {reinterpret_cast<const char*>(m_state->storedRow), m_state->storedLength};
}

std::uint32_t RowCursor::storedRowPage() const { return m_state ? m_state->storedPage : 0; }

RowPlace RowCursor::place() const {
  return m_state && m_state->storedRow ? RowPlace{m_state->placePage, m_state->placeSlot} : RowPlace{};
}

RowExtent RowCursor::extent() const {
  if (!m_state || !m_state->storedRow) return {};
  return RowExtent{m_state->storedPage, static_cast<std::uint16_t>(m_state->storedOffset),
                   static_cast<std::uint16_t>(m_state->storedLength)};
}

RowDecoder::RowDecoder() = default;
RowDecoder::~RowDecoder() = default;
RowDecoder::RowDecoder(RowDecoder&&) noexcept = default;
RowDecoder& RowDecoder::operator=(RowDecoder&&) noexcept = default;
RowDecoder::RowDecoder(std::unique_ptr<detail::CursorState> state) : m_state(std::move(state)) {}

void RowDecoder::decode(std::string_view storedRow, std::uint32_t page, bool firstTime) {
  if (!m_state) throw std::logic_error("RowDecoder::Decode: no table");
  m_state->decodeStored(storedRow, page, firstTime);
}

std::string_view RowDecoder::storedRowAt(RowPlace place, std::uint32_t& page) {
  if (!m_state) throw std::logic_error("RowDecoder::StoredRowAt: no table");
  return m_state->storedRowAt(place.page, place.slot, page);
}

void RowDecoder::readStored(RowExtent extent, char* out) {
  if (!m_state) throw std::logic_error("RowDecoder::readStored: no table");
  m_state->readStored(extent, reinterpret_cast<std::uint8_t*>(out));
}

const Value& RowDecoder::get(std::size_t i) const {
  if (!m_state || i >= m_state->values.size()) {
    throw std::out_of_range("RowDecoder::get: column " + std::to_string(i) + " was not selected");
  }
  return m_state->values[i];
}

Value RowDecoder::take(std::size_t i) {
  get(i);  // the same checks
  return std::move(m_state->values[i]);
}

std::size_t RowDecoder::size() const { return m_state ? m_state->values.size() : 0; }

}  // namespace dravelo::access

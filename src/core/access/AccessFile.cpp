// Database::Open (the file header) and the public classes' thin members, which hand on to the
// file (PageFile.cpp), the catalog (Catalog.cpp) and the cursor (RowCursor.cpp).
#include "access/AccessFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "access/Bytes.h"
#include "access/Catalog.h"
#include "access/Cursor.h"
#include "access/FileState.h"
#include "access/Rc4.h"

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

std::unique_ptr<Database> Database::Open(const std::string& path) {
  using detail::U16;
  using detail::U32;
  auto file = std::make_shared<detail::FileState>();
  file->name = std::filesystem::path(path).filename().string();
  if (file->name.empty()) file->name = path;
  file->Open(path);

  std::uint8_t header[2048] = {};
  const std::size_t headerSize = static_cast<std::size_t>(std::min<std::uint64_t>(file->fileSize, sizeof header));
  file->ReadHead(header, headerSize);
  static const char kJetMagic[] = "Standard Jet DB";
  static const char kAceMagic[] = "Standard ACE DB";
  if (headerSize < 0x100 || U32(header) != 0x00000100 ||
      (std::memcmp(header + 4, kJetMagic, 16) != 0 && std::memcmp(header + 4, kAceMagic, 16) != 0)) {
    file->Fail("not an Access database");
  }

  const std::uint8_t versionByte = header[0x14];
  std::uint32_t maskLength = 128;
  switch (versionByte) {
    case 0: file->version = JetVersion::Jet3; file->jet4 = false; file->pageSize = 2048; maskLength = 126; break;
    case 1: file->version = JetVersion::Jet4; break;
    case 2: file->version = JetVersion::Ace12; break;
    case 3: case 4: file->version = JetVersion::Ace14; break;
    case 5: file->version = JetVersion::Ace16; break;
    case 6: file->version = JetVersion::Ace17; break;
    default:
      file->Fail("unknown Access file format (version byte " + std::to_string(versionByte) + ")");
  }
  detail::UnmaskHeader(header, maskLength);
  file->codePage = U16(header + detail::kCodePageOffset);
  file->dbKey = U32(header + detail::kDatabaseKeyOffset);

  // An .accdb with a database password is encrypted whole (Office encryption); its key field
  // is then set. Plain .accdb pages are laid out as Jet 4's.
  if (versionByte >= 2 && file->dbKey != 0) {
    file->Fail("the database is encrypted with a password (Office encryption) and cannot be read; "
               "remove the password in Access first");
  }

  if (file->jet4) {
    // The Jet 4 password is additionally XORed with the whole days of the creation date.
    double created;
    std::memcpy(&created, header + detail::kCreationDateOffset, 8);
    std::uint32_t mask = 0;
    if (std::isfinite(created) && created > -2147483648.0 && created < 2147483648.0) {
      mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(created));
    }
    for (std::uint32_t i = 0; i < 40; ++i) {
      const auto m = static_cast<std::uint8_t>(mask >> (8 * (i % 4)));
      if ((header[detail::kPasswordOffset + i] ^ m) != 0) file->hasPassword = true;
    }
  } else {
    for (std::uint32_t i = 0; i < 20; ++i) {
      if (header[detail::kPasswordOffset + i] != 0) file->hasPassword = true;
    }
    file->textCodePage = detail::TextCodePage(file->codePage, U16(header + detail::kSortOrderOffset));
    std::string why;
    file->textTable = detail::LoadCodePage(file->textCodePage, why);
    if (file->textTable == nullptr) {
      if (file->codePage == 0) why += " (the header names no code page; this is its sort order's)";
      file->Fail(why);
    }
  }

  file->pageCount = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(file->fileSize / file->pageSize, 0xFFFFFFu));
  if (file->pageCount <= detail::kCatalogPage) {
    file->Fail("the file is truncated (" + std::to_string(file->fileSize) + " bytes)");
  }

  std::unique_ptr<Database> db(new Database());
  db->file_ = file;
  db->definitions_ = std::make_unique<Definitions>();
  Definitions::ReadCatalog(*db);
  return db;
}

JetVersion Database::Version() const { return file_->version; }
int Database::CodePage() const { return file_->codePage; }
int Database::TextCodePage() const { return file_->textCodePage; }
bool Database::HasPassword() const { return file_->hasPassword; }
bool Database::Encoded() const { return file_->dbKey != 0; }
const std::string& Database::FileName() const { return file_->name; }

std::vector<TableInfo> Database::UserTables() const { return tables_; }

Database::FileStatus Database::Status() const { return file_->Status(); }

bool Database::StatusOf(const std::string& path, FileStatus& status, int& error) {
  return detail::FileState::StatusOf(path, status, error);
}

void Database::CheckSelection(const std::shared_ptr<const Table>& table, const std::vector<int>& columnIndexes,
                              const char* what) const {
  if (!table || table->owner_ != file_.get()) {
    throw std::invalid_argument(std::string("Database::") + what + ": the table does not belong to " + file_->name);
  }
  for (int i : columnIndexes) {
    if (i < 0 || static_cast<std::size_t>(i) >= table->Columns().size()) {
      throw std::out_of_range(std::string("Database::") + what + ": table " + table->Name() + " has no column " +
                              std::to_string(i));
    }
  }
}

RowCursor Database::Scan(std::shared_ptr<const Table> table, std::vector<int> columnIndexes) const {
  CheckSelection(table, columnIndexes, "Scan");
  return RowCursor(std::make_unique<detail::CursorState>(file_, std::move(table), columnIndexes));
}

RowDecoder Database::Decoder(std::shared_ptr<const Table> table, std::vector<int> columnIndexes) const {
  CheckSelection(table, columnIndexes, "Decoder");
  return RowDecoder(std::make_unique<detail::CursorState>(file_, std::move(table), columnIndexes, false));
}

// ---------------------------------------------------------------------------

RowCursor::RowCursor() = default;
RowCursor::~RowCursor() = default;
RowCursor::RowCursor(RowCursor&&) noexcept = default;
RowCursor& RowCursor::operator=(RowCursor&&) noexcept = default;
RowCursor::RowCursor(std::unique_ptr<detail::CursorState> state) : state_(std::move(state)) {}

bool RowCursor::Next() { return state_ && state_->Next(); }

const Value& RowCursor::Get(std::size_t i) const {
  if (!state_ || i >= state_->values.size()) {
    throw std::out_of_range("RowCursor::Get: column " + std::to_string(i) + " was not selected");
  }
  return state_->values[i];
}

std::size_t RowCursor::Size() const { return state_ ? state_->values.size() : 0; }

std::string_view RowCursor::StoredRow() const {
  if (!state_ || !state_->storedRow) return {};
  return {reinterpret_cast<const char*>(state_->storedRow), state_->storedLength};
}

std::uint32_t RowCursor::StoredRowPage() const { return state_ ? state_->storedPage : 0; }

RowPlace RowCursor::Place() const {
  return state_ && state_->storedRow ? RowPlace{state_->placePage, state_->placeSlot} : RowPlace{};
}

RowDecoder::RowDecoder() = default;
RowDecoder::~RowDecoder() = default;
RowDecoder::RowDecoder(RowDecoder&&) noexcept = default;
RowDecoder& RowDecoder::operator=(RowDecoder&&) noexcept = default;
RowDecoder::RowDecoder(std::unique_ptr<detail::CursorState> state) : state_(std::move(state)) {}

void RowDecoder::Decode(std::string_view storedRow, std::uint32_t page, bool firstTime) {
  if (!state_) throw std::logic_error("RowDecoder::Decode: no table");
  state_->DecodeStored(storedRow, page, firstTime);
}

std::string_view RowDecoder::StoredRowAt(RowPlace place, std::uint32_t& page) {
  if (!state_) throw std::logic_error("RowDecoder::StoredRowAt: no table");
  return state_->StoredRowAt(place.page, place.slot, page);
}

const Value& RowDecoder::Get(std::size_t i) const {
  if (!state_ || i >= state_->values.size()) {
    throw std::out_of_range("RowDecoder::Get: column " + std::to_string(i) + " was not selected");
  }
  return state_->values[i];
}

Value RowDecoder::Take(std::size_t i) {
  Get(i);  // the same checks
  return std::move(state_->values[i]);
}

std::size_t RowDecoder::Size() const { return state_ ? state_->values.size() : 0; }

}  // namespace dravelo::access

// The file on disk: opening it, looking at it, and reading its pages (decoded by Rc4.cpp when
// the file is encoded). The only place the reader calls the system's file interface (open,
// fstat, stat, pread, close): a port to another system replaces this file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "access/AccessMessages.h"
#include "access/FileState.h"
#include "access/Rc4.h"
#include "common/CommonMessages.h"
#include "platform/SystemError.h"

namespace dravelo::access::detail {

namespace {

// A file that is no Access database: the reason, then the advice to open one.
Message notAccessDatabase(const MessageText& reason, const std::string& name) {
  return message(dravelo::texts::kThenOpenAccessFile, {message(reason, {plainText(name)})});
}

Message cannotReadPage(std::uint32_t page, const std::string& name, int error) {
  return message(texts::kCannotReadPage, {plainText(std::to_string(page)), plainText(name), systemReasonText(error)});
}

}  // namespace

FileState::~FileState() { closeFile(file); }

void FileState::fail(Message message) const { throw AccessError(std::move(message)); }

void FileState::damaged(std::uint32_t page, const Message& context) const {
  fail(message(texts::kDamaged, {plainText(name), plainText(std::to_string(page)), context}));
}

void FileState::damaged(std::uint32_t page, const Message& context, Message detail) const {
  fail(message(texts::kDamagedDetail, {plainText(name), plainText(std::to_string(page)), context, std::move(detail)}));
}

void FileState::beyondEnd(std::uint32_t page, const Message& context) const {
  fail(message(texts::kBeyondEnd, {plainText(name), plainText(std::to_string(page)), context}));
}

void FileState::open(const std::string& path) {
  int error = 0;
  file = openForReading(path, error);
  if (file == kNoFile) {
    fail(message(texts::kCannotOpen, {plainText(name), systemReasonText(error)}));
  }
  FileStatus st;
  if (!fileStatus(file, st, error)) fail(message(texts::kCannotRead, {plainText(name), systemReasonText(error)}));
  if (st.kind == FileKind::Folder) fail(notAccessDatabase(texts::kFolder, name));
  if (st.kind != FileKind::Regular) fail(notAccessDatabase(texts::kNotAFile, name));
  fileSize = st.size;
  if (fileSize == 0) fail(notAccessDatabase(texts::kEmpty, name));
}

void FileState::readHead(std::uint8_t* header, std::size_t headerSize) const {
  std::size_t got = 0;
  while (got < headerSize) {
    int error = 0;
    const std::int64_t n = readAt(file, header + got, headerSize - got, got, error);
    if (n < 0) fail(message(texts::kCannotRead, {plainText(name), systemReasonText(error)}));
    if (n == 0) fail(message(texts::kShrank, {plainText(name)}));
    got += static_cast<std::size_t>(n);
  }
}

Database::FileStatus FileState::status() const {
  FileStatus st;
  int error = 0;
  if (!fileStatus(file, st, error)) fail(message(texts::kCannotRead, {plainText(name), systemReasonText(error)}));
  return st;
}

bool FileState::statusOf(const std::string& path, Database::FileStatus& status, int& error) {
  return pathStatus(path, status, error);
}

std::uint32_t FileState::readRaw(std::uint32_t first, std::uint32_t count, std::uint8_t* out, std::uint32_t page,
                                 const Message& context) const {
  const std::uint64_t offset = static_cast<std::uint64_t>(first) * pageSize;
  const std::size_t want = static_cast<std::size_t>(count) * pageSize;
  std::size_t done = 0;
  while (done < want) {
    int error = 0;
    const std::int64_t n = readAt(file, out + done, want - done, offset + done, error);
    if (n < 0) {
      fail(cannotReadPage(page, name, error));
    }
    if (n == 0) break;  // the file ends (or shrank while open)
    done += static_cast<std::size_t>(n);
  }
  const auto whole = static_cast<std::uint32_t>(done / pageSize);
  if (whole == 0) beyondEnd(page, context);
  return whole;
}

void FileState::readPage(std::uint32_t page, std::uint8_t* buffer, const Message& context, ReadAhead* ahead,
                         std::uint32_t following) const {
  constexpr std::uint32_t kAheadPages = 16;
  if (page >= pageCount) beyondEnd(page, context);
  if (ahead && page >= ahead->first && page - ahead->first < ahead->count) {
    std::memcpy(buffer, ahead->pages.data() + static_cast<std::size_t>(page - ahead->first) * pageSize, pageSize);
  } else if (ahead && following > 0) {
    const std::uint32_t count = std::min({following + 1, kAheadPages, pageCount - page});
    ahead->pages.resize(static_cast<std::size_t>(kAheadPages) * pageSize);
    ahead->count = 0;  // a failed read leaves no stale pages behind
    ahead->count = readRaw(page, count, ahead->pages.data(), page, context);
    ahead->first = page;
    std::memcpy(buffer, ahead->pages.data(), pageSize);
  } else {
    readRaw(page, 1, buffer, page, context);
  }
  if (dbKey != 0 && page != 0) {
    decodePage(dbKey, page, buffer, pageSize);
  }
}

void FileState::readPart(std::uint32_t page, std::uint32_t offset, std::uint32_t length, std::uint8_t* out,
                         const Message& context) const {
  if (page >= pageCount) beyondEnd(page, context);
  if (offset > pageSize || length > pageSize - offset) damaged(page, context);
  if (dbKey != 0 && page != 0) {
    // An encoded page decodes only whole.
    std::vector<std::uint8_t> whole(pageSize);
    readPage(page, whole.data(), context);
    std::memcpy(out, whole.data() + offset, length);
    return;
  }
  const std::uint64_t at = static_cast<std::uint64_t>(page) * pageSize + offset;
  std::size_t done = 0;
  while (done < length) {
    int error = 0;
    const std::int64_t n = readAt(file, out + done, length - done, at + done, error);
    if (n < 0) {
      fail(cannotReadPage(page, name, error));
    }
    if (n == 0) beyondEnd(page, context);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace dravelo::access::detail

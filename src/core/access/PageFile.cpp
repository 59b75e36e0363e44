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

#include "access/FileState.h"
#include "access/Rc4.h"

namespace dravelo::access::detail {

namespace {

Database::FileStatus StatusFrom(const struct stat& st) {
  Database::FileStatus status;
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.inode = static_cast<std::uint64_t>(st.st_ino);
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.mtimeSeconds = st.st_mtim.tv_sec;
  status.mtimeNanoseconds = st.st_mtim.tv_nsec;
  return status;
}

}  // namespace

FileState::~FileState() {
  if (fd >= 0) ::close(fd);
}

void FileState::Fail(const std::string& what) const { throw AccessError(name + ": " + what); }

void FileState::Damaged(std::uint32_t page, std::string_view context) const {
  Fail("damaged page " + std::to_string(page) + " (" + std::string(context) + ")");
}

void FileState::BeyondEnd(std::uint32_t page, std::string_view context) const {
  Fail("page " + std::to_string(page) + " (" + std::string(context) +
       ") lies beyond the end of the file; the file is damaged or truncated");
}

void FileState::Open(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; reads of regular files ignore it.
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) Fail(std::string("cannot open the file: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) Fail(std::string("cannot read the file: ") + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) Fail("is a folder, not an Access database");
  if (!S_ISREG(st.st_mode)) Fail("not an Access database (not a regular file)");
  fileSize = static_cast<std::uint64_t>(st.st_size);
  if (fileSize == 0) Fail("not an Access database (the file is empty)");
}

void FileState::ReadHead(std::uint8_t* header, std::size_t headerSize) const {
  std::size_t got = 0;
  while (got < headerSize) {
    const ssize_t n = ::pread(fd, header + got, headerSize - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(std::string("cannot read the file: ") + (n < 0 ? std::strerror(errno) : "unexpected end"));
    got += static_cast<std::size_t>(n);
  }
}

Database::FileStatus FileState::Status() const {
  struct stat st {};
  if (::fstat(fd, &st) != 0) Fail(std::string("cannot read the file: ") + std::strerror(errno));
  return StatusFrom(st);
}

bool FileState::StatusOf(const std::string& path, Database::FileStatus& status, int& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    return false;
  }
  status = StatusFrom(st);
  return true;
}

std::uint32_t FileState::ReadRaw(std::uint32_t first, std::uint32_t count, std::uint8_t* out, std::uint32_t page,
                                 std::string_view context) const {
  const off_t offset = static_cast<off_t>(first) * pageSize;
  const std::size_t want = static_cast<std::size_t>(count) * pageSize;
  std::size_t done = 0;
  while (done < want) {
    const ssize_t n = ::pread(fd, out + done, want - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot read page " + std::to_string(page) + ": " + std::strerror(errno));
    }
    if (n == 0) break;  // the file ends (or shrank while open)
    done += static_cast<std::size_t>(n);
  }
  const auto whole = static_cast<std::uint32_t>(done / pageSize);
  if (whole == 0) BeyondEnd(page, context);
  return whole;
}

void FileState::ReadPage(std::uint32_t page, std::uint8_t* buffer, std::string_view context) const {
  constexpr std::uint32_t kAheadPages = 16;
  constexpr std::uint32_t kSequentialGap = 8;  // a page this close after the last one counts as a scan
  if (page >= pageCount) BeyondEnd(page, context);
  if (page >= aheadFirst_ && page - aheadFirst_ < aheadCount_) {
    std::memcpy(buffer, ahead_.data() + static_cast<std::size_t>(page - aheadFirst_) * pageSize, pageSize);
  } else if (page > lastPage_ && page - lastPage_ <= kSequentialGap) {
    const std::uint32_t count = std::min(kAheadPages, pageCount - page);
    ahead_.resize(static_cast<std::size_t>(kAheadPages) * pageSize);
    aheadCount_ = 0;  // a failed read leaves no stale pages behind
    aheadCount_ = ReadRaw(page, count, ahead_.data(), page, context);
    aheadFirst_ = page;
    std::memcpy(buffer, ahead_.data(), pageSize);
  } else {
    ReadRaw(page, 1, buffer, page, context);
  }
  lastPage_ = page;
  if (dbKey != 0 && page != 0) {
    DecodePage(dbKey, page, buffer, pageSize);
  }
}

}  // namespace dravelo::access::detail

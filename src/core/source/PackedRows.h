#pragma once
// Internal: rows of values kept in one byte buffer, a tag byte and a short payload per value,
// so that a materialised result or the measurement index costs a few bytes per value instead
// of a full access::Value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "access/AccessFile.h"

namespace dravelo::source::detail {

class PackedRows {
 public:
  // Starts a new row; the values that follow belong to it.
  void beginRow();
  void append(const access::Value& value);
  // A value kept as the place of its row, to be read from the file again when asked for (a long
  // value). get() and readRow() give it as Unsupported; deferred() gives the place.
  void appendDeferred(access::RowPlace place);
  std::optional<access::RowPlace> deferred(std::size_t row, std::size_t column) const;
  // Room for `rows` rows of `bytes` bytes in all, so a large result is not copied as it grows.
  void reserve(std::size_t rows, std::size_t bytes);

  std::size_t rowCount() const { return m_rowStart.size(); }
  // Decodes one value; `column` must be below the number of values of the row.
  access::Value get(std::size_t row, std::size_t column) const;
  bool isNull(std::size_t row, std::size_t column) const;
  // Decodes `count` values of a row into `out`.
  void readRow(std::size_t row, std::size_t count, std::vector<access::Value>& out) const;

 private:
  const unsigned char* seek(std::size_t row, std::size_t column) const;

  std::string m_data;
  std::vector<std::uint64_t> m_rowStart;
};

}  // namespace dravelo::source::detail

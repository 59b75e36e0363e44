#pragma once
// Internal: what a table definition says about its columns, shared by the definition parser
// (TableDefinition.cpp), the catalog and the row decoder.
#include <cstdint>

#include "access/AccessFile.h"

namespace dravelo::access::detail {

// Bytes a fixed-length value of this type takes in a row (0: not fixed-size). Inline: the row
// decoder asks it for every fixed-length value.
inline std::uint32_t fixedSize(const ColumnLayout& c) {
  switch (static_cast<ColumnType>(c.type)) {
    case ColumnType::Byte:
      return 1;
    case ColumnType::Integer:
      return 2;
    case ColumnType::Long:
    case ColumnType::Single:
      return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::BigInt:
      return 8;
    case ColumnType::Guid:
      return 16;
    case ColumnType::Numeric:
      return 17;
    default:
      return 0;
  }
}

// Sets the type a column is read as, and whether the reader can decode it.
void setColumnType(ColumnInfo& info, std::uint8_t typeCode);

}  // namespace dravelo::access::detail

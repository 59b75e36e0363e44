#pragma once
// Internal: the catalog (MSysObjects) of an opened file: its local and linked tables, and the
// table definitions read from it so far (Catalog.cpp).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "access/AccessFile.h"

namespace dravelo::access {

namespace detail {
constexpr std::uint32_t kCatalogPage = 2;  // where MSysObjects' definition always starts
}  // namespace detail

// A crafted catalog can hold many entries, with names of their own, that point at one
// definition, or at definitions that all continue into one long chain of pages. So that
// looking up every entry stays linear in the size of the file, names are found through an
// index, each definition is read once (its error too), and a continuation page belongs to
// one definition only.
struct Database::Definitions {
  struct Read {
    std::size_t entry = 0;  // the first catalog entry that points at the definition
    bool done = false;
    std::shared_ptr<const Table> table;  // null after an error
    Message error;
  };
  // Every local table of the catalog, system tables too: those the user sees are in `m_tables`.
  std::vector<TableInfo> entries;
  std::vector<RowPlace> catalogRows;  // per catalog entry: its row of MSysObjects
  std::shared_ptr<const Table> catalog;
  int propertiesColumn = -1;                                       // LvProp of MSysObjects, where there is one
  std::unordered_map<std::string, std::size_t> firstByName;        // folded name -> catalog entry
  std::unordered_map<std::string, std::size_t> linkedByName;       // folded name -> linked table
  std::vector<std::size_t> readOf;                                 // per catalog entry: its definition in `reads`
  std::vector<Read> reads;                                         // one per definition page
  std::unordered_map<std::uint32_t, std::uint32_t> continuedFrom;  // continuation page -> definition page
  std::mutex reading;  // definitions are looked up from more than one thread (the measurement index's)

  // Reads the catalog of `db`'s file into `db`: its tables, its linked tables and this index.
  static void readCatalog(Database& db);
};

}  // namespace dravelo::access

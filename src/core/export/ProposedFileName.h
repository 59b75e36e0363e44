#pragma once
// The file name proposed for a customer's export, made from its company name.
#include <cstddef>
#include <string>

namespace dravelo::exporter {

// The longest proposed name, in bytes: with ".sqlite" and SQLite's "-journal" after it, it fits
// the 255 bytes a file name may have, so that a reader may still write to the file.
inline constexpr std::size_t kMaxProposedNameBytes = 255 - 7 - 8;

// The file name (no folder, no extension) proposed for a company name: accents removed,
// full stops and blanks removed, characters not allowed in a file name (control characters
// among them) replaced by "_", cut at a character boundary to kMaxProposedNameBytes bytes; a
// name Windows gives a device ("CON") gets a "_" after it.
std::string proposedFileName(const std::string& companyName);

}  // namespace dravelo::exporter

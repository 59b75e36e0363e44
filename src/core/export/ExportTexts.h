#pragma once
// What the export tells the user: its status texts, its completion, and counts in Czech.
#include <cstdint>
#include <string>

namespace dravelo::exporter {

inline constexpr const char* kStatusAppliances = "Export spotřebičů";
inline constexpr const char* kStatusMeasurements = "Export měření";
inline constexpr const char* kCompleted = "Konverze je dokončena.";
// The start of the last line of a failed run's message, which says what became of the target.
inline constexpr const char* kNotCompleted = "Export nebyl dokončen.";
inline constexpr const char* kInterrupted = "Export byl přerušen.";

// "18 987": groups of three digits joined by a no-break space (U+00A0), so that a number
// never breaks across lines.
std::string groupedNumber(std::int64_t number);

// "1 spotřebič", "3 spotřebiče", "12 spotřebičů", "1 200 spotřebičů" (digits grouped).
std::string applianceCountText(std::int64_t count);

}  // namespace dravelo::exporter

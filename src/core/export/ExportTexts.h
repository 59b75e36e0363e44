#pragma once
// What the export tells the user: its status texts and its completion.

namespace dravelo::exporter {

inline constexpr const char* kStatusAppliances = "Export spotřebičů";
inline constexpr const char* kStatusMeasurements = "Export měření";
inline constexpr const char* kCompleted = "Konverze je dokončena.";
// The start of the last line of a failed run's message, which says what became of the target.
inline constexpr const char* kNotCompleted = "Export nebyl dokončen.";
inline constexpr const char* kInterrupted = "Export byl přerušen.";

}  // namespace dravelo::exporter

#pragma once
// What the export tells the user, in Czech: its status texts and its completion, as the
// catalogue (ExportMessages.h) holds them.
#include "export/ExportMessages.h"

namespace dravelo::exporter {

inline constexpr const char* kStatusAppliances = texts::kStatusAppliances.czech[0];
inline constexpr const char* kStatusMeasurements = texts::kStatusMeasurements.czech[0];
inline constexpr const char* kCompleted = texts::kCompleted.czech[0];
inline constexpr const char* kInterrupted = texts::kInterrupted.czech[0];

}  // namespace dravelo::exporter

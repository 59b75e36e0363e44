#pragma once
// The rows of the target file: which source columns each target row takes, in what form, and
// the INSERT statements that write them. "?" in a statement stands where a value is bound.
#include <DraveloVersion.h>  // generated from CMakeLists.txt

#include <cstdint>
#include <string>
#include <vector>

#include "export/BackgroundWriter.h"
#include "source/SourceDatabase.h"
#include "sqlite/SqliteDatabase.h"

namespace dravelo::exporter {

// Stored in the settings row "Verze" of every file and shown in the window caption.
inline constexpr const char* kVersion = DRAVELO_VERSION_DASHED;

// The statement of one appliance row, and its values read from the current row of an appliance
// result, in statement order: the values SQLite stores for the literals that sqlText, sqlNumber
// and sqlDecimal write (SqlLiterals.h), bound with their types.
const std::string& applianceInsert();
class ApplianceValues {
 public:
  explicit ApplianceValues(const source::SourceQuery& appliances);
  void read(RowBatch& row);

 private:
  const source::SourceQuery& m_appliances;
  std::vector<const source::SourceField*> m_fields;  // each looked up when first read
  std::string m_scratch;
};
// The Spotrebic columns an appliance row takes, and its Id: the only ones the export reads.
std::vector<std::string> applianceColumnNames();

// The columns of a measurement result, looked up once per result rather than once per row.
struct MeasurementColumns {
  explicit MeasurementColumns(const source::SourceQuery& measurements);
  const source::SourceField &prohlidka, &pznKProhlidce, &izOdpor, &odporOchrVodice, &dotykProud, &rozdilProud,
      &nahradUnikProud, &datum, &datumPristi, &zkouskaChodu, &pznZkouskaChodu, &revTechnik, &merPristroj,
      &celkoveHodnoceni;
  mutable std::string scratch;  // a formatted value on its way into the row
};

// The statement of one measurement row, and its values for the appliance numbered `applianceId`
// in the target, as the literals of sqlText, sqlNumber, sqlNonZero, sqlBoolean and sqlDate store.
const std::string& measurementInsert();
void measurementValues(const MeasurementColumns& columns, std::int32_t applianceId, RowBatch& row);

// Writes one settings row; the value is cut to its first 50 characters (code points).
void writeSetting(SqliteDatabase& target, const std::string& key, const std::string& value);

// Writes the settings rows that follow "Verze": the customer's, read from the current row of
// the customer row result (a missing column value, or no row at all, gives an empty text).
void writeCustomerSettings(SqliteDatabase& target, const source::SourceQuery& customer);
// The Zakaznik columns the settings rows take: the only ones the export reads.
std::vector<std::string> customerColumnNames();

// How many settings rows a file holds: "Verze" and the customer's.
int settingsRowCount();

}  // namespace dravelo::exporter

#pragma once
// The customer export run: one customer of the open source database into a new SQLite file.
// The window, the command-line tool and the tests drive the same run through TExportWindow.
#include <cstdint>
#include <memory>
#include <string>

#include "source/AdoData.h"
#include "sqlite/SQLiteWrap.h"

namespace dravelo::exporter {

// Stored in the settings row "Verze" of every file and shown in the window caption.
inline constexpr const char* VERZE = "2026-06-22";

// The window operations the run uses, and nothing else of the window.
class TExportWindow {
 public:
  virtual ~TExportWindow() = default;
  virtual void SetStatusText(const std::string& text) = 0;  // "" clears La_Stav
  virtual void SetProgressVisible(bool visible) = 0;        // ProgressBar1 shown/hidden
  virtual void SetProgressMax(int maximum) = 0;
  virtual void SetProgressPosition(int position) = 0;
  virtual int ProgressPosition() const = 0;
  virtual void SetSaveEnabled(bool enabled) = 0;            // Tl_UlozitZakaznika
  // Let the window process pending events. Nothing is being written to the target meanwhile.
  virtual void ProcessMessages() = 0;
  // The same while the run waits for the disk or reads for long, between its own steps; a window
  // may tell the two apart, most need not. The target may be in use by the run's second thread.
  virtual void ProcessMessagesWhileBusy() { ProcessMessages(); }
  virtual void Informace(const std::string& text) = 0;      // modal information box
};

// One exported appliance: its Id in the target file and in the source.
struct TExportovanySpotrebic {
  std::int32_t NoveId;
  std::int32_t PuvodniId;
};

// What a finished run wrote, for the command-line tool's final line.
struct ExportSummary {
  int appliances = 0;
  int measurements = 0;
};

// Exports the customer `customerId` (the decimal text of its Id) into a new SQLite file at
// `targetPath` (UTF-8). CilovaDatabaze holds the target from its opening to the end of the
// run and is reset on every way out. The rows are written in one transaction that is committed
// on every way out, so after a failure the file keeps the schema and every row written before
// it. They are written on a second thread while the next ones are read; what the window is
// told, and the failure reported, are as if the run wrote each row before reading the next.
// Every failure leaves as an exception (ESQLiteException, source::EDatabaseError,
// EConvertError); a failure before the target is opened creates no file.
ExportSummary ExportovatZakaznika(TExportWindow& window, source::TADODataSet& ADODataSet_Funkce,
                                  std::unique_ptr<TSQLiteDatabase>& CilovaDatabaze,
                                  const std::string& targetPath, const std::string& customerId);

// Writes one settings row; the value is cut to its first 50 characters (code points).
void UlozitNastaveni(TSQLiteDatabase& CilovaDatabaze, const std::string& key, const std::string& value);

// The file name (no folder, no extension) proposed for a company name: accents removed,
// full stops and blanks removed, characters not allowed in a file name replaced by "_".
std::string NavrzenyNazevSouboru(const std::string& firma);

}  // namespace dravelo::exporter

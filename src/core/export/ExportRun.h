#pragma once
// The customer export run: one customer of the open source database into a new SQLite file.
// The window, the command-line tool and the tests drive the same run through TExportWindow.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "source/AdoData.h"
#include "sqlite/SQLiteWrap.h"

namespace dravelo::exporter {

// Stored in the settings row "Verze" of every file and shown in the window caption.
inline constexpr const char* VERZE = "2026-06-22";

// The stages of a run, for a caller that follows it (the command-line tool's test hook).
enum class ExportPhase { Schema, Appliances, Measurements, Settings, Publishing };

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
  // Asked between batches of rows: true ends the run with EExportInterrupted (a stop signal).
  virtual bool StopRequested() { return false; }
  virtual void PhaseStarted(ExportPhase) {}
};

// The run was stopped because the caller asked (StopRequested); the message says what became
// of the target.
class EExportInterrupted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The run ran out of memory ("Nedostatek paměti.").
class EOutOfMemory : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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
// `targetPath` (UTF-8). The file is written under a temporary name beside the target and put
// under the target's name only when it is finished, checked and on the disk (TTargetFile): the
// name holds the finished export, or what it held before. An existing file is replaced only
// with `nahraditExistujici`, and never when it is the source itself or in use by another
// program. The run reads one state of the source (TSourceHold). CilovaDatabaze holds the open
// temporary file and is reset on every way out. The rows are written on a second thread while
// the next ones are read; what the window is told, and the failure reported, are as if the run
// wrote each row before reading the next. Every failure leaves as an exception
// (ESQLiteException, source::EDatabaseError, EConvertError, ETargetError, EExportInterrupted,
// EOutOfMemory) whose last line says what became of the target ("Export nebyl dokončen.
// Cílový soubor nebyl vytvořen." or "... Původní soubor „…“ zůstal beze změny.").
ExportSummary ExportovatZakaznika(TExportWindow& window, source::TADODataSet& ADODataSet_Funkce,
                                  std::unique_ptr<TSQLiteDatabase>& CilovaDatabaze,
                                  const std::string& targetPath, const std::string& customerId,
                                  bool nahraditExistujici = false);

// The start of the last line of a failed run's message.
inline constexpr const char* kNedokonceno = "Export nebyl dokončen.";
inline constexpr const char* kPreruseno = "Export byl přerušen.";

// "1 spotřebič", "3 spotřebiče", "12 spotřebičů".
std::string PocetSpotrebicu(std::int64_t pocet);

// Writes one settings row; the value is cut to its first 50 characters (code points).
void UlozitNastaveni(TSQLiteDatabase& CilovaDatabaze, const std::string& key, const std::string& value);

// The longest proposed name, in bytes: with ".sqlite" and SQLite's "-journal" after it, it fits
// the 255 bytes a file name may have, so that a reader may still write to the file.
inline constexpr std::size_t kNejdelsiNazev = 255 - 7 - 8;

// The file name (no folder, no extension) proposed for a company name: accents removed,
// full stops and blanks removed, characters not allowed in a file name (control characters
// among them) replaced by "_", cut at a character boundary to kNejdelsiNazev bytes.
std::string NavrzenyNazevSouboru(const std::string& firma);

}  // namespace dravelo::exporter

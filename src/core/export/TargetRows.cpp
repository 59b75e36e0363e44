/*
 * Converts source fields into rows of the SQLite target, in two ways. Appliances and measurements
 * go value by value into a RowBatch, to be bound to the texts from applianceInsert and
 * measurementInsert; settings are written at once through a Statement of their own. The put
 * helpers choose between null, a bare number and text from the field's typed value, and each adds
 * exactly one value to the row. Values are matched to placeholders by position alone, so an insert
 * text and the code that fills its row must change together.
 */
#include "export/TargetRows.h"

#include <array>
#include <charconv>
#include <iterator>
#include <string_view>
#include <variant>

#include "common/AccessDate.h"
#include "common/NumberFormat.h"
#include "common/Utf8.h"
#include "export/SqlLiterals.h"
#include "sqlite/Statement.h"

namespace dravelo::exporter {

namespace {

// Appliance columns written with sqlText / sqlNumber / sqlDecimal, in statement order; the
// two counters that are written plus one are marked separately.
enum class Form { Text, Integer, Decimal, PlusOne };
struct ApplianceColumn {
  const char* name;
  Form form;
};
// The insert names no target columns, so this order must be that of the table's columns after the
// first, which gets NULL. applianceInsert makes one placeholder per entry and
// ApplianceValues::read puts one value per entry, so adding or moving an entry changes both at
// once.
const ApplianceColumn kApplianceColumns[] = {
    {"Nazev", Form::Text},         {"Typ", Form::Text},           {"Vyrobce", Form::Text},
    {"KodRFID", Form::Text},       {"CarovyKod", Form::Text},     {"InventarniCislo", Form::Text},
    {"VyrobniCislo", Form::Text},  {"Budova", Form::Text},        {"Mistnost", Form::Text},
    {"HmotnaOdpoved", Form::Text}, {"RokVyroby", Form::Integer},  {"JmenNapeti", Form::Integer},
    {"JmenProud", Form::Decimal},  {"JmenPrikon", Form::Integer}, {"DelkaSitPrivodu", Form::Decimal},
    {"SkupPouz", Form::Text},      {"TridaOchrany", Form::Text},  {"TypNepripevSpotreb", Form::PlusOne},
    {"Sestava", Form::PlusOne},    {"Poznamka", Form::Text},
};

// Settings rows after "Verze": key and source column; no column means the country constant.
struct Setting {
  const char* key;
  const char* column;
};
const Setting kSettings[] = {
    {"Nazev", "Firma"},         {"UliceCislo", "Ulice"},
    {"Mesto", "Mesto"},         {"PSC", "PSC"},
    {"Stat", nullptr},          {"ICO", "IC"},
    {"Osoba", "Osoba"},         {"Tel", "Tel"},
    {"Email", "Email"},         {"Poznamka1", "Poznamka1"},
    {"Poznamka2", "Poznamka2"},
};
const char* const kCountry = "Česká republika";

const char* const kApplianceHead = "INSERT INTO spotrebice VALUES(NULL, ";
const char* const kMeasurementHead =
    "INSERT INTO mereni (Spotrebic_id, Revize_Zkouska, Prohlidka, PznKProhlidce, IzOdpor, "
    "OdporOchrVodice, DotykProud, RozdilProud, NahradUnikProud, Datum, DatumPristi, ZkouskaChodu, "
    "PznZkouskaChodu, RevTechnik, MerPristroj, MerPristroj2, CelkoveHodnoceni)  VALUES(";
const char* const kSettingHead = "INSERT INTO nastaveni(Klic, Hodnota) VALUES(";
const char* const kTail = ");";

// Built once and kept. Its only question marks are the two placeholders, which writeSetting relies
// on when it puts literals in their place.
const std::string& settingInsert() {
  static const std::string kText = std::string(kSettingHead) + "?" + ", " + "?" + kTail;
  return kText;
}

// The decimal text form of a whole number, as the text form of its column gives it.
std::string_view digitsOf(std::int64_t value, std::array<char, 24>& buffer) {
  // The conversion cannot run out of room: the longest 64-bit value, -9223372036854775808, takes
  // 20 of the 24 characters. The returned view points into the caller's buffer and is good only as
  // long as that is.
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

// The text form of a column's value (SourceField::asText): the typed value's own text where it
// has one, without a copy.
std::string_view textOf(const source::SourceField& f, const source::FieldValue& v, std::string& scratch,
                        std::array<char, 24>& digits) {
  if (const auto* text = std::get_if<std::string_view>(&v)) return *text;
  if (const auto* decimal = std::get_if<source::DecimalText>(&v)) return decimal->text;
  if (const auto* whole = std::get_if<std::int64_t>(&v)) return digitsOf(*whole, digits);
  // Null becomes an empty text here, which putNonZero counts on; the other callers test for null
  // first.
  if (std::holds_alternative<std::monostate>(v)) return {};
  return f.asText(scratch);
}

// sqlText: the text form, as text.
void putText(RowBatch& row, const source::SourceField& f, std::string& scratch) {
  // Declared here because the text handed to the row may be a view into it.
  std::array<char, 24> digits;
  const source::FieldValue v = f.value(scratch);
  // Without this test a null would reach the row as an empty text, and the two could no longer be
  // told apart.
  if (std::holds_alternative<std::monostate>(v)) return row.null();
  row.text(textOf(f, v, scratch, digits));
}

// sqlDecimal of a text form that is not null: spaces removed, the separator as a point.
void putDecimal(RowBatch& row, std::string_view text) {
  std::string& bytes = row.bytes();
  // The text is built in place at the end of the batch's bytes, and everything from this position
  // on becomes the value. For example, "1 234,5" is appended as "1234.5".
  const std::size_t start = bytes.size();
  appendDecimalText(bytes, text);
  row.textFrom(start);
}

// sqlNumber: a plain integer bare, anything else as sqlDecimal.
void putNumber(RowBatch& row, const source::SourceField& f, std::string& scratch) {
  std::array<char, 24> digits;
  const source::FieldValue v = f.value(scratch);
  if (std::holds_alternative<std::monostate>(v)) return row.null();
  // A whole number skips the text form altogether. Otherwise a text such as "-12" still goes in as
  // a number, while "2,5" becomes the text "2.5".
  if (const auto* whole = std::get_if<std::int64_t>(&v)) return row.integer(*whole);
  const std::string_view text = textOf(f, v, scratch, digits);
  if (isPlainInteger(text)) return row.numberText(text);
  putDecimal(row, text);
}

// sqlDecimal of the text form.
void putDecimalOf(RowBatch& row, const source::SourceField& f, std::string& scratch) {
  std::array<char, 24> digits;
  const source::FieldValue v = f.value(scratch);
  if (std::holds_alternative<std::monostate>(v)) return row.null();
  putDecimal(row, textOf(f, v, scratch, digits));
}

// sqlNonZero of the text form (empty when null).
void putNonZero(RowBatch& row, const source::SourceField& f, std::string& scratch) {
  std::array<char, 24> digits;
  const source::FieldValue v = f.value(scratch);
  const std::string_view text = textOf(f, v, scratch, digits);
  // Both a null field, whose text is empty, and a zero end as NULL. A text that is not a number
  // throws ConvertError here, before anything is added to the row.
  if (isNullAsNonZero(text)) return row.null();
  putDecimal(row, text);
}

void putBoolean(RowBatch& row, const source::SourceField& f) {
  const bool value = f.asBool();
  if (f.isNull()) return row.null();
  row.integer(value ? 1 : 0);
}

void putDate(RowBatch& row, const source::SourceField& f) {
  const double day = f.asDayNumber();
  if (f.isNull()) return row.null();
  std::string& bytes = row.bytes();
  const std::size_t start = bytes.size();
  bytes += formatAccessDateIso(day);
  row.textFrom(start);
}

}  // namespace

const std::string& applianceInsert() {
  static const std::string kText = [] {
    std::string sql = kApplianceHead;
    for (std::size_t i = 0; i < std::size(kApplianceColumns); ++i) sql += i == 0 ? "?" : ", ?";
    return sql + kTail;
  }();
  return kText;
}

// The field pointers start out null and are filled by the first read.
ApplianceValues::ApplianceValues(const source::SourceQuery& appliances)
    : m_appliances(appliances), m_fields(std::size(kApplianceColumns), nullptr) {}

void ApplianceValues::read(RowBatch& row) {
  for (std::size_t i = 0; i < std::size(kApplianceColumns); ++i) {
    const ApplianceColumn& c = kApplianceColumns[i];
    // Looked up by name for the first row only; later rows reuse the pointer, so the query's field
    // objects must stay where they are between rows.
    if (!m_fields[i]) m_fields[i] = &m_appliances.field(c.name);
    const source::SourceField& f = *m_fields[i];
    switch (c.form) {
      case Form::Text:
        putText(row, f, m_scratch);
        break;
      case Form::Integer:
        putNumber(row, f, m_scratch);
        break;
      case Form::Decimal:
        putDecimalOf(row, f, m_scratch);
        break;
      case Form::PlusOne: {
        // 64-bit, so that the largest 32-bit value plus one is still written correctly.
        const std::int64_t value = static_cast<std::int64_t>(f.asInt()) + 1;
        // Null stays null rather than being counted up; a stored 0 is written as 1.
        if (f.isNull()) {
          row.null();
        } else {
          row.integer(value);
        }
        break;
      }
    }
  }
}

std::vector<std::string> applianceColumnNames() {
  // "Id" is listed although read() puts no value for it: the insert has a fixed NULL in the first
  // place.
  std::vector<std::string> names = {"Id"};
  for (const ApplianceColumn& c : kApplianceColumns) names.emplace_back(c.name);
  return names;
}

// Finds the fields by name once, so that measurementValues needs no lookup per row.
MeasurementColumns::MeasurementColumns(const source::SourceQuery& m)
    : prohlidka(m.field("Prohlidka")),
      pznKProhlidce(m.field("PznKProhlidce")),
      izOdpor(m.field("IzOdpor")),
      odporOchrVodice(m.field("OdporOchrVodice")),
      dotykProud(m.field("DotykProud")),
      rozdilProud(m.field("RozdilProud")),
      nahradUnikProud(m.field("NahradUnikProud")),
      datum(m.field("Datum")),
      datumPristi(m.field("DatumPristi")),
      zkouskaChodu(m.field("ZkouskaChodu")),
      pznZkouskaChodu(m.field("PznZkouskaChodu")),
      revTechnik(m.field("RevTechnik")),
      merPristroj(m.field("MerPristroj")),
      celkoveHodnoceni(m.field("CelkoveHodnoceni")) {}

const std::string& measurementInsert() {
  // Seventeen columns but fifteen placeholders: Revize_Zkouska is fixed at 0 and MerPristroj2 at
  // NULL. measurementValues must put its fifteen values in this order, skipping those two.
  static const std::string kText = std::string(kMeasurementHead) + "?" + ", 0" + ", ?" + ", ?" + ", ?" + ", ?" + ", ?" +
                                   ", ?" + ", ?" + ", ?" + ", ?" + ", ?" + ", ?" + ", ?" + ", ?" + ", NULL" + ", ?" +
                                   kTail;
  return kText;
}

void measurementValues(const MeasurementColumns& c, std::int32_t applianceId, RowBatch& row) {
  // Changed through a const object, so two calls running at once must not share one
  // MeasurementColumns.
  std::string& scratch = c.scratch;
  row.integer(applianceId);
  putBoolean(row, c.prohlidka);
  putText(row, c.pznKProhlidce, scratch);
  putNumber(row, c.izOdpor, scratch);
  putNonZero(row, c.odporOchrVodice, scratch);
  putNonZero(row, c.dotykProud, scratch);
  putNonZero(row, c.rozdilProud, scratch);
  putNonZero(row, c.nahradUnikProud, scratch);
  putDate(row, c.datum);
  putDate(row, c.datumPristi);
  putBoolean(row, c.zkouskaChodu);
  putText(row, c.pznZkouskaChodu, scratch);
  putText(row, c.revTechnik, scratch);
  putText(row, c.merPristroj, scratch);
  putBoolean(row, c.celkoveHodnoceni);
}

void writeSetting(SqliteDatabase& target, const std::string& key, const std::string& value) {
  // Only the value is cut to 50, counted by utf8::length; the key is written whole.
  const std::string shortened = utf8::length(value) > 50 ? utf8::left(value, 50) : value;
  // Bound like every other row; the literals only make the statement a failure shows.
  const auto shown = [&] {
    const std::string literals[] = {sqlText(key, false), sqlText(shortened, false)};
    std::string sql;
    std::size_t next = 0;
    // Walks the statement's own text, not the result, so a question mark inside a value is copied
    // as it is and never taken for a placeholder.
    for (char c : settingInsert()) {
      if (c == '?') {
        sql += literals[next++];
      } else {
        sql += c;
      }
    }
    return sql;
  };
  Statement statement(target, settingInsert());
  // If the statement cannot be prepared or bound, the version with literals is executed instead.
  if (!statement.valid() || !statement.bindText(1, key) || !statement.bindText(2, shortened))
    return target.execute(shown());
  if (!statement.step()) throw target.stepFailure(shown());
}

void writeCustomerSettings(SqliteDatabase& target, const source::SourceQuery& customer) {
  for (const Setting& s : kSettings)
    writeSetting(target, s.key, s.column ? customer.field(s.column).asText() : kCountry);
}

std::vector<std::string> customerColumnNames() {
  std::vector<std::string> names;
  // The country row has no source column and is left out, which gives ten names for eleven
  // settings.
  for (const Setting& s : kSettings)
    if (s.column) names.emplace_back(s.column);
  return names;
}

// The extra row is "Verze", which writeCustomerSettings does not write: 1 + 11 = 12.
int settingsRowCount() { return 1 + static_cast<int>(std::size(kSettings)); }

}  // namespace dravelo::exporter

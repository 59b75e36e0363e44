#include "export/TargetRows.h"

#include <iterator>
#include <string_view>

#include "common/Utf8.h"
#include "export/SqlLiterals.h"

namespace dravelo::exporter {

namespace {

// Appliance columns written with SqlText / SqlCislo / SqlDesetinne, in statement order; the
// two counters that are written plus one are marked separately.
enum class Form { Text, Integer, Decimal, PlusOne };
struct ApplianceColumn {
  const char* name;
  Form form;
};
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

const std::string& settingInsert() {
  static const std::string text = std::string(kSettingHead) + "?" + ", " + "?" + kTail;
  return text;
}

// One row's literals, written over the strings of the row before: a statement's literals keep
// their place and their memory from row to row.
class RowLiterals {
 public:
  RowLiterals(std::vector<std::string>& literals, std::size_t count) : m_literals(literals) {
    m_literals.resize(count);
  }
  std::string& next() { return m_literals[m_next++]; }
  // A column's text form as the data set gives it, without a copy where it can.
  std::string_view text(const source::SourceField& f) { return f.asText(m_scratch); }

 private:
  std::vector<std::string>& m_literals;
  std::size_t m_next = 0;
  std::string m_scratch;
};

}  // namespace

const std::string& applianceInsert() {
  static const std::string text = [] {
    std::string sql = kApplianceHead;
    for (std::size_t i = 0; i < std::size(kApplianceColumns); ++i) sql += i == 0 ? "?" : ", ?";
    return sql + kTail;
  }();
  return text;
}

void applianceLiterals(const source::SourceQuery& appliances, std::vector<std::string>& literals) {
  RowLiterals row(literals, std::size(kApplianceColumns));
  for (const ApplianceColumn& c : kApplianceColumns) {
    const source::SourceField& f = appliances.field(c.name);
    switch (c.form) {
      case Form::Text:
        sqlTextInto(row.next(), row.text(f), f.isNull());
        break;
      case Form::Integer:
        sqlNumberInto(row.next(), row.text(f), f.isNull());
        break;
      case Form::Decimal:
        sqlDecimalInto(row.next(), row.text(f), f.isNull());
        break;
      case Form::PlusOne: {
        // 64-bit, so that the largest 32-bit value plus one is still written correctly.
        const std::int64_t value = static_cast<std::int64_t>(f.asInt()) + 1;
        sqlNumberInto(row.next(), std::to_string(value), f.isNull());
        break;
      }
    }
  }
}

std::vector<std::string> applianceColumnNames() {
  std::vector<std::string> names = {"Id"};
  for (const ApplianceColumn& c : kApplianceColumns) names.emplace_back(c.name);
  return names;
}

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
  static const std::string text = std::string(kMeasurementHead) + "?" + ", 0" + ", ?" + ", ?" + ", ?" + ", ?" + ", ?" +
                                  ", ?" + ", ?" + ", ?" + ", ?" + ", ?" + ", ?" + ", ?" + ", ?" + ", NULL" + ", ?" +
                                  kTail;
  return text;
}

void measurementLiterals(const MeasurementColumns& c, std::int32_t applianceId, std::vector<std::string>& literals) {
  RowLiterals row(literals, 15);
  const auto text = [&](const source::SourceField& f) { sqlTextInto(row.next(), row.text(f), f.isNull()); };
  const auto boolean = [&](const source::SourceField& f) { row.next() = sqlBoolean(f.asBool(), f.isNull()); };
  const auto date = [&](const source::SourceField& f) { sqlDateInto(row.next(), f.asDayNumber(), f.isNull()); };
  const auto nonZero = [&](const source::SourceField& f) { sqlNonZeroInto(row.next(), row.text(f)); };

  row.next() = std::to_string(applianceId);
  boolean(c.prohlidka);
  text(c.pznKProhlidce);
  sqlNumberInto(row.next(), row.text(c.izOdpor), c.izOdpor.isNull());
  nonZero(c.odporOchrVodice);
  nonZero(c.dotykProud);
  nonZero(c.rozdilProud);
  nonZero(c.nahradUnikProud);
  date(c.datum);
  date(c.datumPristi);
  boolean(c.zkouskaChodu);
  text(c.pznZkouskaChodu);
  text(c.revTechnik);
  text(c.merPristroj);
  boolean(c.celkoveHodnoceni);
}

void writeSetting(SqliteDatabase& target, const std::string& key, const std::string& value) {
  const std::string shortened = utf8::length(value) > 50 ? utf8::left(value, 50) : value;
  target.executeLiterals(settingInsert(), {sqlText(key, false), sqlText(shortened, false)});
}

void writeCustomerSettings(SqliteDatabase& target, const source::SourceQuery& customer) {
  for (const Setting& s : kSettings)
    writeSetting(target, s.key, s.column ? customer.field(s.column).asText() : kCountry);
}

std::vector<std::string> customerColumnNames() {
  std::vector<std::string> names;
  for (const Setting& s : kSettings)
    if (s.column) names.emplace_back(s.column);
  return names;
}

int settingsRowCount() { return 1 + static_cast<int>(std::size(kSettings)); }

}  // namespace dravelo::exporter

// Writes velka.mdb, the large source database of the benchmarks: 30 customers, one of them
// with 20,000 appliances and about ten inspections each, the others with 150 to 450
// appliances; about 220,000 measurements, 30 technicians and 40 instruments.
//
// The rows are written in the order in which a file that has grown over the years would hold
// them: appliances when they were first inspected, measurements on their inspection day, so
// that the measurements of one appliance lie far apart and the rows of different customers
// interleave. Deterministic: the same file on every build.
//
// Usage: make_velka_db OUTPUT.mdb BIG_CUSTOMER_ID [SCALE]
// SCALE (default 1) multiplies the big customer's appliances, and so its measurements: the
// same customers in a file about SCALE times as large, for measuring how the export grows; at
// most 64, the largest file that Jet 4 allows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "AccessWriter.h"
#include "SourceSchema.h"

using namespace dravelo::testsupport;

namespace {

constexpr int kCustomers = 30;
constexpr int kBigAppliances = 20000;
constexpr int kTechnicians = 30;
constexpr int kInstruments = 40;
// Each step of the scale adds about 33 MB: at 64 the file is 2,137,587,712 bytes, the largest
// under Jet 4's 2 GB (the writer refuses a larger file).
constexpr int kMaxScale = 64;

// Fixed-seed generator (xorshift64*), so the file is the same on every machine.
struct Rng {
  // Must not be 0: shifting and xoring zero gives zero again, and the generator would return 0 for
  // ever.
  std::uint64_t s;
  std::uint64_t next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 2685821657736338717ull;
  }
  // Reduces one draw modulo the width of the interval: range(150, 450) takes the remainder by 301,
  // 0 to 300, and adds 150. hi must not be below lo; with hi = lo - 1 the divisor is 0.
  int range(int lo, int hi) {  // inclusive
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  // Chance(5) is true for the draws 0 to 4 out of 0 to 99. It uses up a draw whatever the answer.
  bool Chance(int percent) { return range(0, 99) < percent; }
};

// Short name for the long row lists.
constexpr auto T = textOrNull;

const char* const kFirmy[] = {"Elektro Novák s.r.o.",
                              "Strojírny Šťastný a syn, a.s.",
                              "Pekárna U Zlatého klasu",
                              "Základní škola Žďár nad Sázavou",
                              "Truhlářství Řehoř",
                              "Hotel Černá hora, spol. s r.o.",
                              "Nemocnice Třebíč, p.o.",
                              "Městský úřad Hlinsko",
                              "Autoservis Dvořák",
                              "Kavárna Na Růžku",
                              "Tiskárna Horák & Bureš",
                              "Gymnázium Jihlava",
                              "Pila Kuchař",
                              "Sportovní hala Pardubice",
                              "Zámečnictví Jelínek",
                              "Domov pro seniory Lipová",
                              "Obchodní dům Koruna",
                              "Kadeřnictví Věra",
                              "Stavební firma Beneš a.s.",
                              "Knihovna Kutná Hora",
                              "Úřad práce Havlíčkův Brod",
                              "Pekařství Svoboda",
                              "Veterina Polička",
                              "Restaurace U Kapra",
                              "Mateřská škola Sluníčko",
                              "Čistírna oděvů Bílá",
                              "Lékárna U Anděla",
                              "Železářství Vlček",
                              "Kino Svratka",
                              "Průmyslový park Chrudim, a.s."};
const char* const kMesta[] = {"Brno",         "Ostrava", "Třebíč",    "Žďár nad Sázavou", "Hlinsko",
                              "Janské Lázně", "Jihlava", "Pardubice", "Chrudim",          "Kutná Hora"};
const char* const kJmena[] = {"Petr",   "Jana", "Jiří",  "Marie", "Tomáš",  "Eva",    "Pavel", "Lucie",
                              "Martin", "Věra", "Karel", "Hana",  "Ondřej", "Zdeňka", "Luboš"};
const char* const kPrijmeni[] = {"Novák",   "Dvořák", "Procházka", "Černý",   "Kučera", "Veselý", "Horák", "Němec",
                                 "Pokorný", "Marek",  "Růžička",   "Šťastný", "Bláha",  "Řehoř",  "Malý"};

// The sample database's kinds and a few more that larger firms have.
const std::vector<ApplianceKind> kKinds = [] {
  std::vector<ApplianceKind> kinds = applianceKinds();
  kinds.insert(kinds.end(), {{"Kompresor", "Airmaster 50", "Scheppach", 400, 4.1, 2200, "I", 2},
                             {"Tiskárna laserová", "LaserJet M404", "HP", 230, 3.0, 550, "I", 1},
                             {"Vysavač průmyslový", "NT 30/1", "Kärcher", 230, 6.1, 1380, "II", 2},
                             {"Ohřívač vody", "OKCE 80", "Družstevní závody Dražice", 230, 9.1, 2000, "I", 1}});
  return kinds;
}();
// main indexes this list and the four after it with literal bounds: range(0, 5) here, then 0 to 8,
// 0 to 4, 0 to 3 and 0 to 3. The bounds and the lists must change together.
const char* const kBudovy[] = {"Hlavní budova", "Dílna", "Sklad", "Administrativa", "Hala B", "Přístavba"};
const char* const kMistnosti[] = {"kancelář 101", "dílna 2",      "kuchyňka",   "sklad A",  "sborovna",
                                  "recepce",      "chodba 1. NP", "serverovna", "učebna 12"};
const char* const kSkupiny[] = {"A", "B", "C", "D", "E"};
const char* const kPoznamky[] = {"Poškozená izolace přívodu opravena.", "Štítek nečitelný",
                                 "Zapůjčeno na stavbu \"Lesní\"; vráceno.", "Vyměněna vidlice přívodu."};
const char* const kZavady[] = {"Prasklý kryt zásuvky", "Poškozený přívod", "Chybí štítek",
                               "Uvolněná svorka ochranného vodiče"};

struct Appliance {
  int customer = 0;
  int kind = 0;
  // Ascending and not empty: the latest first day main can draw lies in December 2024, before its
  // last day, so front() and back() are valid.
  std::vector<double> inspections;  // day numbers with the time of day
  double removed = 0;               // DatumVyrazeni; 0: in service
  int id = 0;                       // assigned in writing order
};

// One row to write, in the file's order of growth.
struct Event {
  double when;
  // Position in the vector of appliances, not the id in the file, which is not known until the
  // sorted events are written.
  int appliance;
  int inspection;  // -1: the appliance row itself
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT.mdb BIG_CUSTOMER_ID [SCALE]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const int big = std::atoi(argv[2]);
  if (big < 1 || big > kCustomers) {
    std::fprintf(stderr, "BIG_CUSTOMER_ID must lie between 1 and %d\n", kCustomers);
    return 2;
  }
  const int scale = argc == 4 ? std::atoi(argv[3]) : 1;
  if (scale < 1 || scale > kMaxScale) {
    std::fprintf(stderr, "SCALE must lie between 1 and %d\n", kMaxScale);
    return 2;
  }

  try {
    Rng rnd{0x5EEDDA7A2026ull};
    const double lastDay = dayNumber(2026, 6, 1);

    // Each customer is inspected once a year around its own month; the big one's round
    // takes several weeks.
    std::vector<Appliance> apps;
    for (int c = 1; c <= kCustomers; ++c) {
      const int count = c == big ? kBigAppliances * scale : rnd.range(150, 450);
      const int month = rnd.range(1, 12);
      for (int a = 0; a < count; ++a) {
        Appliance app;
        app.customer = c;
        app.kind = rnd.range(0, static_cast<int>(kKinds.size()) - 1);
        double day;
        int interval;  // days between inspections
        if (c == big) {
          // Registered during the first years, inspected yearly since.
          day = dayNumber(2013 + rnd.range(0, 2), month, 1) + rnd.range(0, 40);
          interval = 365;
        } else {
          // Added over the whole period, inspected every three to five years.
          day = dayNumber(2013 + rnd.range(0, 11), month, 1) + rnd.range(0, 10);
          interval = 365 * rnd.range(3, 5);
        }
        const int wanted = c == big ? rnd.range(9, 11) : 99;
        for (int k = 0; k < wanted && day <= lastDay; ++k) {
          app.inspections.push_back(day + rnd.range(28, 64) / 96.0);  // 7:00 to 16:00
          day += interval + rnd.range(-10, 10);
        }
        if (rnd.Chance(5)) app.removed = std::floor(app.inspections.back()) + rnd.range(30, 300);
        apps.push_back(std::move(app));
      }
    }

    std::vector<Event> events;
    for (int a = 0; a < static_cast<int>(apps.size()); ++a) {
      const auto& app = apps[static_cast<std::size_t>(a)];
      // The appliance row is entered just before its first inspection.
      events.push_back({app.inspections.front() - 0.001, a, -1});
      for (int k = 0; k < static_cast<int>(app.inspections.size()); ++k)
        events.push_back({app.inspections[static_cast<std::size_t>(k)], a, k});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) { return x.when < y.when; });

    WriterOptions options;
    options.compressUnicode = true;
    AccessWriter w(options);
    for (const TableData& t : sourceSchema()) w.addTable(t.name, t.columns);

    std::vector<std::string> osoby;
    for (int c = 1; c <= kCustomers; ++c) {
      const std::string osoba = std::string(kJmena[rnd.range(0, 14)]) + " " + kPrijmeni[rnd.range(0, 14)];
      osoby.push_back(osoba);
      const std::string mesto = kMesta[rnd.range(0, 9)];
      w.addRow("Zakaznik", {Cell::integer(c), T(kFirmy[c - 1]), T("Nádražní " + std::to_string(rnd.range(1, 2000))),
                            T(mesto), T(std::to_string(rnd.range(500, 799)) + " 0" + std::to_string(rnd.range(0, 9))),
                            T(std::to_string(rnd.range(10000000, 99999999))), T(osoba),
                            T("+420 " + std::to_string(rnd.range(200, 799)) + " " +
                              std::to_string(rnd.range(100, 999)) + " " + std::to_string(rnd.range(100, 999))),
                            rnd.Chance(70) ? T("info@zakaznik" + std::to_string(c) + ".cz") : Cell::null(),
                            rnd.Chance(50) ? T("Revize každý rok") : Cell::null(),
                            rnd.Chance(30) ? T("Klíče na vrátnici, kontakt přes recepci.") : Cell::null()});
    }
    for (int t = 1; t <= kTechnicians; ++t) {
      w.addRow(
          "RevTechnik",
          {Cell::integer(t),
           T(std::string(t % 3 == 0 ? "Ing. " : "") + kJmena[rnd.range(0, 14)] + " " + kPrijmeni[rnd.range(0, 14)]),
           T("č. " + std::to_string(rnd.range(100, 9999)) + "/" + std::to_string(rnd.range(2005, 2024)))});
    }
    // Invented makers and models.
    const char* const typy[] = {"VOLTIKA RZ 3300 Delta", "OHMIRA 2051", "ELPROM KontroTest II", "AMPERA TS 6500",
                                "IZOLEX SafeCheck PRO"};
    for (int p = 1; p <= kInstruments; ++p) {
      w.addRow("MerPristroj", {Cell::integer(p), T(typy[p % 5]), T("SN-" + std::to_string(rnd.range(100000, 999999))),
                               p % 4 == 0 ? Cell::null()
                                          : T("KL " + std::to_string(rnd.range(2015, 2025)) + "/" +
                                              std::to_string(rnd.range(1, 400)))});
    }

    int nextAppliance = 1;
    int nextMeasurement = 1;
    for (const Event& e : events) {
      Appliance& app = apps[static_cast<std::size_t>(e.appliance)];
      const ApplianceKind& k = kKinds[app.kind];
      const bool classI = std::string(k.trida) == "I";
      if (e.inspection < 0) {
        app.id = nextAppliance++;
        const int a = app.id;
        w.addRow("Spotrebic", {Cell::integer(a),
                               Cell::integer(app.customer),
                               T(k.nazev),
                               T(k.typ),
                               T(k.vyrobce),
                               a % 4 == 0 ? Cell::null() : T("E2801160600002" + std::to_string(40000 + a * 37)),
                               a % 3 == 0 ? Cell::null() : T("859" + std::to_string(100000000 + a * 7919)),
                               T("INV-" + std::to_string(1000 + a)),
                               T("SN" + std::to_string(rnd.range(100000, 999999))),
                               T(kBudovy[rnd.range(0, 5)]),
                               T(kMistnosti[rnd.range(0, 8)]),
                               a % 5 == 0 ? Cell::null() : T(osoby[static_cast<std::size_t>(app.customer - 1)]),
                               Cell::integer(rnd.range(1995, 2024)),
                               Cell::integer(k.napeti),
                               Cell::real(k.proud),
                               Cell::integer(k.prikon),
                               k.nepripev == 3 ? Cell::real(25) : Cell::real(rnd.range(15, 50) / 10.0),
                               T(kSkupiny[rnd.range(0, 4)]),
                               T(k.trida),
                               Cell::integer(k.nepripev),
                               Cell::integer(a % 7 == 0 ? 1 : 0),
                               rnd.Chance(10) ? T(kPoznamky[rnd.range(0, 3)]) : Cell::null(),
                               app.removed > 0 ? Cell::date(app.removed) : Cell::null()});
        continue;
      }
      const double date = app.inspections[static_cast<std::size_t>(e.inspection)];
      const bool ok = !rnd.Chance(5);
      const bool first = e.inspection == 0;
      w.addRow("Mereni",
               {Cell::integer(nextMeasurement++), Cell::integer(app.id), Cell::date(date),
                Cell::date(std::floor(date) + (classI ? 365 : 730)), Cell::boolean(true),
                ok ? (rnd.Chance(40) ? T("Bez závad, kryty a přívod v pořádku") : Cell::null())
                   : T(kZavady[rnd.range(0, 3)]),
                // Unused operands hold 0; about one row in a hundred leaves one empty.
                classI ? Cell::integer(rnd.range(50, 999)) : Cell::integer(0),
                classI ? Cell::integer(0) : Cell::integer(rnd.range(100, 999)),
                rnd.Chance(1) ? Cell::null() : Cell::integer(0), Cell::integer(0), Cell::integer(0),
                classI ? Cell::real(rnd.range(5, 290) / 1000.0) : Cell::null(),
                classI ? Cell::real(rnd.range(1, 90) / 100.0) : Cell::real(0),
                classI ? Cell::real(0) : Cell::real(rnd.range(1, 40) / 100.0), Cell::real(rnd.range(1, 30) / 100.0),
                Cell::real(0), classI ? Cell::real(rnd.range(10, 350) / 100.0) : Cell::real(0),
                classI ? Cell::real(0) : Cell::real(rnd.range(1, 50) / 100.0), Cell::boolean(true),
                ok ? Cell::null() : T("Chod bez závad"), Cell::boolean(ok),
                first && rnd.Chance(3) ? Cell::null() : Cell::integer(rnd.range(1, kTechnicians)),
                first && rnd.Chance(3) ? Cell::null() : Cell::integer(rnd.range(1, kInstruments))});
    }
    w.save(path);
    std::printf("%s: %d customers, %d appliances, %d measurements, customer %d has %d appliances\n", path.c_str(),
                kCustomers, nextAppliance - 1, nextMeasurement - 1, big, kBigAppliances * scale);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_velka_db: %s\n", e.what());
    return 1;
  }
  return 0;
}

// The sample database ukazka.mdb: a small, realistic record of appliance
// inspections for six Czech customers. Deterministic: the same file every build.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "AccessWriter.h"
#include "SourceSchema.h"

namespace dravelo::testsupport {

namespace {

// Small fixed pseudo-random sequence, so that the data looks varied but never changes.
struct Lcg {
  std::uint32_t s;
  // The unsigned multiplication wraps at 2^32 on every platform, which keeps the sequence
  // repeatable. The low 8 bits of such a generator repeat after at most 256 steps, so they are
  // dropped and bits 8 to 31 are returned.
  std::uint32_t next() {
    s = s * 1103515245u + 12345u;
    return (s >> 8) & 0xFFFFFF;
  }
  // Both ends are included: range(1, 3) adds next() % 3 to 1 and gives 1, 2 or 3. hi must not be
  // below lo; at hi == lo - 1 the divisor would be 0.
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)); }
};

// Short name for the long row lists.
constexpr auto T = textOrNull;

}  // namespace

void writeSampleDatabase(const std::string& path) {
  AccessWriter w;
  // The rows below are bare lists of cells, so each must keep the column order of its table in
  // sourceSchema(); a column moved there has to move here too.
  for (const TableData& t : sourceSchema()) w.addTable(t.name, t.columns);

  // The fields stand in the order of the Zakaznik columns after Id. An empty string here becomes a
  // null cell through T.
  struct Customer {
    const char* firma;
    const char* ulice;
    const char* mesto;
    const char* psc;
    const char* ic;
    const char* osoba;
    const char* tel;
    const char* email;
    const char* pozn1;
    const char* pozn2;
  };
  // A customer's Id is its place in this list plus one. The appliance loop counts with a fixed 6
  // and indexes this list with the result, so a shorter list would be read past its end and a
  // seventh customer would get no appliance.
  const std::vector<Customer> customers = {
      {"Elektro Novák s.r.o.", "Husova 12", "Brno", "602 00", "25512345", "Ing. Petr Novák", "+420 543 210 987",
       "novak@elektro-novak.cz", "Revize každý rok v březnu", ""},
      {"Strojírny Šťastný a syn, a.s.", "Průmyslová 1548/7", "Ostrava", "702 00", "45193410", "Jiří Šťastný",
       "596 123 456", "info@strojirny-stastny.cz", "", "Dílna ve 2. patře, klíče na vrátnici."},
      {"Pekárna „U Zlatého klasu“ / Dvůr: Kdy? Teď!", "Náměstí Míru 3", "Třebíč", "674 01", "12345678",
       "Marie Dvořáková", "568 840 111", "", "Provoz od 4:00", ""},
      {"Základní škola Žďár nad Sázavou", "Komenského 6", "Žďár nad Sázavou", "591 01", "70841292",
       "Mgr. Věra Kučerová", "566 625 100", "reditelna@zs-zdar.cz", "Revize o prázdninách", ""},
      {"Truhlářství Řehoř", "Lesní 221", "Hlinsko", "539 01", "87654321", "Karel Řehoř", "603 987 654", "", "", ""},
      {"Hotel Černá hora, spol. s r.o.", "Horní 88", "Janské Lázně", "542 25", "26012977", "Lucie Horáková",
       "499 875 111", "recepce@hotelcernahora.cz", "Kuchyně a prádelna", "Pokoje 101–135"},
  };
  for (std::size_t k = 0; k < customers.size(); ++k) {
    const Customer& c = customers[k];
    w.addRow("Zakaznik", {Cell::integer(static_cast<int>(k) + 1), T(c.firma), T(c.ulice), T(c.mesto), T(c.psc), T(c.ic),
                          T(c.osoba), T(c.tel), T(c.email), T(c.pozn1), T(c.pozn2)});
  }

  // The Ids 1 to 3 of these rows, and of the MerPristroj rows below, are what rnd.range(1, 3)
  // draws for the last two cells of a measurement. Change the rows and those ranges together.
  w.addRow("RevTechnik", {Cell::integer(1), T("Ing. Tomáš Procházka"), T("č. 1234/2019")});
  w.addRow("RevTechnik", {Cell::integer(2), T("Pavel Bláha"), T("IBZ E2/A 0815")});
  w.addRow("RevTechnik", {Cell::integer(3), T("Jana Malá"), T("č. 557/2021")});
  // Invented makers and models.
  w.addRow("MerPristroj", {Cell::integer(1), T("VOLTIKA RZ 3300 Delta"), T("19350871"), T("KL 2024/118")});
  w.addRow("MerPristroj", {Cell::integer(2), T("OHMIRA 2051"), T("OH-0442"), Cell::null()});
  w.addRow("MerPristroj", {Cell::integer(3), T("ELPROM KontroTest II"), T("P2-10931"), Cell::null()});

  const std::vector<ApplianceKind>& kinds = applianceKinds();
  // These arrays are indexed by a % 4, a % 6, a % 5 and a % 6, so each needs at least as many
  // entries as its divisor.
  const char* budovy[] = {"Hlavní budova", "Dílna", "Sklad", "Administrativa"};
  const char* mistnosti[] = {"kancelář 101", "dílna 2", "kuchyňka", "sklad A", "sborovna", "recepce"};
  const char* skupiny[] = {"A", "B", "C", "D", "E"};
  const char* pozn[] = {"",
                        "",
                        "",
                        "Poškozená izolace přívodu opravena.",
                        "Štítek nečitelný",
                        "Zapůjčeno na stavbu \"Lesní\"; vráceno.\r\nDruhý řádek poznámky."};

  // Both loops draw from this one generator, and each draw shifts all later ones: an added,
  // removed or reordered call changes the rest of the data. The draws inside a row are still
  // repeatable, because a braced list is evaluated from left to right.
  Lcg rnd{20260622};
  const int kAppliances = 80;
  // 60 appliances with four inspections, 20 with three: 300 measurements.
  int measurementId = 1;
  for (int a = 1; a <= kAppliances; ++a) {
    // Deals the customers out in turn: a = 6 gives 6, a = 7 gives 1 again. The room and the note
    // also go by a % 6, so all appliances of one customer share them.
    int customer = (a - 1) % 6 + 1;
    const ApplianceKind& k = kinds[static_cast<std::size_t>(rnd.range(0, static_cast<int>(kinds.size()) - 1))];
    int rok = rnd.range(2005, 2024);
    // True for a = 17, 34, 51 and 68. For 17 the date below is 2024-06-18; its day stays within 1
    // to 27, so it exists in any month.
    bool removed = a % 17 == 0;  // five appliances out of service
    std::string inv = "INV-" + std::to_string(1000 + a);
    w.addRow("Spotrebic", {Cell::integer(a),
                           Cell::integer(customer),
                           T(k.nazev),
                           T(k.typ),
                           T(k.vyrobce),
                           a % 4 == 0 ? Cell::null() : T("E2801160600002" + std::to_string(40000 + a * 37)),
                           a % 3 == 0 ? Cell::null() : T("859" + std::to_string(100000000 + a * 7919)),
                           T(inv),
                           T("SN" + std::to_string(rnd.range(100000, 999999))),
                           T(budovy[a % 4]),
                           T(mistnosti[a % 6]),
                           a % 5 == 0 ? Cell::null() : T(customers[static_cast<std::size_t>(customer - 1)].osoba),
                           Cell::integer(rok),
                           Cell::integer(k.napeti),
                           Cell::real(k.proud),
                           Cell::integer(k.prikon),
                           k.nepripev == 3 ? Cell::real(25) : Cell::real(rnd.range(15, 50) / 10.0),
                           T(skupiny[a % 5]),
                           T(k.trida),
                           Cell::integer(k.nepripev),
                           Cell::integer(a % 7 == 0 ? 1 : 0),
                           T(pozn[a % 6]),
                           removed ? Cell::date(dayNumber(2024, 1 + a % 12, 1 + a % 27)) : Cell::null()});
    int count = a <= 60 ? 4 : 3;
    // measurementId advances here but is never reset, so the Ids run on from one appliance to the
    // next.
    for (int m = 0; m < count; ++m, ++measurementId) {
      // One inspection a year from 2021 on, on the same month and day for an appliance: a = 1
      // gives June 4. Days stay within 1 to 28, valid in any month. The fraction counts quarter
      // hours, 96 to a day, so 28 to 64 means 7:00 to 16:00.
      double date = dayNumber(2021 + m, 1 + (a * 5) % 12, 1 + (a * 3) % 28) + rnd.range(28, 64) / 96.0;
      bool ok = rnd.range(0, 19) != 0;
      // Made a std::string to compare the characters; == on two const char* would compare
      // addresses.
      bool classI = std::string(k.trida) == "I";
      // The operands a measurement does not use hold 0, so that its sums have a value; a few
      // rows leave one empty, and that sum stays empty.
      bool gap = measurementId % 37 == 0;
      // The next inspection is due 365 days after the date without its time, which is one calendar
      // day short when a February 29 lies between. Where a cell is null instead of drawn, the
      // generator does not advance.
      w.addRow("Mereni", {Cell::integer(measurementId),
                          Cell::integer(a),
                          Cell::date(date),
                          Cell::date(std::floor(date) + 365),
                          Cell::boolean(true),
                          ok ? Cell::null() : T("Prasklý kryt zásuvky"),
                          classI ? Cell::integer(rnd.range(50, 999)) : Cell::integer(0),
                          classI ? Cell::integer(0) : Cell::integer(rnd.range(100, 999)),
                          gap ? Cell::null() : Cell::integer(0),
                          Cell::integer(0),
                          Cell::integer(0),
                          classI ? Cell::real(rnd.range(5, 290) / 1000.0) : Cell::null(),
                          classI ? Cell::real(rnd.range(1, 90) / 100.0) : Cell::real(0),
                          classI ? Cell::real(0) : Cell::real(rnd.range(1, 40) / 100.0),
                          Cell::real(rnd.range(1, 30) / 100.0),
                          Cell::real(0),
                          classI ? Cell::real(rnd.range(10, 350) / 100.0) : Cell::real(0),
                          classI ? (gap ? Cell::null() : Cell::real(0)) : Cell::real(rnd.range(1, 50) / 100.0),
                          Cell::boolean(true),
                          ok ? Cell::null() : T("Chod bez závad"),
                          Cell::boolean(ok),
                          m == 0 && a % 9 == 0 ? Cell::null() : Cell::integer(rnd.range(1, 3)),
                          m == 0 && a % 11 == 0 ? Cell::null() : Cell::integer(rnd.range(1, 3))});
    }
  }
  w.save(path);
}

}  // namespace dravelo::testsupport

// The points balance of a client as of today, over its documents and the points movements that add
// to or use up each document's points.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/use_table.h"
#include "notify/catalogue_site.h"  // tests/notify/
#include "notify/replies/points_balance.h"

namespace notify::replies {
namespace {

using data::Value;
using notify_test::day;

// The date GET_PUNTOS is asked for; a line dated after it, such as the 20th of December in the
// tests, is not applied to the balance.
const data::Date kToday = data::Date::from_ymd(2026, 12, 14);

// A movement line of `points` on document F-1 under concept `concept`, dated `date`; `annulled`
// marks its movement annulled.
struct Line {
  const char* concept_code;
  double points;
  Value date;
  // Stored as ANULADO on the movement's header row, so it annuls the whole movement and not just
  // its one detail line.
  int annulled = 0;
};

// A catalogue site with one client CL1 of HOTEL1, found by the key CLAVE1, and two point concepts:
// ACU with TIPO 0, which the tests treat as adding, and USO with TIPO 1, which they treat as using
// up.
struct PointsSite : notify_test::CatalogueSite {
  PointsSite() : CatalogueSite("points") {
    add("AGE_RES", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("CL1")}, {"NOMBRE", Value("Ana Soto")},
                    {"CLAVE", Value("CLAVE1")}});
    add("CONC_PTO", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("ACU")}, {"TIPO", Value(0)}});
    add("CONC_PTO", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("USO")}, {"TIPO", Value(1)}});
  }
  // The default date, the 1st of December, is earlier than every line the tests add, so each line
  // falls after its document.
  void document(const char* number, double registered, double left, Value date = day(2026, 12, 1)) {
    add("DOCUMENT", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value(number)}, {"AGE_RES", Value("CL1")},
                     {"FECHA", date}, {"REG_PTOS", Value(registered)}, {"SALDO_PTOS", Value(left)}});
  }
  void line(const char* document, const Line& l) {
    // Each line gets its own movement number, M-1, M-2 and so on, from a counter kept per site;
    // the header row and the detail row are tied together only by this number.
    const std::string movement = "M-" + std::to_string(++movements);
    add("AB_E_PTO", {{"NEGOCIO", Value("HOTEL1")}, {"MOVIMIENTO", Value(movement)}, {"AGE_RES", Value("CL1")},
                     {"FECHA", l.date}, {"CONCEPTO", Value(l.concept_code)}, {"ANULADO", Value(l.annulled)}});
    add("AB_D_PTO", {{"NEGOCIO", Value("HOTEL1")}, {"MOVIMIENTO", Value(movement)}, {"DOCUMENTO", Value(document)},
                     {"FECHA", l.date}, {"PUNTOS", Value(l.points)}});
  }
  // Opens every table afresh on each call, so a second call sees what the first one left in
  // TMP_PTO; `tmp_rows`, when given, receives TMP_PTO's row count after GET_PUNTOS.
  PointsBalance balance(const char* key, std::uint32_t* tmp_rows = nullptr) {
    const std::any owner;
    auto AGE_RES = data::USE(session, owner, "AGE_RES", "AGE_RES");
    auto DOCUMENT = data::USE(session, owner, "DOCUMENT", "DOCUMENT");
    auto AB_E_PTO = data::USE(session, owner, "AB_E_PTO", "AB_E_PTO");
    auto AB_D_PTO = data::USE(session, owner, "AB_D_PTO", "AB_D_PTO");
    // A second handle on AB_D_PTO, kept apart from the first because PointsTables takes both.
    auto xAB_D_PTO = data::USE(session, owner, "AB_D_PTO", "AB_D_PTO");
    auto CONC_PTO = data::USE(session, owner, "CONC_PTO", "CONC_PTO");
    auto TMP_PTO = data::USE(session, owner, "TMP_PTO.dbf", "TMP_1");
    auto TMP_PTO2 = data::USE(session, owner, "TMP_PTO2.DBF", "TMP_1");
    PointsTables tables{*AGE_RES, *DOCUMENT, *AB_E_PTO, *AB_D_PTO, *xAB_D_PTO, *CONC_PTO, *TMP_PTO, *TMP_PTO2};
    const PointsBalance result = GET_PUNTOS(tables, "HOTEL1", key, kToday);
    if (tmp_rows) {
      *tmp_rows = 0;
      for (TMP_PTO->GoTop(); !TMP_PTO->Eof(); TMP_PTO->Skip()) ++*tmp_rows;
    }
    return result;
  }
  int movements = 0;
};

TEST(PointsBalance, AddsAndUsesUpTheLinesOfEachDocumentUpToToday) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    double saldo, registrado;
    std::uint32_t rows;
  };
  // The worked numbers start from registered 100: adding 20 and using 50 gives 70; with the using
  // movement annulled only the 20 counts, giving 120; when the document is used down to 0 (100
  // minus 100), both totals stay 0 and TMP_PTO keeps no row.
  const std::vector<Case> cases = {
      {"one adding, one using", {{"ACU", 20, day(2026, 12, 2)}, {"USO", 50, day(2026, 12, 3)}}, 70, 100, 1},
      {"the using movement annulled", {{"ACU", 20, day(2026, 12, 2)}, {"USO", 50, day(2026, 12, 3), 1}}, 120, 100, 1},
      {"a line after today is not applied", {{"USO", 50, day(2026, 12, 20)}}, 100, 100, 1},
      {"a balance of 0 adds nothing, not even its registered points", {{"USO", 100, day(2026, 12, 2)}}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh site per case, so the movement numbering and every table start empty.
    PointsSite site;
    site.document("F-1", 100, 50);
    for (const Line& l : c.lines) site.line("F-1", l);
    std::uint32_t rows = 0;
    const PointsBalance result = site.balance("CLAVE1", &rows);
    EXPECT_DOUBLE_EQ(result.saldo, c.saldo);
    EXPECT_DOUBLE_EQ(result.registrado, c.registrado);
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(PointsBalance, UnknownKeysAndDocumentsMetTwice) {
  PointsSite site;
  site.document("F-1", 100, 100);
  // Used up by a movement after today: met by the first pass and again by the used-up pass.
  site.line("F-1", {"USO", 30, day(2026, 12, 20)});
  std::uint32_t rows = 0;
  PointsBalance result = site.balance("CLAVE1", &rows);
  EXPECT_DOUBLE_EQ(result.saldo, 100);
  // A document met by both passes still leaves a single row in TMP_PTO.
  EXPECT_EQ(rows, 1u);
  // With a key that matches no client, both totals are 0 and TMP_PTO is left with no rows.
  result = site.balance("NOEXISTE", &rows);
  EXPECT_DOUBLE_EQ(result.saldo, 0);
  EXPECT_DOUBLE_EQ(result.registrado, 0);
  EXPECT_EQ(rows, 0u);
}

}  // namespace
}  // namespace notify::replies

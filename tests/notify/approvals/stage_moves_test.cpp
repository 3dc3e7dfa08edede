// Stage moves of purchases: forward and back, their history entries and rejection fields, and the
// tokens they make stale.
#include "notify/approvals/stage_moves.h"

#include <gtest/gtest.h>

#include "approvals_site.h"
#include "notify/approvals/reply_check.h"

namespace notify::approvals {
namespace {

using data::Value;
using testing::day;

TEST(RegEtapa, HistoryEntry) {
  EXPECT_EQ(REG_ETAPA("E002", "JEFE      "), "[E002,JEFE]");
  EXPECT_EQ(REG_ETAPA("E002", "??"), "[E002,??]");
}

// Three stages of HOTEL1 (and one of HOTEL2 right after them), one registered approver.
void add_stages(testing::ApprovalSite& site) {
  for (const char* code : {"E001", "E002", "E003"})
    site.add("ETAPAS_C", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value(code)}});
  // E004 belongs to HOTEL2 and follows E003, so the last-stage case shows that a forward move does
  // not cross into another business's stages.
  site.add("ETAPAS_C", {{"NEGOCIO", Value("HOTEL2")}, {"CODIGO", Value("E004")}});
  site.add("AUTORIZA",
           {{"NEGOCIO", Value("HOTEL1")}, {"EMAIL", Value("jefe@hotel.test")}, {"CODIGO", Value("JEFE")}});
}

// Adds purchase C-1 at the given stage with NUM_ENVIO 4 and one history entry, and returns its
// record number for reading the row back; the 4 and the entry show whether a move reset or
// extended them.
std::uint32_t add_purchase(testing::ApprovalSite& site, const char* stage) {
  return site.add("ENC_COM", {{"NEGOCIO", Value("HOTEL1")},
                              {"MOVIMIENTO", Value("C-1")},
                              {"ETAPA", Value(stage)},
                              {"COMP_CORP", Value(1)},
                              {"NUM_ENVIO", Value(4)},
                              {"HIST_AUTO", Value("[E001,??]")}});
}

class StageMovesTest : public ::testing::Test {
 protected:
  StageMovesTest() { add_stages(site); }
  std::uint32_t purchase(const char* stage) { return add_purchase(site, stage); }
  PurchaseMoves moves() { return moves_in(site); }
  // The fixed date and time are what a rejection writes into F_RECHAZO and H_RECHAZO.
  static PurchaseMoves moves_in(testing::ApprovalSite& site) {
    return PurchaseMoves{site.session, "HOTEL1", data::Date::from_ymd(2026, 12, 14), "11:30:00"};
  }
  testing::ApprovalSite site;
};

TEST_F(StageMovesTest, TrueAndFalseCases) {
  struct Case {
    const char* name;
    const char* at;     // Where the purchase is.
    const char* named;  // The stage the answer names.
    bool forward;
    const char* approver;
    bool moved;
    const char* stage_after;
    const char* history_after;
  };
  const Case cases[] = {
      {"approve at the first stage", "E001", "E001", true, "jefe@hotel.test", true, "E002",
       "[E001,??][E002,JEFE]"},
      {"approve, address in capitals", "E002", "e002", true, "JEFE@HOTEL.TEST", true, "E003",
       "[E001,??][E003,JEFE]"},
      {"approve by an unregistered address", "E001", "E001", true, "nadie@hotel.test", true, "E002",
       "[E001,??][E002,??]"},
      {"approve at the last stage", "E003", "E003", true, "jefe@hotel.test", false, "E003", "[E001,??]"},
      {"approve at a stage it is not at", "E002", "E001", true, "jefe@hotel.test", false, "E002",
       "[E001,??]"},
      {"approve with no stage named", "E002", "", true, "jefe@hotel.test", false, "E002", "[E001,??]"},
      {"reject at the middle stage", "E002", "E002", false, "jefe@hotel.test", true, "E001",
       "[E001,??][E001,JEFE]"},
      {"reject at the first stage", "E001", "E001", false, "jefe@hotel.test", false, "E001", "[E001,??]"},
      {"reject at a stage it is not at", "E003", "E002", false, "jefe@hotel.test", false, "E003",
       "[E001,??]"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh site, so one case's move cannot show in the next; the fixture's own
    // site is not used here.
    testing::ApprovalSite site;
    add_stages(site);
    const std::uint32_t recno = add_purchase(site, c.at);
    PurchaseMoves m = moves_in(site);
    const bool moved = c.forward ? NEXT_ETAPA_COMPRA(m, "C-1", c.named, c.approver)
                                 : PREV_ETAPA_COMPRA(m, "C-1", c.named, c.approver);
    EXPECT_EQ(moved, c.moved) << c.name;
    EXPECT_EQ(data::ALLTRIM(site.read("ENC_COM", recno, "ETAPA").text()), c.stage_after) << c.name;
    EXPECT_EQ(site.read("ENC_COM", recno, "HIST_AUTO").text(), c.history_after) << c.name;
    // A move resets NUM_ENVIO to 0, while a refused move leaves the 4.
    EXPECT_EQ(site.read("ENC_COM", recno, "NUM_ENVIO").number(), c.moved ? 0 : 4) << c.name;
    // Only a move back marks a rejection: RECHAZADO 1, the move's time and date, and the
    // approver's address as given. A forward or refused move leaves these fields blank, a blank
    // date being Date{}.
    const bool rejected = c.moved && !c.forward;
    EXPECT_EQ(site.read("ENC_COM", recno, "RECHAZADO").number(), rejected ? 1 : 0) << c.name;
    EXPECT_EQ(data::ALLTRIM(site.read("ENC_COM", recno, "H_RECHAZO").text()), rejected ? "11:30:00" : "")
        << c.name;
    EXPECT_EQ(data::ALLTRIM(site.read("ENC_COM", recno, "M_RECHAZO").text()), rejected ? c.approver : "")
        << c.name;
    EXPECT_EQ(site.read("ENC_COM", recno, "F_RECHAZO").date(),
              rejected ? data::Date::from_ymd(2026, 12, 14) : data::Date{})
        << c.name;
  }
}

// For a purchase number with no row, both directions simply return false.
TEST_F(StageMovesTest, UnknownPurchaseIsFalse) {
  PurchaseMoves m = moves();
  EXPECT_FALSE(NEXT_ETAPA_COMPRA(m, "C-404", "E001", "jefe@hotel.test"));
  EXPECT_FALSE(PREV_ETAPA_COMPRA(m, "C-404", "E002", "jefe@hotel.test"));
}

TEST_F(StageMovesTest, ATokenDoesNotOutliveItsStageVisit) {
  // A fixed 32-byte secret, so the token can be made in the test without reading the site folder.
  const SiteSecret secret = SiteSecret::from_bytes(std::string(32, '\x22'));
  purchase("E002");
  site.add("NOTIFICA", {{"NEGOCIO", Value("HOTEL1")},
                        {"EMAIL", Value("jefe@hotel.test")},
                        {"PROG_MAIL", Value("aprobaciones")},
                        {"ETAPAS_2", Value("[E002]")}});
  // The token covers business, kind, purchase, stage and approver address plus a final 1; for the
  // first verdict to be Valid, the rows added above must agree with those fields.
  const std::string token =
      CALC_CHECKSUM(secret, {"HOTEL1", DocumentKind::Purchase, "C-1", "E002", "jefe@hotel.test", 1});
  const ReplyMarkers reply{"HOTEL1", DocumentKind::Purchase, token, "jefe@hotel.test", "C-1", "E002"};
  // Reopens both tables on every call, so each verdict reads the rows as the preceding move left
  // them.
  auto verify = [&] {
    auto enc_com = data::USE(site.session, {}, "ENC_COM", "ENC_COM");
    auto notifica = data::USE(site.session, {}, "NOTIFICA", "NOTIFICA");
    PurchaseBook book(*enc_com, *notifica);
    return verify_reply(secret, reply, book);
  };
  EXPECT_EQ(verify(), ReplyVerdict::Valid);
  PurchaseMoves m = moves();
  ASSERT_TRUE(NEXT_ETAPA_COMPRA(m, "C-1", "E002", "jefe@hotel.test"));
  // Once the purchase is at E003, the E002 token is refused as stale rather than as bad.
  EXPECT_EQ(verify(), ReplyVerdict::StageMovedOn);
  ASSERT_TRUE(PREV_ETAPA_COMPRA(m, "C-1", "E003", "jefe@hotel.test"));
  // Moving back returns the purchase to E002 with a longer history, yet the old token no longer
  // matches: a token is tied to one visit of a stage, not to the stage alone.
  EXPECT_EQ(verify(), ReplyVerdict::BadToken) << "back at the same stage, later in its history";
  const ReplyMarkers unknown{"HOTEL1", DocumentKind::Purchase, token, "jefe@hotel.test", "C-9", "E002"};
  auto enc_com = data::USE(site.session, {}, "ENC_COM", "ENC_COM");
  auto notifica = data::USE(site.session, {}, "NOTIFICA", "NOTIFICA");
  PurchaseBook book(*enc_com, *notifica);
  // A purchase number with no row gives UnknownDocument.
  EXPECT_EQ(verify_reply(secret, unknown, book), ReplyVerdict::UnknownDocument);
  const ReplyMarkers other{"HOTEL1", DocumentKind::Purchase, token, "otro@hotel.test", "C-1", "E002"};
  // An address with no NOTIFICA row for the business gives NotApprover, although the token was
  // made for a different address.
  EXPECT_EQ(verify_reply(secret, other, book), ReplyVerdict::NotApprover);
}

}  // namespace
}  // namespace notify::approvals

namespace notify::approvals {
namespace {

using data::Value;

// Personnel actions move through ETAP_PLA stages using the same PurchaseMoves context. Unlike
// purchases, their history starts empty and the entry names the stage the answer was given at, not
// the one reached. Every move also writes a LOG_AUTM row.
TEST(ActionMoves, TrueAndFalseCasesWithHistoryAndLog) {
  struct Case {
    const char* name;
    const char* at;
    const char* named;
    bool forward;
    const char* approver;
    bool moved;
    const char* stage_after;
    const char* history_after;
    const char* logged;  // RESULTADO of the LOG_AUTM row, "" when none.
  };
  const Case cases[] = {
      {"approve at the first stage", "P001", "P001", true, "rrhh@hotel.test", true, "P002", "[P001,RRHH]",
       "RRHH"},
      {"approve by an unregistered address", "P001", "P001", true, "x@hotel.test", true, "P002", "[P001,??]",
       "??"},
      {"approve at the last stage", "P002", "P002", true, "rrhh@hotel.test", false, "P002", "", ""},
      {"approve at another stage", "P002", "P001", true, "rrhh@hotel.test", false, "P002", "", ""},
      {"reject at the second stage", "P002", "P002", false, "rrhh@hotel.test", true, "P001", "[P002,RRHH]",
       "RRHH"},
      {"reject at the first stage", "P001", "P001", false, "rrhh@hotel.test", false, "P001", "", ""},
  };
  for (const Case& c : cases) {
    testing::ApprovalSite site;
    for (const char* code : {"P001", "P002"})
      site.add("ETAP_PLA", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value(code)}});
    site.add("AUTO_PLA",
             {{"NEGOCIO", Value("HOTEL1")}, {"EMAIL", Value("rrhh@hotel.test")}, {"CODIGO", Value("RRHH")}});
    // NUM_ENVIO 2 is reset to 0 by a move and kept otherwise.
    const std::uint32_t recno = site.add("ACCIONES", {{"NEGOCIO", Value("HOTEL1")},
                                                      {"CODIGO", Value("A-7")},
                                                      {"NOMBRE", Value("Ana Pérez")},
                                                      {"ETAPA_PLA", Value(c.at)},
                                                      {"NUM_ENVIO", Value(2)}});
    PurchaseMoves moves{site.session, "HOTEL1", data::Date::from_ymd(2026, 12, 14), "12:00:00"};
    const bool moved = c.forward ? NEXT_ETAPA_ACCION(moves, "A-7", c.named, c.approver)
                                 : PREV_ETAPA_ACCION(moves, "A-7", c.named, c.approver);
    EXPECT_EQ(moved, c.moved) << c.name;
    EXPECT_EQ(data::ALLTRIM(site.read("ACCIONES", recno, "ETAPA_PLA").text()), c.stage_after) << c.name;
    EXPECT_EQ(site.read("ACCIONES", recno, "HIST_AUTO").text(), c.history_after) << c.name;
    EXPECT_EQ(site.read("ACCIONES", recno, "NUM_ENVIO").number(), c.moved ? 0 : 2) << c.name;
    EXPECT_EQ(site.read("ACCIONES", recno, "RECHAZADO").number(), c.moved && !c.forward ? 1 : 0) << c.name;
    auto log = data::USE(site.session, {}, "LOG_AUTM");
    log->GoTop();
    if (*c.logged == '\0') {
      EXPECT_TRUE(log->Eof()) << c.name;
    } else {
      ASSERT_FALSE(log->Eof()) << c.name;
      EXPECT_EQ(data::ALLTRIM(log->get("RESULTADO").text()), c.logged) << c.name;
      EXPECT_EQ(data::ALLTRIM(log->get("DOCUMENTO").text()), "A-7") << c.name;
      EXPECT_EQ(data::ALLTRIM(log->get("ETAPA").text()), c.at) << c.name;
    }
  }
}

}  // namespace
}  // namespace notify::approvals

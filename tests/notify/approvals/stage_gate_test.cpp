// The stage gate, who is due, and the purchase line amounts, case by case.
#include "notify/approvals/stage_gate.h"

#include <gtest/gtest.h>

#include "notify/approvals/purchase_lines.h"

namespace notify::approvals {
namespace {

// A fixed day, so the date arithmetic in every case does not depend on when the test runs.
const data::Date kToday = data::Date::from_ymd(2026, 12, 14);

TEST(StageGate, WindowBoundsAtTheirStoredPrecision) {
  struct Case {
    const char* now;
    const char* hora1;
    const char* hora2;
    bool inside;
  };
  // A bound is compared at the precision it is stored with. "18:00" admits every second up to
  // 18:00:59, while "18:00:00" shuts at 18:00:01. A bare "18" covers the whole hour, and a blank
  // or all-space bound leaves that side open.
  const Case cases[] = {
      {"18:00:59", "08:00", "18:00", true},
      {"18:01:00", "08:00", "18:00", false},
      {"07:59:59", "08:00", "18:00", false},
      {"08:00:00", "08:00", "18:00", true},
      {"18:00:01", "08:00:00", "18:00:00", false},
      {"18:00:00", "08:00:00", "18:00:00", true},
      {"07:59:59", "08:00:00", "", false},
      {"23:59:59", "08:00", "", true},
      {"00:00:00", "", "18:00", true},
      {"03:00:00", "", "", true},
      {"03:00:00", "  ", "        ", true},
      {"18:05:00", "08:00", "18", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(within_window(c.now, c.hora1, c.hora2), c.inside)
        << c.now << " in " << c.hora1 << "-" << c.hora2;
}

TEST(StageGate, WaitsAndSwitch) {
  struct Case {
    const char* name;
    int notificar1;
    double tiempo1, tiempo2;
    const char* doc_time;    // Today; the document reached the stage (or was last requested) then.
    const char* stage_time;  // Today; the stage's last pass.
    const char* now;
    Gate gate;
  };
  // TIEMPO1 is the minutes the document must have waited since doc_time, and TIEMPO2 the minutes
  // since the stage's last pass; a 0 in either means 15 or 5 minutes. A wait is met at its exact
  // end, so 10:00:00 to 10:15:00 opens the gate while 10:00:01 does not; a stage passed 30 seconds
  // ago with TIEMPO2 1 is still too recent.
  const Case cases[] = {
      {"switched off", 0, 1, 1, "08:00:00", "08:00:00", "12:00:00", Gate::Off},
      {"TIEMPO1 0 waits 15 minutes: 14:59", 1, 0, 1, "10:00:01", "08:00:00", "10:15:00",
       Gate::DocumentTooRecent},
      {"TIEMPO1 0 waits 15 minutes: 15:00", 1, 0, 1, "10:00:00", "08:00:00", "10:15:00", Gate::Open},
      {"TIEMPO1 30", 1, 30, 1, "10:00:00", "08:00:00", "10:29:59", Gate::DocumentTooRecent},
      {"TIEMPO2 0 waits 5 minutes: 4:59", 1, 1, 0, "08:00:00", "10:00:01", "10:05:00", Gate::StageTooRecent},
      {"TIEMPO2 0 waits 5 minutes: 5:00", 1, 1, 0, "08:00:00", "10:00:00", "10:05:00", Gate::Open},
      {"same minute again", 1, 1, 1, "08:00:00", "10:00:00", "10:00:30", Gate::StageTooRecent},
  };
  for (const Case& c : cases) {
    StageTimes stage;
    stage.notificar1 = c.notificar1;
    stage.tiempo1 = c.tiempo1;
    stage.tiempo2 = c.tiempo2;
    stage.fecha_etap = kToday;
    stage.hora_etap = c.stage_time;
    EXPECT_EQ(stage_gate(stage, kToday, c.doc_time, kToday, c.now), c.gate) << c.name;
  }
  // A default StageTimes has a blank stage stamp, which does not hold the gate; the document's
  // time is counted across midnight, so 23:50 yesterday to 00:05 today is 15 minutes.
  StageTimes never_passed;
  never_passed.notificar1 = 1;
  EXPECT_EQ(stage_gate(never_passed, kToday - 1, "23:50:00", kToday, "00:05:00"), Gate::Open)
      << "a blank stage stamp and a document from yesterday";
  // With only a lower bound of 08:00, 00:05 falls outside the window, and that verdict is given
  // even though the waits are met.
  never_passed.hora1 = "08:00";
  EXPECT_EQ(stage_gate(never_passed, kToday - 1, "23:50:00", kToday, "00:05:00"), Gate::OutsideWindow);
}

TEST(ApproverDue, WaitOfStageAndApproverOrNoRequestYet) {
  struct Case {
    std::int64_t seconds;
    std::int64_t wait_minutes;
    double num_envio;
    bool due;
  };
  // wait_minutes is written as a stage wait plus an approver wait. After a request has been sent,
  // the approver is due once that many minutes have passed: 20 of 25 is not due, 25 is, and one
  // second short is not. With num_envio 0 (nothing sent yet) the approver is due at once, even
  // with negative elapsed seconds.
  const Case cases[] = {
      {20 * 60, 15 + 10, 1, false}, {25 * 60, 15 + 10, 1, true}, {25 * 60 - 1, 15 + 10, 3, false},
      {0, 15 + 10, 0, true},        {-60, 15, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(approver_due(c.seconds, c.wait_minutes, c.num_envio), c.due)
        << c.seconds << "s, wait " << c.wait_minutes << ", sent " << c.num_envio;
}

TEST(PurchaseLines, AmountsAndPictures) {
  struct Case {
    double costo, cantidad, descuento, impuesto;
    const char* shown;
  };
  // 10 × 3 = 30, less 10% is 27, plus 13% is 30.51. 0.333 × 3 = 0.999 shows as 1.00, a 100%
  // discount leaves 0 whatever the tax, and large amounts get thousands separators.
  const Case cases[] = {
      {10, 3, 10, 13, "30.51"},    {10, 0, 10, 13, "0.00"},  {1234.5, 1000, 0, 0, "1,234,500.00"},
      {99.99, 1, 100, 13, "0.00"}, {0.333, 3, 0, 0, "1.00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(amount_text(line_amount(c.costo, c.cantidad, c.descuento, c.impuesto)), c.shown)
        << c.costo << " x " << c.cantidad << " -" << c.descuento << "% +" << c.impuesto << "%";
  // The supplier name is trimmed, a missing term leaves PLAZO blank, and the last argument picks a
  // direct purchase for 1 and an inventory purchase for 0.
  EXPECT_EQ(purchase_header(" Papelera Sur ", 30, 1),
            "PROVEEDOR: Papelera Sur<br>PLAZO: 30<br>TIPO: COMPRA DIRECTA<br><br>");
  EXPECT_EQ(purchase_header("X", std::nullopt, 0),
            "PROVEEDOR: X<br>PLAZO: <br>TIPO: COMPRA INVENTARIOS<br><br>");
}

}  // namespace
}  // namespace notify::approvals

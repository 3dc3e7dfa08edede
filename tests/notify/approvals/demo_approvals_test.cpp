// The demo hotel's first cycle has approval mail to send: a request for each waiting purchase to the
// approvers of its stage, answerable at the demo's reply mailbox, a requisition reminder, and a request
// for the waiting personnel action.
#include <gtest/gtest.h>

#include <filesystem>

#include "approvals_site.h"
#include "data/demo_site.h"
#include "notify/approvals/approval_kinds.h"

namespace notify::approvals {
namespace {

TEST(DemoApprovals, TheFirstCycleMailsApprovalRequestsAndAReminder) {
  test_support::TempFolder folder{"demo_approvals"};
  data::testing::ManualRetryClock retry_clock;
  data::testing::RecordingMessageBoxSink messages{&retry_clock};
  data::TableSession session{data::TableSettings{folder.path(), "", 0, "", "MLS", "DBFCDX"}, messages,
                             retry_clock};
  const data::SiteBuilder builder(data::testing::source_catalogue(),
                                  data::cdx_index_creator(session.page_cache()));
  const data::Date today = data::Date::from_ymd(2026, 12, 14);
  const data::ManualClock clock(today, "10:30:00");
  ASSERT_TRUE(data::create_demo_site(builder, session, folder.path(), data::DemoMailSandbox{}, clock));
  EXPECT_TRUE(
      std::filesystem::exists(std::filesystem::path(QV_SOURCE_DIR) / "resources/templates/COMPRA1.HTM"))
      << "the demo copies the templates into the site";

  testing::RecordingOutbox outbox;
  const SiteSecret secret = SiteSecret::from_bytes(std::string(32, '\x33'));
  std::vector<std::string> status;
  ApprovalRun run{session,
                  std::string(data::kDemoBusiness),
                  "Hotel Demostración",
                  "notifica@demo.test",
                  today,
                  "10:30:00",
                  &secret,
                  outbox,
                  [&](const std::string& text) { status.push_back(text); }};
  EXPECT_EQ(CHECK_COMPRAS(run).requests, 2);
  EXPECT_TRUE(status.empty()) << status.front();
  ASSERT_EQ(outbox.templates.size(), 2u);
  EXPECT_EQ(outbox.templates[0].to, "gerencia@demo.test");
  EXPECT_EQ(outbox.templates[0].subject, "Solicitud de Aprobación Compra: Compra de blancos");
  EXPECT_EQ(testing::pair_value(outbox.templates[0], "XMAIL_TO"), "notifica@demo.test");
  EXPECT_EQ(testing::pair_value(outbox.templates[0], "XMONTO"), "943.55");
  EXPECT_EQ(outbox.templates[1].to, "contraloria@demo.test");
  EXPECT_EQ(CHECK_REQS(run).reminders, 1);
  ASSERT_EQ(outbox.texts.size(), 1u);
  EXPECT_EQ(outbox.texts[0].to, "compras@demo.test");

  // The cook's vacation request, with her balance: 25 months under 14 days a year earn 29.17 days,
  // 24 hours at 8 a day were taken, and the request is for 7 days.
  outbox.templates.clear();
  EXPECT_EQ(CHECK_ACCIONES(run).requests, 1);
  EXPECT_TRUE(status.empty()) << status.front();
  ASSERT_EQ(outbox.templates.size(), 1u);
  EXPECT_EQ(outbox.templates[0].to, "rrhh@demo.test");
  EXPECT_EQ(outbox.templates[0].template_name, "ACCION1.HTM");
  EXPECT_EQ(testing::pair_value(outbox.templates[0], "XMAIL_TO"), "notifica@demo.test");
  const std::string detail = testing::pair_value(outbox.templates[0], "XDETALLE");
  EXPECT_NE(detail.find("Saldo Anterior: 26 días <br>"), std::string::npos) << detail;
  EXPECT_NE(detail.find("Días a disfrutar: 7 días <br>"), std::string::npos) << detail;
  EXPECT_NE(detail.find("Saldo Actual: 19 días <br>"), std::string::npos) << detail;
}

}  // namespace
}  // namespace notify::approvals

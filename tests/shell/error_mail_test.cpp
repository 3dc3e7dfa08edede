/*
 * Sends error reports straight through the sandbox's SMTP server instead of queueing them in
 * E_MSGS. The fixture turns on direct sending, with authentication against the sandbox and a fresh
 * support mailbox as the destination. Its account callback adds the sandbox CA file and 10-second
 * timeouts, and the error system is rebuilt afterwards to use it. One test expects exactly one
 * received message carrying the encoded subject and the error line. The other expects a dead port
 * to drop the mail, log the failure and still keep the ERROR row.
 */
#include <gtest/gtest.h>

#include "../transport/transport_fixtures.h"
#include "base/runtime_error.h"
#include "error_fixture.h"

namespace shell {
namespace {

using testing::ErrorSite;
using transport_test::fresh_user;
using transport_test::raw_messages;
using transport_test::servers;

// The site sends its errors itself (DEFMAIL->SENDMAIL 1) through the sandbox's SMTP server.
class DirectErrorMail : public ErrorSite {
 protected:
  DirectErrorMail() {
    settings.XEMAILSEND = 1;
    settings.XEMAILHOST = "127.0.0.1";
    settings.XEMAIL_SMTP_PORT = data::Value(servers().port("SMTP_PORT"));
    settings.XEMAILAUTH = 1;
    settings.XEMAIL_AU = "hotel";
    settings.XEMAIL_AP = servers().password();
    settings.XEMAILDEST = support + "@localhost";
    // The callback reads `settings` at each call, so changes made later, such as the port in the
    // dead-server test, still reach the account.
    context.mail_account = [this] {
      transport::MailAccount account = mail_account_from(settings);
      account.ca_file = servers().ca_file();
      account.connect_seconds = 10;
      account.stall_seconds = 10;
      return account;
    };
    // The error system is rebuilt so it uses the context with the account callback set above.
    errors = ERRORSYS(context);
  }
  // A fresh mailbox for each test means raw_messages(support) sees only this test's mail.
  const std::string support = fresh_user();
};

TEST_F(DirectErrorMail, TheReportGoesStraightToTheAdministratorAndNothingIsQueued) {
  on_user = []() -> std::int64_t { throw data::RuntimeError("USE", "DBFCDX", "table not found: BASES/TARIFAS.DBF"); };
  EXPECT_EQ(dispatch(), 0);
  EXPECT_EQ(table("ERROR")->LastRec(), 1u);
  // With direct sending, the mail goes out at once and no outbox row is queued.
  EXPECT_EQ(table("E_MSGS")->LastRec(), 0u);
  const auto received = raw_messages(support);
  ASSERT_EQ(received.size(), 1u);
  const std::string& mail = received.front();
  EXPECT_NE(mail.find("Subject: Error: Hotel =?UTF-8?"), std::string::npos) << mail;  // "Añil", encoded.
  EXPECT_NE(mail.find("table not found: BASES/TARIFAS.DBF: USE"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Servidor de correo"), std::string::npos) << mail;
}

TEST_F(DirectErrorMail, ADeadServerDropsTheMailButKeepsTheRow) {
  // This change after construction takes effect because the account is built from the settings at
  // send time.
  settings.XEMAIL_SMTP_PORT = data::Value(1);  // Nothing listens there.
  on_user = []() -> std::int64_t { throw data::RuntimeError("USE", "DBFCDX", "BASES/X.DBF"); };
  dispatch();
  EXPECT_EQ(table("ERROR")->LastRec(), 1u);
  EXPECT_EQ(table("E_MSGS")->LastRec(), 0u);
  ASSERT_GE(log.size(), 2u);
  // The failed send is logged after the error line, and the support mailbox stays empty.
  EXPECT_NE(log[1].find("the error mail was not sent"), std::string::npos) << log[1];
  EXPECT_TRUE(raw_messages(support).empty());
}

}  // namespace
}  // namespace shell

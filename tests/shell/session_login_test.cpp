/*
 * Checks Verif_CHANGE and read_rights. Verif_CHANGE matches a name and password against the
 * USUARIOS rows of a business and returns an outcome, the session values on success, the messages
 * to show and flags for the attempt limit. read_rights builds rights vectors from MENUS rows. The
 * fixture builds the demo site in a temporary folder, opens a session on it and adds the test
 * users. Failures are counted in the user's row, so a second session on the same folder continues
 * the count. Reaching the limit blocks the row unless the user is a supervisor.
 */
#include "shell/session_login.h"

#include <gtest/gtest.h>

#include "shell/toolbar_test_support.h"

namespace shell_test {
namespace {

using shell::LoginOutcome;

// The credential check on the demo site with the users of add_users.
class LoginCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    make_demo_site(folder.path());
    // make_demo_site may fail with an ASSERT that only returns from it, so the session is not
    // opened on a partial site.
    if (HasFatalFailure()) return;
    site = std::make_unique<SiteSession>(folder.path());
    add_users(site->session);
  }

  // The fourth field is the workstation text. When a user is blocked it is written to INFO_BLOQ,
  // as the limit test shows with another value.
  shell::LoginResult check(std::string_view name, std::string_view password,
                           std::string_view business = "HOTEL1") {
    shell::LoginRequest request{std::string(business), std::string(name), std::string(password),
                                "operador / caja1"};
    return shell::Verif_CHANGE(site->session, request, counts);
  }

  test_support::TempFolder folder{"login"};
  std::unique_ptr<SiteSession> site;
  // Passed to every check call, so consecutive calls within a test are consecutive attempts.
  shell::AttemptCounts counts;
};

TEST_F(LoginCheckTest, OutcomesOfOneAttempt) {
  struct Case {
    std::string_view name, password;
    LoginOutcome outcome;
    std::string_view abbreviation;  // Of the session on success.
    int supervisor;
  };
  const std::string long_name(200, 'J');
  // The twenty-letter and twenty-one-letter names sit at the name width of 20, the width the
  // toolbar test's seek key pads to. Twenty letters finds the row with abbreviation LG, and
  // twenty-one finds nothing.
  const Case cases[] = {
      {"JUAN", "ABC", LoginOutcome::Success, "JP", 0},    // Stored scrambled.
      {"juan  ", "ABC", LoginOutcome::Success, "JP", 0},  // Names compare upper-cased and padded.
      {"ANA", "XYZ", LoginOutcome::Success, "AN", 0},     // Stored as typed (older rows).
      {"JEFE", "S1", LoginOutcome::Success, "JF", 1},
      {"JUAN", "ABD", LoginOutcome::WrongPassword, "", 0},
      {"JUAN", "", LoginOutcome::WrongPassword, "", 0},              // An empty password never matches.
      {"JUAN", "ABC        X", LoginOutcome::WrongPassword, "", 0},  // Longer than the field: not cut to fit.
      {"LOWER", "ABC", LoginOutcome::WrongPassword, "", 0},  // Lower-case stored passwords never match.
      {"PEDRO", "ABC", LoginOutcome::UnknownUser, "", 0},
      {"", "", LoginOutcome::UnknownUser, "", 0},  // The blank row is nobody's.
      {"   ", "", LoginOutcome::UnknownUser, "", 0},
      {long_name, "ABC", LoginOutcome::UnknownUser, "", 0},  // 200 characters.
      {"ABCDEFGHIJKLMNOPQRSTU", "W", LoginOutcome::UnknownUser, "",
       0},  // One past the width finds no prefix.
      {"ABCDEFGHIJKLMNOPQRST", "W", LoginOutcome::Success, "LG", 0},
      {"JUAN", "ÁBC\x01", LoginOutcome::WrongPassword, "", 0},  // Accents and control characters.
      {"BLOQ", "B", LoginOutcome::Blocked, "", 0},              // Blocked, even with the right password.
      {"BLOQ", "X", LoginOutcome::Blocked, "", 0},
      {"SUPB", "Q", LoginOutcome::Success, "SB", 1},  // A blocked supervisor still passes.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.name << "\" / \"" << c.password << '"');
    const shell::LoginResult result = check(c.name, c.password);
    EXPECT_EQ(result.outcome, c.outcome);
    // On success, XNO_SALIR equals XSUPERACCESS for these users, and no message is returned.
    if (c.outcome == LoginOutcome::Success) {
      EXPECT_EQ(data::RTRIM(result.values.XUSER_ABREVIA), c.abbreviation);
      EXPECT_EQ(result.values.XSUPERACCESS.number(), c.supervisor);
      EXPECT_EQ(result.values.XNO_SALIR.number(), c.supervisor);
      EXPECT_TRUE(result.messages.empty());
    } else if (c.outcome == LoginOutcome::Blocked) {
      ASSERT_EQ(result.messages.size(), 1u);
      EXPECT_EQ(result.messages[0].text, shell::kBlockedUser);
    } else {
      ASSERT_EQ(result.messages.size(), 1u);  // Unlimited attempts on the demo business.
      EXPECT_EQ(result.messages[0].text, shell::kAccessDenied);
      EXPECT_EQ(result.messages[0].caption, "Serie Quarvelt");
    }
    // No message may quote the typed password. Empty passwords are skipped, because find of an
    // empty string always succeeds.
    for (const shell::LoginMessage& message : result.messages) {
      if (!c.password.empty()) EXPECT_EQ(message.text.find(c.password), std::string::npos);
    }
  }
}

TEST_F(LoginCheckTest, APasswordStoredAsTypedIsScrambledByItsFirstSuccess) {
  // The first success rewrites the row. ADASIPA becomes 1, and PASSWORD is replaced by the
  // scrambled form of the password padded to 10.
  ASSERT_EQ(check("ANA", "XYZ").outcome, LoginOutcome::Success);
  {
    // Scoped so the row handle is dropped before the next check.
    const auto users = user_row(site->session, "ANA");
    EXPECT_EQ(users->get("ADASIPA").number(), 1);
    EXPECT_EQ(users->get("PASSWORD").text(), data::ENCRYPT_STRING(data::PADR("XYZ", 10), 1));
  }
  EXPECT_EQ(check("ANA", "XYZ").outcome, LoginOutcome::Success);
  // A prefix of the password still fails after the rewrite.
  EXPECT_EQ(check("ANA", "XY").outcome, LoginOutcome::WrongPassword);
}

TEST_F(LoginCheckTest, TheAttemptThatReachesTheLimitBlocksTheUserAcrossPrograms) {
  // From here on, the demo business allows three failures.
  set_attempts_allowed(site->session, 3);
  EXPECT_FALSE(check("JUAN", "X1").is_limit_reached);
  EXPECT_FALSE(check("JUAN", "X2").is_limit_reached);
  {
    // A restarted program, or another workstation, goes on counting from the shared row.
    SiteSession other(folder.path());
    // A fresh AttemptCounts has counted nothing, so this third failure can only reach the limit
    // through FALLIDOS in the shared row.
    shell::AttemptCounts fresh;
    const shell::LoginResult third = shell::Verif_CHANGE(
        other.session, {"HOTEL1", "JUAN", "X3", "operador / caja2 13/12/26 10:00:00"}, fresh);
    EXPECT_EQ(third.outcome, LoginOutcome::WrongPassword);
    EXPECT_TRUE(third.is_limit_reached);
    EXPECT_TRUE(third.is_blocked_now);
    EXPECT_TRUE(third.cancels_dialog);
    // Two messages in this order: access denied, then too many attempts.
    ASSERT_EQ(third.messages.size(), 2u);
    EXPECT_EQ(third.messages[0].text, shell::kAccessDenied);
    EXPECT_EQ(third.messages[1].text, shell::kTooManyAttempts);
  }
  {
    // Blocking resets FALLIDOS to 0 and stores the request's fourth field in INFO_BLOQ.
    const auto users = user_row(site->session, "JUAN");
    EXPECT_EQ(users->get("BLOQUEADO").number(), 1);
    EXPECT_EQ(data::RTRIM(users->get("INFO_BLOQ").text()), "operador / caja2 13/12/26 10:00:00");
    EXPECT_EQ(users->get("FALLIDOS").number(), 0);
  }
  // Blocked now: the right password is refused too, and counts nothing.
  EXPECT_EQ(check("JUAN", "ABC").outcome, LoginOutcome::Blocked);
}

TEST_F(LoginCheckTest, ASuccessStartsTheCountAgain) {
  // Two failures, a success that resets FALLIDOS to 0, then two more failures. The fourth failure
  // overall is only the second since the reset, which is under the limit of 3.
  set_attempts_allowed(site->session, 3);
  check("JUAN", "X1");
  check("JUAN", "X2");
  ASSERT_EQ(check("JUAN", "ABC").outcome, LoginOutcome::Success);
  EXPECT_EQ(user_row(site->session, "JUAN")->get("FALLIDOS").number(), 0);
  check("JUAN", "X1");
  EXPECT_FALSE(check("JUAN", "X2").is_limit_reached);
}

TEST_F(LoginCheckTest, ASupervisorReachingTheLimitIsNotBlockedButTheDialogCancels) {
  // With a limit of 2 the second failure reaches it. The supervisor row stays unblocked, yet
  // cancels_dialog is set.
  set_attempts_allowed(site->session, 2);
  check("JEFE", "X");
  const shell::LoginResult second = check("JEFE", "X");
  EXPECT_TRUE(second.is_limit_reached);
  EXPECT_FALSE(second.is_blocked_now);
  EXPECT_TRUE(second.cancels_dialog);
  EXPECT_EQ(user_row(site->session, "JEFE")->get("BLOQUEADO").number(), 0);
  EXPECT_EQ(second.values.XSUPERACCESS.number(), 0);  // A failure carries no session.
}

TEST_F(LoginCheckTest, UnknownNamesShowBothMessagesAtTheLimitAndKeepTheDialogOpen) {
  // Unknown names have no row to block. From the third attempt on, each attempt reaches the limit
  // and shows two messages, yet the dialog stays open.
  set_attempts_allowed(site->session, 3);
  EXPECT_EQ(check("NADIE", "A").messages.size(), 1u);
  EXPECT_EQ(check("NADIE", "A").messages.size(), 1u);
  for (int i = 0; i < 2; ++i) {
    const shell::LoginResult result = check("NADIE", "A");
    EXPECT_TRUE(result.is_limit_reached);
    EXPECT_FALSE(result.cancels_dialog);
    EXPECT_EQ(result.messages.size(), 2u);
  }
}

TEST_F(LoginCheckTest, WithoutALimitNothingIsCountedOrBlocked) {
  // The demo business sets no limit, so five failures leave FALLIDOS at 0 and the row unblocked.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(check("JUAN", "X").is_limit_reached);
  const auto users = user_row(site->session, "JUAN");
  EXPECT_EQ(users->get("BLOQUEADO").number(), 0);
  EXPECT_EQ(users->get("FALLIDOS").number(), 0);
}

TEST_F(LoginCheckTest, RightsComeFromMenusForAUserAndAreAllGrantedToASupervisor) {
  append_row(site->session, "MENUS",
             {{"NEGOCIO", data::Value("HOTEL1")},
              {"COD_USER", data::Value(7)},
              {"ID_MENU", data::Value(2984)},
              {"CHECK_ID", data::Value(true)}});
  append_row(site->session, "MENUS",
             {{"NEGOCIO", data::Value("HOTEL1")},
              {"COD_USER", data::Value(7)},
              {"ID_MENU", data::Value(4687)},
              {"CHECK_ID", data::Value(false)}});
  // Both vectors are indexed by menu id minus 2000, so 2984 is slot 984. For code 7 only the row
  // with CHECK_ID true grants a right, and a false row or no row leaves it off.
  const shell::RightsVectors user = shell::read_rights(site->session, "HOTEL1", 7, false, true);
  EXPECT_TRUE(user.rights[2984 - 2000]);
  EXPECT_FALSE(user.rights[4687 - 2000]);
  EXPECT_FALSE(user.rights[3000 - 2000]);  // No row: no right.
  EXPECT_TRUE(user.rights[10]);
  EXPECT_FALSE(user.rights[1]);
  EXPECT_TRUE(user.rights[905]);  // PERMISO1.
  // With the third argument true for code 1, every slot tested is granted, yet the check for id
  // 3000 stays false.
  const shell::RightsVectors boss = shell::read_rights(site->session, "HOTEL1", 1, true, false);
  EXPECT_TRUE(boss.rights[3000 - 2000]);
  EXPECT_TRUE(boss.rights[1]);
  EXPECT_FALSE(boss.checks[3000 - 2000]);
}

}  // namespace
}  // namespace shell_test

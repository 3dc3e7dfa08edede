// The mail-server settings dialog on the demo site, headless: saving into DEFMAIL and the process's
// settings, and the test send against the sandbox SMTP server, succeeding and failing.
#include "notify/email6_window.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../transport/transport_fixtures.h"
#include "base/text.h"
#include "data/record_lock.h"
#include "desktop_site.h"
#include "transport/message_reader.h"
#include "ui/platform/messages.h"

namespace notify {
namespace {

using namespace ui::platform;
using transport_test::fresh_user;
using transport_test::raw_messages;
using transport_test::servers;

// A port of 127.0.0.1 on which nothing listens.
int closed_port() {
  // Binding to port 0 lets the system choose a free loopback port. The port is read back and the
  // socket closed, so nothing listens there afterwards.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Mail-settings dialog tests on the desktop site. `account` is the transport account given to the
// dialog, pointed at the sandbox certificate with short timeouts.
class MailSettings : public testing::DesktopSite {
 public:
  MailSettings() {
    account.ca_file = servers().ca_file();
    account.connect_seconds = 5;
    account.stall_seconds = 5;
    // The process's own host, set so the tests can tell it apart from what the screen holds.
    account.XEMAILHOST = "process.host.test";
  }

  EMAIL6& open() {
    // The callback counts refreshes: a saved dialog calls it once, while a refused or cancelled
    // one never does.
    MailSettingsServices services{account, [this] { ++refreshes; }, {}};
    // HOTEL2 is the business a new row receives when DEFMAIL is empty; an existing row keeps its
    // own.
    EMAIL6& dialog = open_mail_settings(host, session, std::move(services), data::Value("HOTEL2"));
    EXPECT_NE(dialog.hWnd(), 0u);
    return dialog;
  }
  // Edits through the person-input layer, then pumps so the notifications it posts are handled
  // before the test goes on.
  void type(const EMAIL6& dialog, std::int64_t id, std::string_view text) {
    person.edit_text(ws.GETDLGITEM(dialog.hWnd(), id), text);
    pump();
  }
  void click(const EMAIL6& dialog, std::int64_t id) {
    person.click(ws.GETDLGITEM(dialog.hWnd(), id));
    pump();
  }
  void set_check(const EMAIL6& dialog, std::int64_t id, bool checked) {
    // A click toggles the box, so it clicks only when the current state differs from `checked`.
    if ((ws.SENDDLGITEMMESSAGE(dialog.hWnd(), id, BM_GETCHECK) == BST_CHECKED) != checked) click(dialog, id);
  }
  // Deletes the first row under a record lock, after which the dialog opens with empty fields.
  void empty_defmail() {
    auto defmail = data::USE(session, {}, "DEFMAIL");
    defmail->GoTop();
    data::RecordLock lock(*defmail);
    defmail->Delete();
    lock.commit();
  }
  // Points the screen at the sandbox: `port`, sender and the error destination `to`.
  void screen_at_sandbox(const EMAIL6& dialog, int port, const std::string& to) {
    type(dialog, 501, servers().host());
    type(dialog, 517, std::to_string(port));
    type(dialog, 503, "Hotel Prueba");
    type(dialog, 504, "hotel@localhost");
    type(dialog, 505, to);
  }

  transport::MailAccount account;
  int refreshes = 0;
};

TEST_F(MailSettings, OpensWithTheStoredRow) {
  EMAIL6& dialog = open();
  const Handle window = dialog.hWnd();
  EXPECT_EQ(ws.GETWINDOWTEXT(window), "Parámetros Globales Mail-Server");
  EXPECT_EQ(ws.GETDLGITEMTEXT(window, 501), "127.0.0.1");
  EXPECT_EQ(ws.GETDLGITEMTEXT(window, 517), "2525");  // Ports as whole numbers without blanks.
  EXPECT_EQ(ws.GETDLGITEMTEXT(window, 507), "HOTEL1");
  EXPECT_EQ(ws.GETDLGITEMTEXT(window, 508), "STD");
  EXPECT_EQ(ws.GETDLGITEMTEXT(window, 201), "Test");
  EXPECT_TRUE(errors.empty());
}

TEST_F(MailSettings, SaveStoresEveryFieldAndRefreshesTheProcessSettings) {
  EMAIL6& dialog = open();
  const Handle window = dialog.hWnd();
  type(dialog, 501, "smtp.hotel.test");
  // Blanks around the port are dropped on saving, so " 587 " is stored as 587.
  type(dialog, 517, " 587 ");
  type(dialog, 518, "995");
  type(dialog, 514, "copia1@hotel.test");
  type(dialog, 515, "copia2@hotel.test");
  // 1002 is the authentication box and 1001 the send switch; they are saved as AUTORIZA 1 and
  // SENDMAIL 0.
  set_check(dialog, 1002, true);
  set_check(dialog, 1001, false);
  type(dialog, 512, "usuario");
  type(dialog, 513, "secreto");
  type(dialog, 505, "errores@hotel.test");
  type(dialog, 510, "Estándar");
  click(dialog, IDOK);
  EXPECT_FALSE(ws.ISWINDOW(window));  // Saved and closed.
  EXPECT_EQ(refreshes, 1);

  const startup::Settings& s = startup::settings();
  EXPECT_EQ(s.XEMAILHOST, "smtp.hotel.test");
  EXPECT_EQ(s.XEMAIL_SMTP_PORT.number(), 587);
  EXPECT_EQ(s.XEMAIL_POP3_PORT.number(), 995);
  // Text settings are kept padded to their field width, so they are trimmed before comparing.
  EXPECT_EQ(data::ALLTRIM(s.XEMAIL_CC1), "copia1@hotel.test");
  EXPECT_EQ(data::ALLTRIM(s.XEMAIL_CC2), "copia2@hotel.test");
  EXPECT_EQ(s.XEMAILAUTH, 1);
  EXPECT_EQ(s.XEMAILSEND, 0);
  EXPECT_EQ(data::ALLTRIM(s.XEMAIL_AP), "secreto");
  EXPECT_EQ(s.XEMAILDEST, "errores@hotel.test");

  auto defmail = data::USE(session, {}, "DEFMAIL");
  defmail->GoTop();
  EXPECT_EQ(data::ALLTRIM(defmail->get("HOST").text()), "smtp.hotel.test");
  EXPECT_EQ(defmail->get("SMTP_PORT").number(), 587);
  EXPECT_EQ(defmail->get("AUTORIZA").number(), 1);
  EXPECT_EQ(defmail->get("SENDMAIL").number(), 0);
  EXPECT_EQ(data::ALLTRIM(defmail->get("CLASE_ROT1").text()), "Estándar");
  EXPECT_EQ(data::ALLTRIM(defmail->get("NEGOCIO").text()), "HOTEL1");  // An existing row keeps its business.
  EXPECT_EQ(defmail->get("NOTIFICA1").number(), 1);                    // Fields not on screen are kept.
  // Saving rewrites the one existing row and does not append a second one.
  defmail->Skip();
  EXPECT_TRUE(defmail->Eof());
}

TEST_F(MailSettings, SaveOnAnEmptyTableCreatesTheRowForTheBusiness) {
  empty_defmail();
  EMAIL6& dialog = open();
  EXPECT_EQ(ws.GETDLGITEMTEXT(dialog.hWnd(), 501), "");
  type(dialog, 501, "smtp.hotel.test");
  click(dialog, IDOK);
  auto defmail = data::USE(session, {}, "DEFMAIL");
  defmail->GoTop();
  ASSERT_FALSE(defmail->Eof());
  EXPECT_EQ(data::ALLTRIM(defmail->get("NEGOCIO").text()), "HOTEL2");
  EXPECT_EQ(data::ALLTRIM(defmail->get("HOST").text()), "smtp.hotel.test");
  // No port was typed, so the new row's SMTP_PORT is 0.
  EXPECT_EQ(defmail->get("SMTP_PORT").number(), 0);
}

TEST_F(MailSettings, ABadPortIsRefusedAndNothingStored) {
  EMAIL6& dialog = open();
  type(dialog, 501, "otro.hotel.test");
  // 70000 is above 65535, the largest port. The check fails before anything is written, so the
  // dialog stays open with exactly one message box.
  type(dialog, 518, "70000");
  click(dialog, IDOK);
  EXPECT_TRUE(ws.ISWINDOW(dialog.hWnd()));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Puerto Entrante: debe ser un número entre 0 y 65535"), std::string::npos) << log[0];
  EXPECT_EQ(refreshes, 0);
  auto defmail = data::USE(session, {}, "DEFMAIL");
  defmail->GoTop();
  EXPECT_EQ(data::ALLTRIM(defmail->get("HOST").text()), "127.0.0.1");
}

TEST_F(MailSettings, TestSendsWithTheScreenValuesAndLeavesTheProcessSettingsAlone) {
  startup::settings().XEMAILHOST = "process.host.test";
  startup::settings().XEMAIL_SMTP_PORT = data::Value(2525);
  EMAIL6& dialog = open();
  const std::string user = fresh_user();
  screen_at_sandbox(dialog, servers().port("SMTP_PORT"), user + "@localhost");
  set_check(dialog, 1002, true);  // The sandbox checks the password when one is given.
  type(dialog, 512, user);
  type(dialog, 513, servers().password());
  // TEST_IT returns a non-negative value on success and a negative one on failure. It also records
  // each step's progress text.
  EXPECT_GE(dialog.TEST_IT(), 0);
  EXPECT_EQ(dialog.test_progress(),
            (std::vector<std::string>{"Programando Parámetros...", "Conectando a: " + user + "@localhost",
                                      "Enviando email a: " + user + "@localhost"}));
  EXPECT_TRUE(log.empty()) << log.front();
  const std::vector<std::string> messages = raw_messages(user);
  ASSERT_EQ(messages.size(), 1u);
  const auto text = transport::read_message_text(messages[0]);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Subject: Confirmacion de Configuracion SMTP\n"), std::string::npos) << *text;
  EXPECT_NE(text->find("Si le llegó este mail, tiene correctamente definido"), std::string::npos) << *text;

  // "Cancelar": the process never saw the tested values.
  click(dialog, IDCANCEL);
  EXPECT_FALSE(ws.ISWINDOW(dialog.hWnd()));
  // The test send used the screen values alone: the process settings and the account passed in are
  // unchanged, and the account never got a port.
  EXPECT_EQ(startup::settings().XEMAILHOST, "process.host.test");
  EXPECT_EQ(startup::settings().XEMAIL_SMTP_PORT.number(), 2525);
  EXPECT_EQ(account.XEMAILHOST, "process.host.test");
  EXPECT_FALSE(account.XEMAIL_SMTP_PORT);
  EXPECT_EQ(refreshes, 0);
}

TEST_F(MailSettings, AFailedTestShowsTheEngineError) {
  struct Case {
    const char* name;
    int port;
    const char* password;
  };
  // In the first case the connection fails; in the second the server refuses the login.
  const Case cases[] = {
      {"closed port", closed_port(), nullptr},
      {"wrong password", servers().port("SMTP_PORT"), "no-es-la-clave"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    EMAIL6& dialog = open();
    const std::string user = fresh_user();
    screen_at_sandbox(dialog, c.port, user + "@localhost");
    set_check(dialog, 1002, c.password != nullptr);
    if (c.password) {
      type(dialog, 512, user);
      type(dialog, 513, c.password);
    }
    EXPECT_LT(dialog.TEST_IT(), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Error SMTP"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("caption=\"Error\""), std::string::npos) << log[0];
    EXPECT_EQ(log[0].find(c.password ? c.password : "\x01"), std::string::npos) << log[0];  // No password shown.
    // A failed test delivers nothing to the sandbox mailbox.
    EXPECT_TRUE(raw_messages(user).empty());
    // Each case closes its dialog so the next one opens fresh.
    click(dialog, IDCANCEL);
  }
}

}  // namespace
}  // namespace notify

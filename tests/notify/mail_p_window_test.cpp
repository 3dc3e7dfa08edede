// The programmable mailboxes' window and its edit dialog on the demo site, headless, driven the way
// a person drives them; what they store is read back with the suite's table tool.
#include "notify/mail_p_window.h"

#include <functional>

#include "data/record_lock.h"
#include "desktop_site.h"
#include "notify/mailbox_entry.h"
#include "ui/platform/messages.h"

namespace notify {
namespace {

using namespace ui::platform;

// The demo's two mailboxes (approval replies, forecast requests), as the tool prints them (record,
// deletion mark, then the fields).
constexpr std::string_view kApprovalsRow =
    "1\t-\tnotifica\tAprobaciones\tdemo\t127.0.0.1\t0\t\t1110\t\tnotifica@demo.test\tHOTEL1\t3\t\n";
// The two literals join into one row; the tests compare whole dumps, so any byte that differs
// fails them. The task field is 0 here and 3 in the approvals row.
constexpr std::string_view kForecastRow =
    "2\t-\tpronostico\tPron\xC3\xB3stico de ocupaci\xC3\xB3n\tdemo\t127.0.0.1\t0\t\t1110\t\tpronostico@demo.test\t"
    "HOTEL1\t0\t\n";
// Both demo rows in record order. Tests use this as the expected MAIL_P dump when nothing may be
// stored, and the Add test appends record 3 to it.
const std::string kDemoRows = std::string(kApprovalsRow) + std::string(kForecastRow);

// host, session, ws, backend, person, log, errors, dump and pump are used unqualified below but
// are not declared in this class.
class Mailboxes : public testing::DesktopSite {
 public:
  // Opens the list window for the demo business. EXPECT_NE only records a failure, so a zero
  // handle still returns the window and the test goes on.
  MAIL_P& open() {
    MAIL_P& window = open_mailboxes(host, session, data::Value(std::string(data::kDemoBusiness)));
    EXPECT_NE(window.hWnd(), 0u);
    return window;
  }

  // What the edit dialog showed when it opened.
  struct Shown {
    std::string caption, description, user, password, host, proxy_port, server_port;
    // Stays -1 when none of the radio buttons 211..213 is checked; otherwise 0, 1 or 2 for the
    // first, second or third.
    int protocol = -1;
    // -2 differs from CB_GETCURSEL's -1 for "no selection", so a test can tell "never read" from
    // "nothing selected".
    std::int64_t business = -2, task = -2;
    std::vector<std::string> businesses, tasks;
    bool is_inactive = false;
  };

  // Queues a person's work in the edit dialog: records what it shows, lets `type` fill it, presses OK.
  void in_edit_dialog(std::function<void(Handle)> type, Shown* shown = nullptr) {
    // The lambda runs later, while the modal dialog is up. Every test here queues it before
    // calling ADD_MAIL or MOD_MAIL, and `shown` must outlive that call.
    backend.act([this, type = std::move(type), shown] {
      // The dialog is taken to be whatever window is active when the queued work runs.
      const Handle dialog = ws.GETACTIVEWINDOW();
      if (shown) {
        shown->caption = ws.GETWINDOWTEXT(dialog);
        shown->description = ws.GETDLGITEMTEXT(dialog, 501);
        shown->user = ws.GETDLGITEMTEXT(dialog, 500);
        shown->password = ws.GETDLGITEMTEXT(dialog, 502);
        shown->host = ws.GETDLGITEMTEXT(dialog, 503);
        shown->proxy_port = ws.GETDLGITEMTEXT(dialog, 504);
        shown->server_port = ws.GETDLGITEMTEXT(dialog, 505);
        // If more than one radio button reported checked, the highest id would win; id 213 gives
        // protocol 2.
        for (int id = 211; id <= 213; ++id) {
          if (ws.SENDDLGITEMMESSAGE(dialog, id, BM_GETCHECK) == BST_CHECKED) shown->protocol = id - 211;
        }
        // CB_GETCURSEL gives the zero-based selected index, or -1 when nothing is selected.
        shown->business = ws.SENDDLGITEMMESSAGE(dialog, 601, CB_GETCURSEL);
        shown->task = ws.SENDDLGITEMMESSAGE(dialog, 602, CB_GETCURSEL);
        // The combo boxes' item lists, in display order; tests compare them with the expected
        // business and task names.
        shown->businesses = ws.describe(ws.GETDLGITEM(dialog, 601))->items;
        shown->tasks = ws.describe(ws.GETDLGITEM(dialog, 602))->items;
        shown->is_inactive = ws.SENDDLGITEMMESSAGE(dialog, 1001, BM_GETCHECK) == BST_CHECKED;
      }
      // Typing happens after the readings, so `shown` holds the dialog's first state, not what was
      // typed.
      type(dialog);
      // Validation may refuse OK and leave the dialog open; tests that expect a refusal queue
      // then_cancel right after.
      person.click(ws.GETDLGITEM(dialog, IDOK));
    });
  }
  // Replaces the text of control `id` through person input, so the dialog receives it as typing.
  void type(Handle dialog, std::int64_t id, std::string_view text) { person.edit_text(ws.GETDLGITEM(dialog, id), text); }
  // Queues Cancel, noting whether the dialog was still open.
  void then_cancel(bool* was_open) {
    // Runs after the OK queued by in_edit_dialog. If OK closed the dialog, the active window has
    // another caption and *was_open becomes false.
    backend.act([this, was_open] {
      const Handle dialog = ws.GETACTIVEWINDOW();
      *was_open = ws.GETWINDOWTEXT(dialog) == "Casillero Programable";
      person.click(ws.GETDLGITEM(dialog, IDCANCEL));
    });
  }
  // Appends a third MAIL_P row straight through the table layer, with no dialog validation. That
  // is how a test gets a row with an unknown business or task. Fields not put here stay empty.
  void add_row(std::string_view business, int task) {
    auto mail_p = data::USE(session, {}, "MAIL_P", "MAIL_P");
    data::RecordLock lock(*mail_p, data::LockTarget::NewRecord);
    mail_p->put("CASILLERO", data::Value("zz-raro"));
    mail_p->put("HOST", data::Value("mail.demo.test"));
    // IMAP 2 shows in the dialog as the third protocol radio button (index 2), as
    // AddOnAnImapSslRowPreselectsIt checks.
    mail_p->put("IMAP", data::Value(2));
    mail_p->put("NEGOCIO", data::Value(std::string(business)));
    mail_p->put("TIPO", data::Value(task));
    lock.commit();
  }
};

TEST_F(Mailboxes, TheWindowListsTheMailboxes) {
  MAIL_P& window = open();
  EXPECT_EQ(ws.GETWINDOWTEXT(window.hWnd()), "Definición de Casilleros Programables");
  ASSERT_NE(window.grid(), nullptr);
  EXPECT_EQ(window.grid()->model().headings(), (std::vector<std::string>{"Casillero", "Descripción"}));
  // NMAXREC is the grid model's row count: the two demo rows.
  EXPECT_EQ(window.grid()->model().NMAXREC, 2);
  // Each list item begins with the mailbox name and also holds the description.
  const std::vector<std::string> rows = ws.describe(ws.GETDLGITEM(window.hWnd(), MAIL_P::kListId))->items;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 8), "notifica");
  EXPECT_NE(rows[0].find("Aprobaciones"), std::string::npos);
  EXPECT_EQ(rows[1].substr(0, 10), "pronostico");
  // The window's closing button has the IDCANCEL id but is captioned "OK".
  EXPECT_EQ(ws.GETWINDOWTEXT(ws.GETDLGITEM(window.hWnd(), IDCANCEL)), "OK");
  EXPECT_TRUE(errors.empty());
}

TEST_F(Mailboxes, AddStartsFromTheRowUnderTheCursorAndStoresWhatTheSuiteReads) {
  MAIL_P& window = open();
  Shown shown;
  in_edit_dialog(
      [this](Handle dialog) {
        type(dialog, 501, "Reservas por correo");
        type(dialog, 500, "reservas@demo.test");
        // The leading blanks survive into the stored password, as the dump below shows.
        type(dialog, 502, "  clave con espacios");
        type(dialog, 503, "mail.demo.test");
        // 213 is the third protocol button; it is stored as IMAP 2.
        person.click(ws.GETDLGITEM(dialog, 213));
        type(dialog, 504, "1995");
        type(dialog, 505, "993");
        type(dialog, 506, "127.0.0.1");
        type(dialog, 507, "reservas@demo.test");
        // Item 5 of the six tasks; it is stored as TIPO 5.
        person.choose_item(ws.GETDLGITEM(dialog, 602), 5);
        // Checking 1001 is stored as a 1 in the last field.
        person.click(ws.GETDLGITEM(dialog, 1001));
      },
      &shown);
  // ADD_MAIL returns true only when the dialog's entry was stored.
  EXPECT_TRUE(window.ADD_MAIL());

  EXPECT_EQ(shown.caption, "Casillero Programable");
  EXPECT_EQ(shown.description, "");  // Add mode leaves the edits empty...
  EXPECT_EQ(shown.host, "");
  // The cursor is on the approvals row, whose IMAP 0, business index 0 and task 3 are copied into
  // the new entry.
  EXPECT_EQ(shown.protocol, 0);      // ...but takes the protocol, business and task of the row.
  EXPECT_EQ(shown.business, 0);
  EXPECT_EQ(shown.task, 3);
  EXPECT_EQ(shown.businesses, (std::vector<std::string>{"Hotel Demostración"}));
  EXPECT_EQ(shown.tasks, (std::vector<std::string>{
                             "Envío de Pronóstico de Ocupación", "Envío de Puntos Canjeables",
                             "Envío de Ventas Facturación del Día", "Autorización de Compras",
                             "Autorización de Acciones de Personal", "Control de Encuestas"}));

  // Adding grows the grid from 2 rows to 3.
  EXPECT_EQ(window.grid()->model().NMAXREC, 3);
  // Record 3 in dump field order: user (500), description (501), password (502), host (503), IMAP,
  // proxy port (504), server port (505), fields 506 and 507, business, task, inactive flag.
  EXPECT_EQ(dump("MAIL_P"), kDemoRows +
                                "3\t-\treservas@demo.test\tReservas por correo\t  clave con espacios\tmail.demo.test\t2\t1995\t"
                                "993\t127.0.0.1\treservas@demo.test\tHOTEL1\t5\t1\n");
  EXPECT_TRUE(errors.empty());
}

TEST_F(Mailboxes, AddOnAnImapSslRowPreselectsIt) {
  add_row(data::kDemoBusiness, 4);
  MAIL_P& window = open();
  // Moves the cursor onto the added row, so Add copies its protocol and task.
  window.mailboxes()->GoBottom();  // "zz-raro" sorts last.
  Shown shown;
  bool was_open = false;
  // OK with every edit still empty is refused. The queued cancel then closes the dialog, so
  // ADD_MAIL returns false.
  in_edit_dialog([](Handle) {}, &shown);  // Empty: refused, so nothing is stored.
  then_cancel(&was_open);
  EXPECT_FALSE(window.ADD_MAIL());
  EXPECT_EQ(shown.protocol, 2);
  EXPECT_EQ(shown.task, 4);
  EXPECT_TRUE(was_open);
}

TEST_F(Mailboxes, ModifyShowsTheRowAndStoresTheChange) {
  MAIL_P& window = open();
  Shown shown;
  in_edit_dialog(
      [this](Handle dialog) {
        type(dialog, 501, "Aprobaciones de compras");
        type(dialog, 503, "imap.demo.test");
        // 212 is the second protocol button; it is stored as IMAP 1.
        person.click(ws.GETDLGITEM(dialog, 212));
        person.click(ws.GETDLGITEM(dialog, 1001));
      },
      &shown);
  EXPECT_TRUE(window.MOD_MAIL());
  EXPECT_EQ(shown.description, "Aprobaciones");
  EXPECT_EQ(shown.user, "notifica");
  EXPECT_EQ(shown.password, "demo");  // The edit has the password style; the text is the stored one.
  EXPECT_EQ(shown.host, "127.0.0.1");
  // The row's empty proxy port shows as ""; after OK it is written back as 0, as the dump below
  // shows.
  EXPECT_EQ(shown.proxy_port, "");  // Ports as whole numbers; no port shows nothing.
  EXPECT_EQ(shown.server_port, "1110");
  EXPECT_FALSE(shown.is_inactive);
  // The modified row keeps record number 1. The proxy port is now 0 and the inactive flag is 1
  // from the click on 1001.
  EXPECT_EQ(dump("MAIL_P"),
            "1\t-\tnotifica\tAprobaciones de compras\tdemo\timap.demo.test\t1\t0\t1110\t\tnotifica@demo.test\tHOTEL1\t3\t1\n" +
                std::string(kForecastRow));
  // Modifying does not change the row count.
  EXPECT_EQ(window.grid()->model().NMAXREC, 2);
}

TEST_F(Mailboxes, CancelStoresNothing) {
  MAIL_P& window = open();
  // No OK is pressed: the host is typed, then Cancel, so MOD_MAIL returns false and the dump is
  // unchanged.
  backend.act([this] {
    const Handle dialog = ws.GETACTIVEWINDOW();
    type(dialog, 503, "otro.demo.test");
    person.click(ws.GETDLGITEM(dialog, IDCANCEL));
  });
  EXPECT_FALSE(window.MOD_MAIL());
  EXPECT_EQ(dump("MAIL_P"), kDemoRows);
}

// Each refused entry names its field, leaves the dialog open and stores nothing.
TEST_F(Mailboxes, BadEntriesAreRefusedNamingTheField) {
  struct Case {
    const char* name;
    std::function<void(Mailboxes&, Handle)> type;
    const char* message;
  };
  // Each case changes one thing in the dialog of the approvals row, which is under the cursor
  // after open(), and then OK is pressed.
  const Case cases[] = {
      {"empty host", [](Mailboxes& t, Handle d) { t.type(d, 503, "  "); }, "Host: falta el servidor"},
      {"host with blanks", [](Mailboxes& t, Handle d) { t.type(d, 503, "mail demo"); }, "Host: no es un nombre"},
      {"port 0", [](Mailboxes& t, Handle d) { t.type(d, 505, "0"); }, "Puerto Entrada: debe ser un número entre 1 y 65535"},
      {"port 70000", [](Mailboxes& t, Handle d) { t.type(d, 504, "70000"); }, "Puerto Proxy: debe ser un número"},
      {"port not a number", [](Mailboxes& t, Handle d) { t.type(d, 505, "pop"); }, "Puerto Entrada:"},
      {"no user", [](Mailboxes& t, Handle d) { t.type(d, 500, ""); }, "Usuario: falta"},
      {"bad address", [](Mailboxes& t, Handle d) { t.type(d, 507, "notifica@"); }, "email: no es una dirección"},
      {"description too long", [](Mailboxes& t, Handle d) { t.type(d, 501, std::string(41, 'x')); },
       "Descripción: el texto es más largo que el campo (40 caracteres)"},
      {"business gone meanwhile",
       [](Mailboxes& t, Handle) {
         // Deletes the current NEGOCIOS record while the dialog is open, so the business it
         // selected no longer exists when OK is checked.
         auto businesses = data::USE(t.session, {}, "NEGOCIOS");
         data::RecordLock lock(*businesses);
         businesses->Delete();
         lock.commit();
       },
       "Negocio: elija un negocio existente"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // log collects message-box texts; it is cleared so each case sees only its own refusal.
    log.clear();
    MAIL_P& window = open();
    bool was_open = false;
    // `c` is captured by reference; `cases` outlives every queued action.
    in_edit_dialog([this, &c](Handle dialog) { c.type(*this, dialog); });
    then_cancel(&was_open);
    EXPECT_FALSE(window.MOD_MAIL());
    EXPECT_TRUE(was_open);
    // Exactly one message: the refusal naming the field.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(c.message), std::string::npos) << log[0];
    EXPECT_EQ(dump("MAIL_P"), kDemoRows);
    // Closes the list window before the next case opens a new one; pump dispatches the close.
    ws.SENDMESSAGE(window.hWnd(), WM_COMMAND, IDCANCEL, 0);
    pump();
  }
}

TEST_F(Mailboxes, ARowWithoutAKnownTaskOrBusinessMustBeGivenOne) {
  // "NOEXISTE" is not in NEGOCIOS and task 9 is outside the six listed tasks, so neither combo can
  // select an item.
  add_row("NOEXISTE", 9);
  MAIL_P& window = open();
  window.mailboxes()->GoBottom();  // The business "NOEXISTE" sorts after "HOTEL1".
  Shown shown;
  bool was_open = false;
  in_edit_dialog([](Handle) {}, &shown);
  then_cancel(&was_open);
  EXPECT_FALSE(window.MOD_MAIL());
  // -1 is CB_GETCURSEL's "no selection" for both combos.
  EXPECT_EQ(shown.business, -1);
  EXPECT_EQ(shown.task, -1);
  ASSERT_EQ(log.size(), 1u);
  // With both combos unselected, the single refusal names the business.
  EXPECT_NE(log[0].find("Negocio: elija un negocio existente"), std::string::npos) << log[0];

  // Choosing both lets it through.
  in_edit_dialog([this](Handle dialog) {
    // The first business and the second task; the task is stored as TIPO 1.
    person.choose_item(ws.GETDLGITEM(dialog, 601), 0);
    person.choose_item(ws.GETDLGITEM(dialog, 602), 1);
  });
  EXPECT_TRUE(window.MOD_MAIL());
  // Searched with find because the record number comes first. Fields the row never had stay empty,
  // the ports are stored as 0 and the inactive flag as 0.
  EXPECT_NE(dump("MAIL_P").find("\tzz-raro\t\t\tmail.demo.test\t2\t0\t0\t\t\tHOTEL1\t1\t0\n"), std::string::npos);
}

TEST_F(Mailboxes, DeleteAsksThenHidesTheRow) {
  MAIL_P& window = open();
  // DEL_MAIL asks first and deletes the row under the cursor, here record 1.
  EXPECT_TRUE(window.DEL_MAIL());  // Headless, the question is answered with its default: OK.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Desea borrar el mail programado?"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("Advertencia"), std::string::npos) << log[0];
  // The plain dump leaves out rows marked deleted.
  EXPECT_EQ(dump("MAIL_P"), kForecastRow);
  // With `true`, deleted rows are included; record 1 carries the "*" mark.
  EXPECT_EQ(dump("MAIL_P", true).substr(0, 4), "1\t*\t");
  const std::vector<std::string> rows = ws.describe(ws.GETDLGITEM(window.hWnd(), MAIL_P::kListId))->items;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].substr(0, 10), "pronostico");
  // After the first delete, the forecast row is the only one left.
  EXPECT_TRUE(window.DEL_MAIL());  // The forecast mailbox, now under the cursor.
  EXPECT_EQ(dump("MAIL_P"), "");
  EXPECT_EQ(window.grid()->model().NMAXREC, 0);
  // With no rows, both delete and modify return false.
  EXPECT_FALSE(window.DEL_MAIL());  // Nothing left to delete.
  EXPECT_FALSE(window.MOD_MAIL());
}

TEST(MailboxEntryCheck, HostNames) {
  // Accepted: dotted names, IPv4, "::1", a single label, and a hyphen inside a label.
  for (const char* good : {"mail.demo.test", "127.0.0.1", "::1", "localhost", "a-b.c1"}) {
    EXPECT_TRUE(is_host_name(good)) << good;
  }
  // Refused: empty, blanks, a leading hyphen, an empty label (".." or a trailing dot) and an
  // underscore.
  for (const char* bad : {"", "mail demo", "-mail.test", "mail..test", "mail.test.", "ma_il.test"}) {
    EXPECT_FALSE(is_host_name(bad)) << bad;
  }
}

}  // namespace
}  // namespace notify

/*
 * Drives the frame's toolbar strip through window messages. Choosing a business in its selector
 * opens a change dialog that checks a name and password. When the login is accepted, the session
 * values, the user field and the business follow; when the dialog is cancelled, the state in force
 * before returns. The fixtures seed the demo site before start-up in one of three ways: a second
 * business allowing 3 attempts, with users and a text replacement; no business at all; or a due
 * scheduled price list. Further tests cover the on-screen keyboard, Enter moving focus through the
 * dialog, and the toolbar's timer applying the price list.
 */
#include "shell/toolbar_mtoolbar.h"

#include <gtest/gtest.h>

#include "shell/change_negocio.h"
#include "shell/frame_principal.h"
#include "shell/toolbar_test_support.h"
#include "startup/clock_globals.h"

namespace shell_test {
namespace {

// The program on the demo site with a second business, users in both, a text replacement for the
// second and, when asked, scheduled prices switched on.
class ToolbarTest : public FrameTest {
 protected:
  // Runs before start-up, so the frame finds these rows when it builds the toolbar.
  void before_start() override {
    SiteSession site(folder.path());
    data::TableSession& tables = site.session;
    append_row(tables, "NEGOCIOS",
               {{"CODIGO", data::Value("HOTEL2")},
                {"DESCRIP", data::Value("Hotel Playa")},
                {"MONEDA_CON", data::Value("USD")},
                {"INTENTOS", data::Value(3)}});
    add_users(tables);
    // Passwords are stored scrambled and padded to 10 with ADASIPA 1, the form a first successful
    // login leaves behind.
    const auto user = [](std::string name, std::string password, int code, int supervisor,
                         std::string abbreviation) {
      return Row{{"NEGOCIO", data::Value("HOTEL2")},
                 {"NOMBRE", data::Value(name)},
                 {"PASSWORD", data::Value(data::ENCRYPT_STRING(data::PADR(password, 10), 1))},
                 {"ADASIPA", data::Value(1)},
                 {"CODIGO", data::Value(code)},
                 {"SUPERVISOR", data::Value(supervisor)},
                 {"ABREVIA", data::Value(abbreviation)}};
    };
    append_row(tables, "USUARIOS", user("MARIA", "M1", 5, 0, "MR"));
    append_row(tables, "USUARIOS", user("JEFA", "S2", 3, 1, "JA"));
    append_row(tables, "USUARIOS", user("PEPE", "P1", 4, 0, "PP"));
    // For HOTEL2 the label text "Nombre" is replaced by "Usuario". The acceptance test sees a
    // label read "Usuario:" after logging in there.
    append_row(tables, "TRADUCT",
               {{"NEGOCIO", data::Value("HOTEL2")},
                {"TEXTO", data::Value("Nombre")},
                {"TRADUCCION", data::Value("Usuario")},
                {"EMBEBIDO", data::Value(1)}});
    // The current price is 2.5. Pending list L1 sets the same article to 3.75 and is due at 10:30
    // the day before the workstation's today, so it is already due at start-up.
    if (switches_prices_on()) {
      append_row(tables, "F_INV", {{"NEGOCIO", data::Value("HOTEL1")}, {"PREC_AUTO", data::Value(1)}});
      append_row(tables, "DET_PREC",
                 {{"NEGOCIO", data::Value("HOTEL1")},
                  {"T_PRECIO", data::Value("VTA")},
                  {"ARTICULO", data::Value("CAFE")},
                  {"PRECIO", data::Value(2.5)}});
      append_row(tables, "ENC_PPRE",
                 {{"NEGOCIO", data::Value("HOTEL1")},
                  {"CODIGO", data::Value("L1")},
                  {"PENDIENTE", data::Value(1)},
                  {"F_APLICA", data::Value(data::WorkstationClock().today() - 1)},
                  {"H_APLICA", data::Value("10:30:00")},
                  {"T_PRECIO", data::Value("VTA")}});
      append_row(tables, "DET_PPRE",
                 {{"NEGOCIO", data::Value("HOTEL1")},
                  {"CODIGO", data::Value("L1")},
                  {"ARTICULO", data::Value("CAFE")},
                  {"PRECIO", data::Value(3.75)}});
    }
  }
  // Subclasses override this to seed the price rows.
  virtual bool switches_prices_on() const { return false; }

  shell::MToolBar& toolbar() { return *frame().Toolb(); }
  // Control 601 on the toolbar is the business selector.
  Handle selector() { return ws.GETDLGITEM(frame().Toolbar, 601); }

  // The person picks entry `index` (0-based) of the selector.
  Handle choose(int index) {
    // The selection is set first. The notification is then posted with control id 601 in the low
    // word and CBN_SELCHANGE in the high word, and pumped. The result is the change dialog, or 0
    // when none opened.
    ws.SENDMESSAGE(selector(), CB_SETCURSEL, index);
    ws.POSTMESSAGE(frame().Toolbar, WM_COMMAND, MAKELPARAM(601, CBN_SELCHANGE), selector());
    pump();
    return toolbar().change_dialog();
  }
  // The person types a name and password and presses OK.
  void log_in(Handle dialog, std::string_view name, std::string_view password) {
    // Control 500 is the name and 501 the password. OK is posted, so the pump runs the check.
    ws.SETDLGITEMTEXT(dialog, 500, name);
    ws.SETDLGITEMTEXT(dialog, 501, password);
    ws.POSTMESSAGE(dialog, WM_COMMAND, MAKELPARAM(IDOK, 0), ws.GETDLGITEM(dialog, IDOK));
    pump();
  }
  void cancel(Handle dialog) {
    ws.POSTMESSAGE(dialog, WM_COMMAND, MAKELPARAM(IDCANCEL, 0), ws.GETDLGITEM(dialog, IDCANCEL));
    pump();
  }
  // Control 999 on the toolbar shows the abbreviation of the user in force, padded, hence RTRIM.
  std::string user_field() { return data::RTRIM(ws.GETDLGITEMTEXT(frame().Toolbar, 999)); }
  std::string business() { return data::ALLTRIM(startup::settings().XU_COMP.text()); }
  int supervisor() { return static_cast<int>(startup::settings().XSUPERACCESS.number()); }
};

TEST_F(ToolbarTest, AtStartUpTheFirstBusinessIsInForceAndNobodyIsLoggedIn) {
  pump();
  ASSERT_NE(frame().Toolbar, 0);
  const auto info = ws.describe(selector());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->items, (std::vector<std::string>{"Hotel Demostración", "Hotel Playa"}));
  EXPECT_EQ(info->current_item, 0);
  EXPECT_EQ(data::ALLTRIM(toolbar().Cur_Neg.text()), "HOTEL1");
  // ACT_UID -1 stands for no user logged in.
  EXPECT_EQ(frame().ACT_UID, -1);
  EXPECT_EQ(user_field(), "");
  EXPECT_TRUE(toolbar().I_am_Out);
  EXPECT_EQ(toolbar().Prec_Auto, 0);
  // The client starts below the strip.
  const Rect strip = ws.GETWINDOWRECT(frame().Toolbar);
  EXPECT_GE(ws.GETWINDOWRECT(frame().hMDIClient).top, strip.bottom);
}

TEST_F(ToolbarTest, AnAcceptedUserChangesTheSessionTheMenuAndTheBusiness) {
  const Handle dialog = choose(1);
  ASSERT_NE(dialog, 0);
  // The toolbar stays disabled while the change dialog is open.
  EXPECT_FALSE(ws.ISWINDOWENABLED(frame().Toolbar));
  EXPECT_EQ(ws.GETWINDOWTEXT(dialog), "Acceso a Compañía");
  EXPECT_EQ(data::ALLTRIM(frame().ACT_NEG.text()), "HOTEL2");  // No user in the new business meanwhile.
  // The name typed in lower case is accepted, yet ACT_USER keeps it as typed.
  log_in(dialog, "maria", "M1");
  EXPECT_FALSE(ws.ISWINDOW(dialog));
  EXPECT_TRUE(ws.ISWINDOWENABLED(frame().Toolbar));
  EXPECT_TRUE(toolbar().I_am_Out);
  EXPECT_EQ(business(), "HOTEL2");
  EXPECT_EQ(data::ALLTRIM(toolbar().Cur_Neg.text()), "HOTEL2");
  EXPECT_EQ(user_field(), "MR");
  EXPECT_EQ(frame().ACT_UID, 5);
  EXPECT_EQ(data::ALLTRIM(frame().ACT_USER.text()), "maria");
  EXPECT_EQ(supervisor(), 0);
  // The business's text replacements are in force for the dialogs that follow.
  ASSERT_EQ(startup::settings().XTRADUCT.size(), 1u);
  const Handle next = choose(0);
  ASSERT_NE(next, 0);
  bool is_replaced = false;
  for (const Handle child : ws.children(next)) is_replaced |= ws.GETWINDOWTEXT(child) == "Usuario:";
  EXPECT_TRUE(is_replaced);
  cancel(next);
}

TEST_F(ToolbarTest, ASupervisorsWrongPasswordLeavesNoRightsAndCancelRestoresTheUserInForce) {
  // Logs into HOTEL2 first, then tries a supervisor of HOTEL1 with a wrong password.
  log_in(choose(1), "MARIA", "M1");
  ASSERT_EQ(user_field(), "MR");
  const Handle dialog = choose(0);
  ASSERT_NE(dialog, 0);
  log_in(dialog, "JEFE", "WRONG");
  EXPECT_TRUE(ws.ISWINDOW(dialog));  // The dialog stays for another try.
  // Neither supervisor access nor XNO_SALIR carries over from the failed attempt.
  EXPECT_NE(supervisor(), 1);
  EXPECT_EQ(static_cast<int>(startup::settings().XNO_SALIR.number()), 0);
  EXPECT_EQ(business(), "HOTEL2");
  for (const MessageBoxRequest& box : backend.boxes()) EXPECT_EQ(box.text.find("WRONG"), std::string::npos);
  cancel(dialog);
  // Cancel puts the selector back at entry 1 and restores the user with code 5.
  EXPECT_EQ(ws.describe(selector())->current_item, 1);
  EXPECT_EQ(user_field(), "MR");
  EXPECT_EQ(business(), "HOTEL2");
  EXPECT_EQ(frame().ACT_UID, 5);
}

TEST_F(ToolbarTest, CancellingTheFirstChangeKeepsTheFirstBusinessAndNoUser) {
  // With no earlier session, cancelling returns to entry 0 and HOTEL1 with no user.
  cancel(choose(1));
  EXPECT_EQ(ws.describe(selector())->current_item, 0);
  EXPECT_EQ(data::ALLTRIM(toolbar().Cur_Neg.text()), "HOTEL1");
  EXPECT_EQ(user_field(), "");
  EXPECT_NE(supervisor(), 1);
  EXPECT_TRUE(ws.ISWINDOWENABLED(frame().Toolbar));
}

TEST_F(ToolbarTest, TheThirdWrongPasswordBlocksTheUserAndCancelsEvenAcrossDialogs) {
  // HOTEL1 allows unlimited attempts, so three failures there only leave the dialog open. HOTEL2
  // counts per user row: two failures for one user, then three for another. The third of those
  // blocks that row and closes the dialog.
  log_in(choose(1), "MARIA", "M1");
  Handle dialog = choose(0);
  log_in(dialog, "JUAN", "X1");
  cancel(dialog);
  dialog = choose(0);  // Reopening the dialog does not start the count again.
  log_in(dialog, "JUAN", "X2");
  log_in(dialog, "JUAN", "X3");
  EXPECT_TRUE(ws.ISWINDOW(dialog));  // The demo business allows unlimited attempts.
  cancel(dialog);
  dialog = choose(1);
  log_in(dialog, "JEFA", "X1");
  log_in(dialog, "JEFA", "X2");
  log_in(dialog, "PEPE", "X3");
  log_in(dialog, "PEPE", "X4");
  log_in(dialog, "PEPE", "X5");
  EXPECT_FALSE(ws.ISWINDOW(dialog));  // Cancelled by itself.
  std::unique_ptr<data::WDBTable> users = data::USE(app->tables(), {}, "USUARIOS", "USUARIOS");
  // The index key is the business padded to 15 followed by the name padded to 20.
  ASSERT_TRUE(users->Seek(data::Value(data::PADR("HOTEL2", 15) + data::PADR("PEPE", 20))));
  EXPECT_EQ(users->get("BLOQUEADO").number(), 1);
  EXPECT_FALSE(data::ALLTRIM(users->get("INFO_BLOQ").text()).empty());
  ASSERT_TRUE(users->Seek(data::Value(data::PADR("HOTEL2", 15) + data::PADR("JEFA", 20))));
  EXPECT_EQ(users->get("BLOQUEADO").number(), 0);  // Two failures: under the limit.
  EXPECT_EQ(user_field(), "MR");                   // The session in force before the change again.
  bool was_told = false;
  // The too-many-attempts message was shown at least once.
  for (const MessageBoxRequest& box : backend.boxes()) was_told |= box.text == shell::kTooManyAttempts;
  EXPECT_TRUE(was_told);
}

// The dialog window of the on-screen keyboard; 0 when none is open.
Handle keyboard_window(WindowSystem& ws, Handle client) {
  // Found by window caption among the client's children.
  for (const Handle child : ws.children(client)) {
    if (ws.GETWINDOWTEXT(child) == "Teclado Virtual") return child;
  }
  return 0;
}

TEST_F(ToolbarTest, TheOnScreenKeyboardTypesIntoTheFieldThatHadTheFocus) {
  const Handle dialog = choose(1);
  ASSERT_NE(dialog, 0);
  const Handle name = ws.GETDLGITEM(dialog, 500);
  ws.SETDLGITEMTEXT(dialog, 500, "MA");
  ws.SETFOCUS(name);
  const auto press = [&](Handle window, std::int64_t id) {
    ws.POSTMESSAGE(window, WM_COMMAND, MAKELPARAM(id, 0), ws.GETDLGITEM(window, id));
    pump();
  };
  // Button 201 of the dialog opens the keyboard for the focused name field.
  press(dialog, 201);
  const Handle keyboard = keyboard_window(ws, frame().hMDIClient);
  ASSERT_NE(keyboard, 0);
  EXPECT_EQ(ws.GETDLGITEMTEXT(keyboard, 501), "MA");  // It starts with the field's text.
  for (const std::int64_t key : {215, 219, 219, 211, 224}) press(keyboard, key);  // R I I, delete, A.
  EXPECT_EQ(ws.GETDLGITEMTEXT(keyboard, 501), "MARIA");
  // OK writes the keyboard's text back to the field and returns focus to it.
  press(keyboard, IDOK);
  EXPECT_FALSE(ws.ISWINDOW(keyboard));
  EXPECT_EQ(ws.GETDLGITEMTEXT(dialog, 500), "MARIA");
  EXPECT_EQ(ws.GETFOCUS(), name);

  // The toolbar's button types into the same field; cancel writes nothing.
  press(frame().Toolbar, 236);
  // Focus went back to the name field, so the toolbar's button 236 targets it again.
  const Handle second = keyboard_window(ws, frame().hMDIClient);
  ASSERT_NE(second, 0);
  press(second, 233);  // Ñ
  EXPECT_EQ(ws.GETDLGITEMTEXT(second, 501), "MARIAÑ");
  press(second, IDCANCEL);
  EXPECT_EQ(ws.GETDLGITEMTEXT(dialog, 500), "MARIA");
  // The password is typed directly, so OK completes the login with the name the keyboard built.
  ws.SETDLGITEMTEXT(dialog, 501, "M1");
  ws.SETFOCUS(ws.GETDLGITEM(dialog, IDOK));
  press(dialog, IDOK);
  EXPECT_EQ(user_field(), "MR");
}

TEST_F(ToolbarTest, EnterMovesFromTheNameToThePasswordToOk) {
  const Handle dialog = choose(1);
  ASSERT_NE(dialog, 0);
  // As the message loop delivers a key: the dialog manager of the active dialog first.
  const auto enter = [&] {
    Message key;
    key.window = ws.GETFOCUS();
    key.message = WM_KEYDOWN;
    key.wParam = VK_RETURN;
    key.lParam = 1;
    // ISDIALOGMESSAGE sees the key first, and only keys it leaves unhandled are dispatched to the
    // focused window.
    if (!ws.ISDIALOGMESSAGE(dialog, key)) ws.DISPATCHMESSAGE(key);
    pump();
  };
  ws.SETFOCUS(ws.GETDLGITEM(dialog, 500));
  ws.SETDLGITEMTEXT(dialog, 500, "MARIA");
  enter();
  EXPECT_EQ(ws.GETFOCUS(), ws.GETDLGITEM(dialog, 501));
  ws.SETDLGITEMTEXT(dialog, 501, "M1");
  enter();
  EXPECT_EQ(ws.GETFOCUS(), ws.GETDLGITEM(dialog, IDOK));
  EXPECT_TRUE(ws.ISWINDOW(dialog));
  // Enter on OK submits, the dialog closes and the user is in force.
  enter();
  EXPECT_FALSE(ws.ISWINDOW(dialog));
  EXPECT_EQ(user_field(), "MR");
}

TEST_F(ToolbarTest, NobodySeesTheKeyboardOfAProgramRunningUnattended) {
  // With is_attended false, button 236 opens no keyboard even with focus on the user field.
  frame().is_attended = false;
  ws.SETFOCUS(ws.GETDLGITEM(frame().Toolbar, 999));
  ws.POSTMESSAGE(frame().Toolbar, WM_COMMAND, MAKELPARAM(236, 0), ws.GETDLGITEM(frame().Toolbar, 236));
  pump();
  EXPECT_EQ(keyboard_window(ws, frame().hMDIClient), 0);
}

// A site whose NEGOCIOS has no rows.
class NoBusinessTest : public FrameTest {
 protected:
  void before_start() override {
    SiteSession site(folder.path());
    const std::unique_ptr<data::WDBTable> businesses = data::USE(site.session, {}, "NEGOCIOS");
    for (businesses->GoTop(); !businesses->Eof(); businesses->Skip()) {
      // Each row is deleted under its own record lock, committed before moving on.
      data::RecordLock lock(*businesses);
      businesses->Delete();
      lock.commit();
    }
  }
};

TEST_F(NoBusinessTest, TheStripStartsEmptyAndOffersNoChange) {
  pump();
  ASSERT_NE(frame().Toolbar, 0);
  const Handle selector = ws.GETDLGITEM(frame().Toolbar, 601);
  EXPECT_TRUE(ws.describe(selector)->items.empty());
  EXPECT_TRUE(frame().Toolb()->Cur_Neg.is_empty());
  // A selection change with an empty list opens no dialog and leaves the toolbar enabled.
  ws.POSTMESSAGE(frame().Toolbar, WM_COMMAND, MAKELPARAM(601, CBN_SELCHANGE), selector);
  pump();
  EXPECT_EQ(frame().Toolb()->change_dialog(), 0);
  EXPECT_TRUE(ws.ISWINDOWENABLED(frame().Toolbar));
}

class ToolbarPricesTest : public ToolbarTest {
 protected:
  bool switches_prices_on() const override { return true; }
};

TEST_F(ToolbarPricesTest, TheTimerAppliesADueListOnceAndOnlyWhileSwitchedOn) {
  pump();
  // Prec_Auto 1 comes from the F_INV row seeded for HOTEL1.
  EXPECT_EQ(toolbar().Prec_Auto, 1);
  const auto price = [&] {
    // Opened on order DET_PRC1; the first row is the one article seeded.
    std::unique_ptr<data::WDBTable> prices = data::USE(app->tables(), {}, "DET_PREC", "DET_PRC1");
    prices->GoTop();
    return prices->get("PRECIO").number();
  };
  EXPECT_EQ(price(), 2.5);
  // Three 30-second advances, 90 seconds in all, each followed by a pump so the toolbar's timer
  // can fire.
  for (int tick = 0; tick < 3; ++tick) {
    clock.advance(Millis{30'000});
    pump();
  }
  // The list's price replaced the current one, the list is no longer pending, and F_PROCESA holds
  // today's date.
  EXPECT_EQ(price(), 3.75);
  std::unique_ptr<data::WDBTable> lists = data::USE(app->tables(), {}, "ENC_PPRE");
  lists->GoTop();
  EXPECT_EQ(lists->get("PENDIENTE").number(), 0);
  EXPECT_EQ(lists->get("F_PROCESA").date(), startup::XDATE());
}

}  // namespace
}  // namespace shell_test

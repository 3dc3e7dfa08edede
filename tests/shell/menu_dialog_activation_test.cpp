/*
 * Checks that the frame's first menu popup follows whichever child dialog is active, and that
 * dialog openings are logged. The fixture parses a resource script with two test dialogs. It
 * registers commands 2984 and 4687, which build those dialogs and hand them to the dialog host,
 * and three methods that record which command was in XID_MENU when they ran. Each step posts or
 * sends window messages and then pumps the queue. Only after that does it read the frame's active
 * child, the rebuilt popup captions, the message boxes shown or the LOG_DIAG table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frame_test_support.h"
#include "shell/frame_messages.h"
#include "startup/settings.h"
#include "ui/dialog_owner.h"
#include "ui/platform/resource_script.h"
#include "ui/wdiag.h"
#include "base/text.h"
#include "data/use_table.h"

namespace shell_test {
namespace {

// Two dialog templates in resource-script text. Control ids 1 and 2 are the standard IDOK and
// IDCANCEL, which is why posting IDCANCEL later closes the mailboxes dialog.
constexpr std::string_view kTestDialogs = R"(
MAILBOXES_TEST DIALOGEX 0, 0, 200, 100
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Casilleros"
FONT 8, "MS Shell Dlg"
BEGIN
    DEFPUSHBUTTON   "Aceptar", 1, 90, 80, 50, 14
    PUSHBUTTON      "Cancelar", 2, 143, 80, 50, 14
END

CENTER_TEST DIALOGEX 0, 0, 200, 100
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "QUARVELT Notification Center"
FONT 8, "MS Shell Dlg"
BEGIN
    PUSHBUTTON      "Cancelar", 2, 143, 80, 50, 14
END
)";

// A dialog with its own "Editar" operations, as the programmable mailboxes have.
class MailboxesStandIn : public ui::WDIAG {
 public:
  // Init must succeed before CREATE. If it fails, the constructor returns early with no window,
  // and the command handler still adopts the object.
  explicit MailboxesStandIn(const ui::DialogOwner& owner) {
    if (!Init(owner, "MAILBOXES_TEST")) return;
    CREATE("MAILBOXES_TEST");
  }
  // Activation hands the frame key 4687, this dialog and business HOTEL1. The bar is then rebuilt
  // with Agregar, Modificar and Borrar, and ACT_NEG becomes HOTEL1.
  void SHOW_MENU() override { host().MenuSet(4687, this, data::Value("HOTEL1")); }
  // Key 0 asks for the bar without dialog operations, the one kInert describes.
  void HIDE_MENU() override { host().MenuSet(0, this, data::Value("HOTEL1")); }
  // Filled by the registered methods with one "METHOD id" string per run, in run order.
  std::vector<std::string> calls;
};

// A dialog without operations: the base hooks.
class CenterStandIn : public ui::WDIAG {
 public:
  // Keeps the base SHOW_MENU and HIDE_MENU, so activating it leaves only the inert item in the
  // popup.
  explicit CenterStandIn(const ui::DialogOwner& owner) {
    if (!Init(owner, "CENTER_TEST")) return;
    CREATE("CENTER_TEST");
  }
};

// Fetches the frame's bar anew on each call, because every MenuSet attaches a new bar handle.
std::vector<std::string> edit_popup(const WindowSystem& ws, Handle frame) {
  std::vector<std::string> captions;
  const Handle popup = ws.menus().GETSUB_MENU(ws.GET_MENU(frame), 0);
  for (const MenuItem& item : ws.menus().items(popup)) captions.push_back(item.text);
  return captions;
}

using Captions = std::vector<std::string>;
// The popup expected when no dialog with operations is active, and the one expected under the
// mailboxes key.
const Captions kInert{"No hay operaciones asociadas"};
const Captions kMailboxOperations{"Agregar", "Modificar", "Borrar"};

class MenuActivationTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // An ASSERT failure inside FrameTest::SetUp only leaves that function, so this check stops the
    // rest of set-up from running on a broken frame.
    if (HasFatalFailure()) return;
    data::Result<ResourceScript> script = ResourceScript::parse(kTestDialogs, "menu_dialog_activation_test.rc");
    ASSERT_TRUE(script) << script.error().text;
    ws.add_resources(*script);
    // The host adopts the unique_ptr and owns the dialog; the fixture keeps only a raw pointer to
    // it.
    app->commands().add(2984, [this](ui::DialogHost& host) {
      center = &host.adopt(std::make_unique<CenterStandIn>(host));
    });
    app->commands().add(4687, [this](ui::DialogHost& host) {
      mailboxes = &host.adopt(std::make_unique<MailboxesStandIn>(host));
    });
    // Each method records its own name and the number in XID_MENU at run time. The test expects
    // 4688 to reach ADD_MAIL and 4690 to reach DEL_MAIL, so XID_MENU must hold the triggering
    // command.
    for (std::string_view method : {"ADD_MAIL", "MOD_MAIL", "DEL_MAIL"}) {
      app->commands().add_method(method, [method](ui::WDIAG& dialog) {
        auto& box = dynamic_cast<MailboxesStandIn&>(dialog);
        box.calls.push_back(std::string(method) + " " +
                            std::to_string(static_cast<int>(startup::settings().XID_MENU.number())));
      });
    }
  }

  // POSTMESSAGE only queues the command to the frame, and pump() delivers it. As a result, checks
  // after command() see its effects.
  void command(std::uint32_t id) {
    ws.POSTMESSAGE(frame().hwnd, WM_COMMAND, id, 0);
    pump();
  }

  // Set by the command handlers in SetUp, and null until those commands have run.
  CenterStandIn* center = nullptr;
  MailboxesStandIn* mailboxes = nullptr;
};

TEST_F(MenuActivationTest, MenuFollowsTheActiveDialog) {
  pump();  // The start-up command opens the Center.
  ASSERT_NE(center, nullptr);
  EXPECT_EQ(frame().ACTIVE_CHILD, center->hWnd());
  EXPECT_EQ(edit_popup(ws, frame().hwnd), kInert);

  // Opening the mailboxes makes it the active child, and its SHOW_MENU rebuilds the bar.
  command(4687);
  ASSERT_NE(mailboxes, nullptr);
  EXPECT_EQ(frame().ACTIVE_CHILD, mailboxes->hWnd());
  EXPECT_EQ(edit_popup(ws, frame().hwnd), kMailboxOperations);
  EXPECT_EQ(frame().ACT_NEG.text(), "HOTEL1");

  // The operations run on the dialog the menu was built for, with their command in XID_MENU.
  command(4688);
  command(4690);
  // The list keeps the order in which the commands were sent.
  EXPECT_EQ(mailboxes->calls, (std::vector<std::string>{"ADD_MAIL 4688", "DEL_MAIL 4690"}));

  // Activating the Center again shows the inert item; the mailboxes' operations come back with them.
  ws.SENDMESSAGE(center->hWnd(), WM_CHILDACTIVATE);
  pump();
  EXPECT_EQ(frame().ACTIVE_CHILD, center->hWnd());
  EXPECT_EQ(edit_popup(ws, frame().hwnd), kInert);
  // Sending WM_CHILDACTIVATE straight to a dialog stands for the person clicking on it.
  ws.SENDMESSAGE(mailboxes->hWnd(), WM_CHILDACTIVATE);
  pump();
  EXPECT_EQ(edit_popup(ws, frame().hwnd), kMailboxOperations);

  // Closing the dialog rebuilds the bar without its operations.
  ws.POSTMESSAGE(mailboxes->hWnd(), WM_COMMAND, IDCANCEL, 0);
  // The posted IDCANCEL only closes the dialog once it has been pumped.
  pump();
  EXPECT_FALSE(ws.ISWINDOW(mailboxes->hWnd_Public));
  EXPECT_EQ(edit_popup(ws, frame().hwnd), kInert);
  // Item 4688 is gone from the wrapper as well, not only from the native popup.
  EXPECT_EQ(frame().MENU->GetItem(4688), nullptr);
  EXPECT_EQ(frame().ACTIVE_CHILD, center->hWnd());
  // No message box was raised at any step.
  EXPECT_TRUE(backend.boxes().empty());
}

// Command 6282, the "Log Envío de emails" item, opens a dialog registered as E_MSGS. Popup 0 stays
// inert while that dialog is open.
TEST_F(FrameTest, OutboxLogCommandOpensTheOutboxWindow) {
  pump();
  ws.POSTMESSAGE(frame().hwnd, WM_COMMAND, 6282, 0);
  pump();
  const auto& dialogs = frame().aDlgWnd();
  const bool is_open = std::any_of(dialogs.begin(), dialogs.end(), [](const ui::DialogRegistryEntry& entry) {
    return entry.name == "E_MSGS";
  });
  EXPECT_TRUE(is_open);
  EXPECT_EQ(edit_popup(ws, frame().hwnd), kInert);
  EXPECT_TRUE(backend.boxes().empty());
}

// Both openings leave a LOG_DIAG row with the dialog name and command id: the start-up Center by
// 2984 and the mailboxes by 4687.
TEST_F(MenuActivationTest, DialogOpeningsAreLoggedWithTheirCommand) {
  pump();
  command(4687);
  const std::unique_ptr<data::WDBTable> log = data::USE(app->tables(), {}, "LOG_DIAG");
  std::vector<std::pair<std::string, int>> rows;
  for (log->GoTop(); !log->Eof(); log->Skip()) {
    // DIALOGO is trimmed because the stored text may be padded, and ID_DIAG is narrowed to int for
    // the comparison.
    rows.emplace_back(data::ALLTRIM(log->get("DIALOGO").text()), static_cast<int>(log->get("ID_DIAG").number()));
  }
  // The test uses find rather than comparing the whole table, because the table may hold other
  // rows.
  EXPECT_NE(std::find(rows.begin(), rows.end(), std::pair<std::string, int>{"CENTER_TEST", 2984}), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), std::pair<std::string, int>{"MAILBOXES_TEST", 4687}), rows.end());
}

}  // namespace
}  // namespace shell_test

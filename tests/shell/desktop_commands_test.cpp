// The operator's dialogs reached from the menu of the running program on the demo site.
#include <gtest/gtest.h>

#include "frame_test_support.h"
#include "shell/frame_messages.h"

namespace shell_test {
namespace {

using shell::kMailboxesCommand;
using shell::kMailSettingsCommand;

// Fixture helpers that post a message or read the window system, pumping after each post so the
// frame's handler has run before the next check.
class DesktopCommands : public FrameTest {
 protected:
  // The id goes out as the WM_COMMAND wParam to the frame, exactly as a menu choice would send it.
  void command(std::uint32_t id) {
    ws.POSTMESSAGE(frame().hwnd, WM_COMMAND, id, 0);
    pump();
  }
  // Only direct children of the MDI client are searched; the first child whose text equals `title`
  // wins, and 0 means none was found, which each test asserts before using the handle.
  Handle window_titled(std::string_view title) {
    for (Handle child : ws.children(frame().client_window())) {
      if (ws.GETWINDOWTEXT(child) == title) return child;
    }
    return 0;
  }
  // Reads the captions of the frame menu's first sub-menu (index 0), whose items change with the
  // active child window.
  std::vector<std::string> edit_popup() {
    std::vector<std::string> captions;
    for (const MenuItem& item : ws.menus().items(ws.menus().GETSUB_MENU(ws.GET_MENU(frame().hwnd), 0))) {
      captions.push_back(item.text);
    }
    return captions;
  }
};

TEST_F(DesktopCommands, MailboxesOpenFromControlesAndWorkFromEditar) {
  pump();
  command(kMailboxesCommand);
  const Handle mailboxes = window_titled("Definición de Casilleros Programables");
  ASSERT_NE(mailboxes, 0u);
  EXPECT_EQ(frame().ACTIVE_CHILD, mailboxes);
  EXPECT_EQ(edit_popup(), (std::vector<std::string>{"Agregar", "Modificar", "Borrar"}));
  // The demo site's two mailboxes: the approvals and the forecast.
  EXPECT_EQ(ws.describe(ws.GETDLGITEM(mailboxes, 700))->items.size(), 2u);

  command(4690);  // "Borrar", answered with the question's default button (OK).
  // The only box is the delete question, and the list then holds one row fewer.
  ASSERT_EQ(backend.boxes().size(), 1u);
  EXPECT_EQ(backend.boxes()[0].text, "Desea borrar el mail programado?");
  EXPECT_EQ(ws.describe(ws.GETDLGITEM(mailboxes, 700))->items.size(), 1u);

  // IDCANCEL closes the dialog; once it is gone, the popup falls back to its single placeholder
  // item.
  ws.POSTMESSAGE(mailboxes, WM_COMMAND, IDCANCEL, 0);
  pump();
  EXPECT_FALSE(ws.ISWINDOW(mailboxes));
  EXPECT_EQ(edit_popup(), (std::vector<std::string>{"No hay operaciones asociadas"}));
}

TEST_F(DesktopCommands, GlobalParametersOpenTheSettingsOfTheCurrentBusiness) {
  pump();
  command(kMailSettingsCommand);
  const Handle settings = window_titled("Parámetros Globales Mail-Server");
  ASSERT_NE(settings, 0u);
  EXPECT_EQ(ws.GETDLGITEMTEXT(settings, 501), "127.0.0.1");
}

TEST_F(DesktopCommands, ASupervisorsRightClickOnAMenuItemOpensItsAccessLog) {
  pump();
  // The supervisor flag is set after the first pump, so start-up has already run without it.
  startup::settings().XSUPERACCESS = data::Value(1);
  ws.POSTMESSAGE(frame().hwnd, WM_MENUSELECT, kMailboxesCommand, 0);  // The pointer on the item...
  ws.POSTMESSAGE(frame().hwnd, shell::WM_MENURBUTTONUP, 0, 0);               // ...and a right click.
  pump();
  const Handle log = window_titled("Accesos Registrados");
  ASSERT_NE(log, 0u);
  // No message box appeared, so the log opened without any refusal or error.
  EXPECT_TRUE(backend.boxes().empty());
}

}  // namespace
}  // namespace shell_test

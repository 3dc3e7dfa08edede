/*
 * Checks the frame's native menu bar and the wrapper objects that mirror it. It covers the bar and
 * popup captions, the identifiers handed out, the mapping from native handles back to wrappers,
 * item state, and rebuilding the bar through MenuSet for the mailboxes key and back. The helpers
 * read captions straight from the window system's menus, so each check compares the wrapper with
 * what is really attached to the frame. The last test posts WM_COMMAND and pumps, to see that an
 * item without an action raises nothing and that the server item raises only its message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/frame_messages.h"
#include "shell/menu_construction.h"
#include "shell/menu_set.h"
#include "startup/settings.h"
#include "frame_test_support.h"

namespace shell_test {
namespace {

// The captions of a native menu, popups and items alike, in order.
std::vector<std::string> captions(const WindowSystem& ws, Handle menu) {
  std::vector<std::string> result;
  for (const MenuItem& item : ws.menus().items(menu)) result.push_back(item.text);
  return result;
}

// Positions count from 0 on the bar, as GETSUB_MENU takes them.
std::vector<std::string> popup_captions(const WindowSystem& ws, Handle bar, int position) {
  return captions(ws, ws.menus().GETSUB_MENU(bar, position));
}

using Captions = std::vector<std::string>;

TEST_F(FrameTest, MenuBarOfTheMailServer) {
  const Handle bar = ws.GET_MENU(frame().hwnd);
  ASSERT_NE(bar, 0u);
  ASSERT_TRUE(frame().MENU);
  EXPECT_EQ(frame().MENU->hMenu, bar);
  EXPECT_EQ(captions(ws, bar), (Captions{"Editar", "Controles", "Ventanas", "Acerca de"}));
  // With no dialog active, the Editar popup holds only the inert item.
  EXPECT_EQ(popup_captions(ws, bar, 0), (Captions{"No hay operaciones asociadas"}));
  EXPECT_EQ(popup_captions(ws, bar, 1), (Captions{"Servidor e-Mails", "Casilleros Programables", "Log Envío de emails",
                                                        "Parámetros Globales"}));
  EXPECT_EQ(popup_captions(ws, bar, 2), (Captions{"Cascada", "Comparativo", "Acomodar Iconos", "Cerrar Todos"}));
  EXPECT_EQ(popup_captions(ws, bar, 3), (Captions{"Acerca &de", "ADS Config."}));

  // Automatic identifiers start at 30001, in construction order.
  const shell::WMenuItem* inert = frame().MENU->GetItem(30001);
  ASSERT_NE(inert, nullptr);
  EXPECT_EQ(inert->Text(), "No hay operaciones asociadas");
  // Items with ids of their own take no automatic id. 30001 is the inert item, the four Ventanas
  // items take 30002 to 30005, and Acerca de takes 30006 and 30007. The Controles items, built in
  // between, took none.
  EXPECT_EQ(frame().MENU->GetItem(30002)->Text(), "Cascada");
  EXPECT_EQ(frame().MENU->GetItem(30006)->Text(), "Acerca &de");
  EXPECT_EQ(frame().MENU->GetItem(30007)->Text(), "ADS Config.");
  EXPECT_EQ(frame().MENU->GetItem(6282)->Text(), "Log Envío de emails");
  EXPECT_EQ(frame().MENU->GetItem(2987)->Text(), "Parámetros Globales");
  // 4688 exists only in the bar built for the mailboxes key.
  EXPECT_EQ(frame().MENU->GetItem(4688), nullptr);

  // GetPopup maps a native popup handle back to its wrapper, whose oMenu points to the menu that
  // owns it.
  const shell::WPopup* controls = frame().MENU->GetPopup(ws.menus().GETSUB_MENU(bar, 1));
  ASSERT_NE(controls, nullptr);
  EXPECT_EQ(controls->cText, "Controles");
  EXPECT_EQ(controls->oMenu, frame().MENU.get());

  // Every item of a module without login is enabled and unchecked.
  const shell::WMenuItem* center = frame().MENU->GetItem(2984);
  EXPECT_TRUE(center->Enabled());
  EXPECT_FALSE(center->Checked());
  EXPECT_FALSE(center->Grayed());
  // XCONSTRUCTINGMENU is back to 0 once the bar is built.
  EXPECT_EQ(startup::settings().XCONSTRUCTINGMENU, 0);
}

TEST_F(FrameTest, MenuItemStateLivesInTheNativeMenu) {
  shell::WMenuItem* item = frame().MENU->GetItem(2984);
  // oMenu here is the popup holding item 2984, so its hMenu is the native handle that
  // GET_MENUSTATE is queried on by command.
  const Handle popup = item->oMenu->hMenu;
  item->set_Checked(true);
  EXPECT_TRUE(item->Checked());
  EXPECT_TRUE(item->Enabled());  // The redraw toggle leaves the enabled state as it was.
  EXPECT_NE(ws.menus().GET_MENUSTATE(popup, 2984, MF_BYCOMMAND) & MF_CHECKED, 0);
  item->set_Disabled(true);
  EXPECT_FALSE(item->Enabled());
  item->set_Grayed(true);
  EXPECT_TRUE(item->Grayed());
  item->set_Hilite(true);
  EXPECT_TRUE(item->Hilite());
  // set_Hilite leaves the earlier set_Disabled(true) in force.
  EXPECT_TRUE(item->Disabled());
  // set_Enabled(true) undoes the disabled state set above.
  item->set_Enabled(true);
  EXPECT_TRUE(item->Enabled());
}

TEST_F(FrameTest, MenuRebuildsForTheMailboxesKeyAndBack) {
  const Handle first_bar = ws.GET_MENU(frame().hwnd);
  // nullptr means no dialog stands behind the operations.
  frame().MenuSet(4687, nullptr, data::Value("HOTEL1"));
  const Handle bar = ws.GET_MENU(frame().hwnd);
  EXPECT_NE(bar, first_bar);
  EXPECT_FALSE(ws.menus().is_menu(first_bar));  // The old bar is destroyed when the new one is attached.
  EXPECT_EQ(popup_captions(ws, bar, 0), (Captions{"Agregar", "Modificar", "Borrar"}));
  EXPECT_EQ(frame().MENU->GetItem(4688)->Text(), "Agregar");
  EXPECT_EQ(frame().MENU->GetItem(4690)->Text(), "Borrar");
  // No_Neg is false while a business is given, and true again after MenuSet with an empty value.
  EXPECT_FALSE(frame().No_Neg);
  EXPECT_EQ(frame().ACT_NEG.text(), "HOTEL1");
  // Automatic identifiers keep counting up over rebuilds.
  EXPECT_EQ(frame().MENU->GetItem(30008)->Text(), "Cascada");

  frame().MenuSet(0, nullptr, data::Value());
  EXPECT_EQ(popup_captions(ws, ws.GET_MENU(frame().hwnd), 0), (Captions{"No hay operaciones asociadas"}));
  EXPECT_TRUE(frame().No_Neg);
}

TEST_F(FrameTest, ItemsWithoutActionDoNothing) {
  pump();
  // The first pump lets start-up finish, so only boxes raised by the two commands are counted.
  const std::size_t boxes = backend.boxes().size();
  ws.POSTMESSAGE(frame().hwnd, WM_COMMAND, 30002, 0);  // "Cascada".
  pump();
  EXPECT_EQ(backend.boxes().size(), boxes);
  ws.POSTMESSAGE(frame().hwnd, WM_COMMAND, 30007, 0);  // "ADS Config." without a server.
  pump();
  // ASSERT, so back() is read only when exactly one new box was raised.
  ASSERT_EQ(backend.boxes().size(), boxes + 1);
  EXPECT_EQ(backend.boxes().back().text, "Servidor Advantage no disponible...");
}

}  // namespace
}  // namespace shell_test

/*
 * Tests the viewer of the access log for one command. The fixture builds a headless window system
 * with a frame and an MDI client, loads the viewer's dialog resource, and fills the LOG_DIAG and
 * USUARIOS tables through a session fixture. Each test builds a LOG_DIAG on the host over that
 * session. It then reads the tree items and grid lines back through the window system, or drives
 * the viewer by notifications, direct calls and clicks. The constructor and destructor both reset
 * the settings, so the business and text replacements a test sets do not reach the next test.
 */
#include "shell/log_diag_window.h"

#include <gtest/gtest.h>

#include "../data/wtable_test_support.h"
#include "data/record_change.h"
#include "data/use_table.h"
#include "startup/settings.h"
#include "ui/dialog_host.h"
#include "ui/platform/clock.h"
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/person_input.h"
#include "ui/platform/resource_script.h"

namespace shell {
namespace {

namespace platform = ui::platform;

// A frame with its client window and the viewer's resource, over a site whose access log holds
// openings of command 2984 by two users of HOTEL1, plus openings that must not show: another
// command and another business.
class LogDiagViewer : public ::testing::Test {
 protected:
  LogDiagViewer() {
    startup::reset_settings();
    startup::settings().XU_COMP = data::Value("HOTEL1");
    // If the script fails to load, the failure is recorded but construction goes on, so the
    // destructor still resets the settings and the tests fail on their own checks.
    auto script = platform::ResourceScript::load(std::string(QV_SOURCE_DIR) + "/resources/log_diag.rc");
    EXPECT_TRUE(script) << script.error().text;
    if (script) ws.add_resources(*script);
    ws.REGISTERCLASS("Frame");
    // The frame becomes the main frame and its client is given to the host, which is the window
    // the missing-log test inspects for leftover children.
    frame = ws.CREATEWINDOW("Frame", "QUARVELT", platform::WS_OVERLAPPED | platform::WS_VISIBLE, 0, 0, 900, 600, 0, 0);
    ws.set_main_frame(frame);
    client = ws.CREATEWINDOW("MdiClient", "", platform::WS_CHILD | platform::WS_VISIBLE, 0, 0, 900, 560, frame, 0);
    host.set_windows(frame, client);

    // Both tables are created before any row is added. Command 2984 of HOTEL1 gets JPL (day 3),
    // ADM (day 1), ADM (day 2) and JPL (day 4), so JPL appears first and ADM second.
    data::testing::create_indexed_table(f.session, "LOG_DIAG", f.folder / "BASES");
    data::testing::create_indexed_table(f.session, "USUARIOS", f.folder / "BASES");
    add_opening("HOTEL1", 2984, "JPL", 3);
    add_opening("HOTEL1", 2984, "ADM", 1);
    add_opening("HOTEL1", 100, "ADM", 5);   // Another command.
    add_opening("HOTEL2", 2984, "XYZ", 6);  // Another business.
    add_opening("HOTEL1", 2984, "ADM", 2);
    add_opening("HOTEL1", 2984, "JPL", 4);
    // Only ADM gets a USUARIOS row, which is why the tree shows "Ana Duarte" for ADM but the bare
    // "JPL" for the other user.
    auto users = data::USE(f.session, {}, "USUARIOS");
    data::ADD_NEW_REC(f.session);
    users->put("NEGOCIO", data::Value("HOTEL1"));
    users->put("ABREVIA", data::Value("ADM"));
    users->put("USUARIO", data::Value("Ana Duarte"));
    data::UNLOCK_NEW_REC(f.session);
  }
  ~LogDiagViewer() override { startup::reset_settings(); }

  // Each call opens LOG_DIAG again and appends one row. The day sets both the day of FECHA and the
  // last digit of HORA; for example, day 3 gives "10:00:03".
  void add_opening(const char* business, int command, const char* user, int day) {
    auto log = data::USE(f.session, {}, "LOG_DIAG");
    data::ADD_NEW_REC(f.session);
    log->put("NEGOCIO", data::Value(business));
    log->put("ID_DIAG", data::Value(command));
    log->put("USUARIO", data::Value(user));
    // Every row ends in " / recepcion", so any grid line from this data can be checked for that
    // text.
    log->put("INFO_USER", data::Value(std::string(user) + " / recepcion"));
    log->put("FECHA", data::Value(data::Date::from_ymd(2026, 12, day)));
    log->put("HORA", data::Value("10:00:0" + std::to_string(day)));
    data::UNLOCK_NEW_REC(f.session);
  }
  // Returns an empty list when the grid cannot be described, so the tests' size checks fail
  // instead of dereferencing nothing.
  std::vector<std::string> grid_lines(const LOG_DIAG& viewer) {
    auto info = ws.describe(ws.GETDLGITEM(viewer.hWnd(), LOG_DIAG::kGrid));
    return info ? info->items : std::vector<std::string>{};
  }
  std::vector<std::string> tree_texts(const LOG_DIAG& viewer) {
    std::vector<std::string> texts;
    for (const auto& item : ws.tree_items(ws.GETDLGITEM(viewer.hWnd(), LOG_DIAG::kTree))) texts.push_back(item.text);
    return texts;
  }

  data::testing::SessionFixture f;
  platform::ManualClock clock{platform::Millis{1'000'000}};
  platform::HeadlessBackend backend{clock, [](std::string_view) {}};
  platform::WindowSystem ws{clock, backend};
  ui::DialogHost host{ws, 0, 0};
  platform::Handle frame = 0;
  platform::Handle client = 0;
};

// Whether every line of `lines` holds `text`.
bool all_hold(const std::vector<std::string>& lines, const std::string& text) {
  // An empty list passes, so callers check the size before relying on this.
  for (const std::string& line : lines) {
    if (line.find(text) == std::string::npos) return false;
  }
  return true;
}

TEST_F(LogDiagViewer, ListsTheCommandsUsersOnceInOrderOfFirstAppearanceAndTheirOpenings) {
  // Only the four openings of 2984 for HOTEL1 qualify; the command-100 row and the HOTEL2 row are
  // left out.
  LOG_DIAG viewer(host, f.session, "LOG_DIAG", 2984);
  ASSERT_NE(viewer.hWnd(), 0u);
  EXPECT_EQ(ws.GETWINDOWTEXT(viewer.hWnd()), "Accesos Registrados");
  // In the order LOG_DIAG, rows of one command keep the order they were written in.
  EXPECT_EQ(tree_texts(viewer), (std::vector<std::string>{"Usuarios", "JPL", "Ana Duarte"}));
  const auto lines = grid_lines(viewer);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(all_hold(lines, "/ recepcion"));
  // The heading test below shows these four columns as Fecha, Hora, the user, and the user's info.
  EXPECT_EQ(viewer.grid()->columns().size(), 4u);
  EXPECT_FALSE(viewer.grid()->SHOWNUMBERS);
}

TEST_F(LogDiagViewer, ChoosingAUserShowsOnlyTheirOpeningsAndTheRootAllOfThem) {
  LOG_DIAG viewer(host, f.session, "LOG_DIAG", 2984);
  const platform::Handle tree = ws.GETDLGITEM(viewer.hWnd(), LOG_DIAG::kTree);
  const auto items = ws.tree_items(tree);
  ASSERT_EQ(items.size(), 3u);

  // The tree's selection reaches the dialog as a notification.
  ws.SENDMESSAGE(tree, platform::TVM_SELECTITEM, platform::TVGN_CARET, items[2].item);
  // The WM_NOTIFY carrying the tree's id makes the dialog read the selection. items[2] is "Ana
  // Duarte", so ADM's two openings (days 1 and 2) remain.
  ws.SENDMESSAGE(viewer.hWnd(), platform::WM_NOTIFY, LOG_DIAG::kTree, 0);
  auto lines = grid_lines(viewer);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(all_hold(lines, "ADM"));

  // Calling show_node directly with the JPL item gives its two openings, days 3 and 4.
  viewer.show_node(items[1].item);
  lines = grid_lines(viewer);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(all_hold(lines, "JPL"));

  // The root item brings back all four openings.
  viewer.show_node(viewer.root_item());
  EXPECT_EQ(grid_lines(viewer).size(), 4u);
}

TEST_F(LogDiagViewer, SalirClosesTheWindowAndTheTable) {
  auto& viewer = host.adopt(std::make_unique<LOG_DIAG>(host, f.session, "LOG_DIAG", 2984));
  const platform::Handle window = viewer.hWnd();
  // Control 1 is the Salir button. The click's effects are queued, so the queue is drained before
  // the window and the table are checked.
  platform::PersonInput(ws).click(ws.GETDLGITEM(window, 1));
  platform::Message message;
  while (ws.PEEKMESSAGE(message, 0, 0, 0, platform::PM_REMOVE)) ws.DISPATCHMESSAGE(message);
  EXPECT_FALSE(ws.ISWINDOW(window));
  EXPECT_FALSE(viewer.grid()->table().Used());
}

TEST_F(LogDiagViewer, AMissingLogIsARunTimeErrorAndLeavesNoWindow) {
  // Removing BASES takes away both tables. The constructor must throw, and the client's empty
  // child list shows that no half-built window stayed.
  std::filesystem::remove_all(f.folder / "BASES");
  EXPECT_THROW(LOG_DIAG(host, f.session, "LOG_DIAG", 2984), data::RuntimeError);
  EXPECT_TRUE(ws.children(client).empty());
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

TEST_F(LogDiagViewer, HeadingsTakeTheBusinessTextReplacements) {
  // Each entry is a list of a text, its replacement and a third value. Both entries could match
  // "Info Usuario", which is what the ordering check below relies on.
  startup::settings().XTRADUCT = {data::Value(data::ValueList{data::Value("Usuario"), data::Value("Operador"),
                                                              data::Value(0)}),
                                  data::Value(data::ValueList{data::Value("Info"), data::Value("Datos"),
                                                              data::Value(0)})};
  LOG_DIAG viewer(host, f.session, "LOG_DIAG", 2984);
  ASSERT_NE(viewer.grid(), nullptr);
  std::vector<std::string> headings;
  for (const ui::WBCOLUMN& column : viewer.grid()->columns()) headings.push_back(column.HEADING);
  // The first entry that applies is the only one: "Info Usuario" is taken by the first entry.
  EXPECT_EQ(headings, (std::vector<std::string>{"Fecha", "Hora", "Operador", "Info Operador"}));
}

}  // namespace
}  // namespace shell

/*
 * Builds a demo site on disk, adds a second business HOTEL2 with the user MARIA, loads the
 * resource scripts, starts shell::Application and shows its frame. The one test then drives the
 * toolbar with real Qt mouse and key events. After each step it pumps both the Qt event loop and
 * the window system's queue, so the dispatched messages reach the shell code before the next
 * check. The fixture's helpers find windows by title, click controls by id and save PNG
 * screenshots of what is on screen.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include "shell/change_negocio.h"
#include "shell/frame_principal.h"
#include "shell/main_resources.h"
#include "shell/toolbar_mtoolbar.h"
#include "shell/toolbar_test_support.h"
#include "ui/qt/qt_fixture.h"

namespace ui::platform {
namespace {

// The program's toolbar on the desktop: the strip with the business selector, the business-change
// dialog it opens and the on-screen keyboard, pictured for reviewers and worked with the mouse.
class QtToolbarTest : public testing::Test {
 protected:
  // The comma expression calls test_application() for its effect alone and passes only clock, so
  // that call runs before the backend is built; members initialise in declaration order, so clock
  // already exists here and backend exists before ws.
  QtToolbarTest() : backend((test_application(), clock), nullptr), ws(clock, backend) {}

  void SetUp() override {
    shell_test::make_demo_site(folder.path());
    // An ASSERT inside make_demo_site only leaves that helper, so the fixture checks for a fatal
    // failure itself before going on.
    if (HasFatalFailure()) return;
    {
      // The session lives only in this block, so it is gone before the application opens the same
      // folder.
      shell_test::SiteSession site(folder.path());
      // A second business, so the selector ends up with two entries, which the test checks.
      shell_test::append_row(site.session, "NEGOCIOS",
                             {{"CODIGO", data::Value("HOTEL2")},
                              {"DESCRIP", data::Value("Hotel Playa")},
                              {"MONEDA_CON", data::Value("USD")}});
      // MARIA belongs to HOTEL2; the password is stored as "M1" padded to 10 through
      // ENCRYPT_STRING, and ABREVIA "MR" is what the toolbar's user field must show after the
      // change.
      shell_test::append_row(site.session, "USUARIOS",
                             {{"NEGOCIO", data::Value("HOTEL2")},
                              {"NOMBRE", data::Value("MARIA")},
                              {"PASSWORD", data::Value(data::ENCRYPT_STRING(data::PADR("M1", 10), 1))},
                              {"ADASIPA", data::Value(1)},
                              {"CODIGO", data::Value(5)},
                              {"SUPERVISOR", data::Value(0)},
                              {"ABREVIA", data::Value("MR")}});
    }
    std::ostringstream errors;
    // load_resources must report more than zero loaded resources; on failure the collected error
    // text is printed.
    ASSERT_GT(shell::load_resources(ws, std::filesystem::path(QV_SOURCE_DIR) / "resources", errors), 0)
        << errors.str();
    app = std::make_unique<shell::Application>(ws, folder.path());
    ASSERT_TRUE(app->start());
    // The first pump lets the start-up messages run before the frame is shown; the second lets the
    // show settle before any widget is read or grabbed.
    pump();
    backend.outer_widget(app->frame().hwnd)->showNormal();
    pump();
  }

  // Qt events are processed first, then each queued window message is translated and dispatched,
  // with Qt events processed again after each one because a dispatch can post more work; WM_QUIT
  // ends the pump and leaves the rest queued.
  void pump() {
    backend.process_events();
    Message message;
    while (ws.PEEKMESSAGE(message, 0, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return;
      ws.TRANSLATEMESSAGE(message);
      ws.DISPATCHMESSAGE(message);
      backend.process_events();
    }
  }

  // Pending events are processed before grab() so the picture matches the latest state; the
  // screenshots folder under QV_BINARY_DIR is created on demand, and a failed save fails the test.
  void screenshot(QWidget* widget, const std::string& name) {
    ASSERT_NE(widget, nullptr) << name;
    backend.process_events();
    const std::filesystem::path shots = std::filesystem::path(QV_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(widget->grab().save(QString::fromStdString((shots / (name + ".png")).string())));
  }

  // Searches only the direct children of the frame's MDI client, by exact title; returns 0 when
  // none matches.
  Handle child_titled(std::string_view title) {
    for (const Handle child : ws.children(app->frame().hMDIClient)) {
      if (ws.GETWINDOWTEXT(child) == title) return child;
    }
    return 0;
  }
  // The control with this id must be a Qt button; the pump after the click lets the handler's
  // messages run.
  void click(Handle window, std::int64_t id) {
    auto* button = qobject_cast<QAbstractButton*>(backend.widget(ws.GETDLGITEM(window, id)));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
    pump();
  }

  test_support::TempFolder folder{"qt_toolbar"};
  ManualClock clock{Millis{1'000'000}};
  QtBackend backend;
  WindowSystem ws;
  std::unique_ptr<shell::Application> app;
};

TEST_F(QtToolbarTest, TheStripTheBusinessChangeAndTheKeyboardWorkWithTheMouse) {
  shell::Principal& frame = app->frame();
  ASSERT_NE(frame.Toolbar, 0);
  // Control 601 is the business selector and 999 the read-only user field.
  auto* combo = qobject_cast<QComboBox*>(backend.widget(ws.GETDLGITEM(frame.Toolbar, 601)));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0).toStdString(), "Hotel Demostración");
  auto* user = qobject_cast<QLineEdit*>(backend.widget(ws.GETDLGITEM(frame.Toolbar, 999)));
  ASSERT_NE(user, nullptr);
  EXPECT_TRUE(user->isReadOnly());
  screenshot(backend.widget(frame.Toolbar), "toolbar_strip");

  combo->setCurrentIndex(1);
  // setCurrentIndex alone does not emit activated, which Qt sends only on a user choice, so the
  // test emits it as a user's pick would.
  emit combo->activated(1);
  pump();
  const Handle dialog = child_titled("Acceso a Compañía");
  ASSERT_NE(dialog, 0);
  // While the change dialog is open, the toolbar is disabled.
  EXPECT_FALSE(backend.widget(frame.Toolbar)->isEnabled());
  screenshot(backend.widget(dialog), "toolbar_change_negocio");

  // The keyboard types into the field that has the focus.
  ws.SETFOCUS(ws.GETDLGITEM(dialog, 500));
  // Button 201 of the dialog opens the on-screen keyboard, which types into the name field focused
  // just above.
  click(dialog, 201);
  const Handle keyboard = child_titled("Teclado Virtual");
  ASSERT_NE(keyboard, 0);
  for (const std::int64_t key : {241, 224, 215, 219, 224}) click(keyboard, key);  // M A R I A
  screenshot(backend.widget(keyboard), "toolbar_keyboard");
  // OK closes the keyboard; the text is then checked both on the Qt widget and through the window
  // system.
  click(keyboard, IDOK);
  auto* name = qobject_cast<QLineEdit*>(backend.widget(ws.GETDLGITEM(dialog, 500)));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text().toStdString(), "MARIA");
  EXPECT_EQ(ws.GETDLGITEMTEXT(dialog, 500), "MARIA");

  auto* password = qobject_cast<QLineEdit*>(backend.widget(ws.GETDLGITEM(dialog, 501)));
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  // The keys are sent in lower case, so the match with the stored "M1" depends on the field
  // upper-casing them.
  QTest::keyClicks(password, "m1");  // The field forces upper case.
  pump();
  // Accepting the dialog destroys it, shows MARIA's abbreviation in the user field (trimmed, as
  // the field may pad it) and enables the toolbar again.
  click(dialog, IDOK);
  EXPECT_FALSE(ws.ISWINDOW(dialog));
  EXPECT_EQ(user->text().trimmed().toStdString(), "MR");
  EXPECT_TRUE(backend.widget(frame.Toolbar)->isEnabled());
  screenshot(backend.outer_widget(frame.hwnd), "toolbar_frame_after_change");
}

}  // namespace
}  // namespace ui::platform

// Every dialog of the program on the desktop (Qt's offscreen platform), opened the way the
// operator opens it, pictured into the screenshots folder, and measured: a label, check box, radio
// button, push button or group box whose text is wider than the control that shows it is a fault.
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "base/date.h"
#include "shell/frame_messages.h"
#include "shell/frame_principal.h"
#include "shell/frame_test_support.h"
#include "shell/main_resources.h"
#include "startup/settings.h"
#include "ui/qt/qt_fixture.h"

namespace ui::platform {
namespace {

class QtDesktopDialogs : public testing::Test {
 protected:
  QtDesktopDialogs() : backend((test_application(), clock), nullptr), ws(clock, backend) {}

  void SetUp() override {
    shell_test::make_demo_site(folder.path());
    if (HasFatalFailure()) return;
    std::ostringstream errors;
    ASSERT_GT(shell::load_resources(ws, std::filesystem::path(QV_SOURCE_DIR) / "resources", errors), 0)
        << errors.str();
    app = std::make_unique<shell::Application>(ws, folder.path());
    ASSERT_TRUE(app->start());
    pump();
    backend.outer_widget(app->frame().hwnd)->showNormal();
    backend.outer_widget(app->frame().hwnd)->resize(1400, 1000);
    pump();
  }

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

  void command(std::uint32_t id) {
    ws.POSTMESSAGE(app->frame().hwnd, WM_COMMAND, id, 0);
    pump();
  }

  Handle window_titled(std::string_view title) {
    for (const Handle child : ws.children(app->frame().hMDIClient)) {
      if (ws.GETWINDOWTEXT(child) == title) return child;
    }
    for (const Handle top : ws.top_level_windows()) {
      if (ws.GETWINDOWTEXT(top) == title) return top;
    }
    return 0;
  }

  void screenshot(Handle dialog, const std::string& name) {
    backend.process_events();
    QWidget* widget = backend.widget(dialog);
    ASSERT_NE(widget, nullptr) << name;
    const std::filesystem::path shots = std::filesystem::path(QV_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(widget->grab().save(QString::fromStdString((shots / ("desktop_" + name + ".png")).string())));
  }

  // The text of a label, check box, radio button, push button or group box when it does not fit its
  // widget, as "text: needs N, has M"; nothing when it fits or the widget shows no such text.
  static std::optional<std::string> cut_text(QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    int needed = 0;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      text = label->text();
      needed = metrics.horizontalAdvance(text);
      if (label->wordWrap()) {
        // A static text wraps at blanks as on the system: it is cut when a word is wider than
        // the control or the wrapped lines are taller than it.
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, widget->width(), 10000), Qt::TextWordWrap, text);
        needed = wrapped.height() > widget->height() ? widget->width() + 1 : wrapped.width();
      }
    } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
      text = static_cast<QAbstractButton*>(widget)->text();
      needed = widget->sizeHint().width();
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      text = button->text();
      needed = metrics.horizontalAdvance(text) + 4;
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      text = group->title();
      needed = text.isEmpty() ? 0 : metrics.horizontalAdvance(text) + 16;
    }
    if (text.isEmpty() || needed <= widget->width()) return std::nullopt;
    return text.toStdString() + ": needs " + std::to_string(needed) + ", has " + std::to_string(widget->width());
  }

  // The controls of `dialog` whose text does not fit.
  std::vector<std::string> cut_texts(Handle dialog) {
    std::vector<std::string> cut;
    for (const Handle child : ws.children(dialog)) {
      QWidget* widget = backend.widget(child);
      if (!widget || !widget->isVisibleTo(widget->window())) continue;
      if (auto text = cut_text(widget)) cut.push_back(*text);
    }
    return cut;
  }

  // Pictures the dialog and checks its texts.
  void check(Handle dialog, const std::string& name) {
    ASSERT_NE(dialog, 0u) << name;
    screenshot(dialog, name);
    EXPECT_EQ(cut_texts(dialog), std::vector<std::string>{}) << name;
  }

  test_support::TempFolder folder{"qt_desktop"};
  ManualClock clock{Millis{1'000'000}};
  QtBackend backend;
  WindowSystem ws;
  std::unique_ptr<shell::Application> app;
};

TEST_F(QtDesktopDialogs, EveryDialogShowsItsTextsWhole) {
  check(window_titled("QUARVELT Notification Center"), "center");
  command(shell::kOutboxLogCommand);
  check(window_titled("Log de Envío de emails"), "outbox_log");
  command(shell::kMailboxesCommand);
  check(window_titled("Definición de Casilleros Programables"), "mailboxes");
  command(shell::kMailSettingsCommand);
  check(window_titled("Parámetros Globales Mail-Server"), "mail_settings");

  startup::settings().XSUPERACCESS = data::Value(1);
  ws.POSTMESSAGE(app->frame().hwnd, WM_MENUSELECT, shell::kMailboxesCommand, 0);
  ws.POSTMESSAGE(app->frame().hwnd, shell::WM_MENURBUTTONUP, 0, 0);
  pump();
  check(window_titled("Accesos Registrados"), "access_log");

  // The modal ones, shown modeless from their templates for the picture.
  for (const char* name : {"ADD_MAIL_P", "ERROR_SPEC", "ALARM"}) {
    const Handle dialog = ws.CREATEDIALOGEX(name, app->frame().hwnd, nullptr);
    ws.SHOWWINDOW(dialog, SW_SHOW);
    pump();
    check(dialog, name);
    ws.DESTROYWINDOW(dialog);
    pump();
  }
}

// The measure itself: a label laid out narrower than its text is reported.
TEST_F(QtDesktopDialogs, ALabelNarrowerThanItsTextIsReported) {
  auto script = ResourceScript::parse(R"(
NARROW DIALOGEX 0, 0, 120, 40
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION
CAPTION "Estrecho"
FONT 8, "MS Sans Serif", 400, 0, 0x1
BEGIN
    LTEXT           "Pendientes:", -1, 5, 4, 20, 8
    LTEXT           "Up:", -1, 5, 16, 43, 8
END
)", "narrow.rc");
  ASSERT_TRUE(script) << script.error().text;
  ws.add_resources(*script);
  const Handle dialog = ws.CREATEDIALOGEX("NARROW", app->frame().hwnd, nullptr);
  ws.SHOWWINDOW(dialog, SW_SHOW);
  pump();
  const std::vector<std::string> cut = cut_texts(dialog);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].substr(0, 19), "Pendientes:: needs ");
  ws.DESTROYWINDOW(dialog);
}

TEST_F(QtDesktopDialogs, TheCentersProgramFieldsAreReadOnlyNotGreyed) {
  const Handle center = window_titled("QUARVELT Notification Center");
  ASSERT_NE(center, 0u);
  for (const int id : {500, 501, 502, 503, 504, 505, 506}) {
    auto* field = qobject_cast<QLineEdit*>(backend.widget(ws.GETDLGITEM(center, id)));
    ASSERT_NE(field, nullptr) << id;
    EXPECT_TRUE(field->isEnabled()) << id;  // Drawn with the normal text colour...
    EXPECT_TRUE(field->isReadOnly()) << id;  // ...but no typing,
    EXPECT_EQ(field->focusPolicy(), Qt::NoFocus) << id;  // nor focus, as the window system has it disabled.
    EXPECT_FALSE(ws.ISWINDOWENABLED(ws.GETDLGITEM(center, id))) << id;
    EXPECT_EQ(field->palette().color(QPalette::Base), field->palette().color(QPalette::Window)) << id;
  }
  screenshot(center, "center_read_only_fields");
}

// The frame's status bar is a window of its own along the bottom of the frame; its insert, Num Lock and
// Caps Lock panes change as the operator presses those keys in any window of the program.
TEST_F(QtDesktopDialogs, TheStatusBarsPanesFollowTheKeys) {
  auto* frame = qobject_cast<QMainWindow*>(backend.outer_widget(app->frame().hwnd));
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(app->frame().status_window(), 0u);
  const auto panes = [&] {
    QStringList texts;
    for (QLabel* label : backend.widget(app->frame().status_window())->findChildren<QLabel*>()) {
      texts << label->text();
    }
    return texts;
  };
  EXPECT_TRUE(backend.widget(app->frame().status_window())->isVisible());
  EXPECT_EQ(panes(), (QStringList{"Ready", "INS", "", ""}));
  struct Case {
    Qt::Key key;
    QStringList panes;
  };
  const Case cases[] = {
      {Qt::Key_Insert, {"Ready", "OVR", "", ""}},
      {Qt::Key_CapsLock, {"Ready", "OVR", "", "CAPS"}},
      {Qt::Key_NumLock, {"Ready", "OVR", "NUM", "CAPS"}},
      {Qt::Key_Insert, {"Ready", "INS", "NUM", "CAPS"}},
      {Qt::Key_CapsLock, {"Ready", "INS", "NUM", ""}},
  };
  const Handle center = window_titled("QUARVELT Notification Center");
  ASSERT_NE(center, 0u);
  for (const Case& c : cases) {
    // The key goes to whichever window has the focus: here the Center.
    QTest::keyClick(backend.widget(center), c.key);
    pump();
    EXPECT_EQ(panes(), c.panes) << c.key;
  }
  EXPECT_EQ(ws.GETWINDOWTEXT(app->frame().status_window()), "Ready\tINS\tNUM\t");
  screenshot(app->frame().status_window(), "status_bar");
  screenshot(app->frame().hwnd, "frame_with_status_bar");
}

// A right click on a field holding a date pops up a calendar at that date; the day clicked there
// becomes the field's date.
TEST_F(QtDesktopDialogs, ARightClickOnADateFieldOpensTheCalendar) {
  command(shell::kMailSettingsCommand);
  const Handle dialog = window_titled("Parámetros Globales Mail-Server");
  ASSERT_NE(dialog, 0u);
  Handle field = 0;
  for (const Handle child : ws.children(dialog)) {
    auto* edit = qobject_cast<QLineEdit*>(backend.widget(child));
    if (edit && edit->isEnabled() && !edit->isReadOnly() && edit->echoMode() == QLineEdit::Normal) {
      field = child;
      break;
    }
  }
  ASSERT_NE(field, 0u);
  auto* edit = static_cast<QLineEdit*>(backend.widget(field));
  const auto right_click = [&] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), edit->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(edit, &event);
    pump();
  };

  // Not a date: no calendar, and no edit menu of Qt's either.
  ws.SETWINDOWTEXT(field, "smtp.hotel.test");
  pump();
  right_click();
  EXPECT_EQ(backend.open_calendar(), nullptr);

  ws.SETWINDOWTEXT(field, data::DTOC(data::Date::from_ymd(2026, 3, 15)));
  pump();
  right_click();
  QCalendarWidget* calendar = backend.open_calendar();
  ASSERT_NE(calendar, nullptr);
  EXPECT_TRUE(calendar->isVisible());
  EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 15));
  backend.process_events();
  const std::filesystem::path shots = std::filesystem::path(QV_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(calendar->grab().save(QString::fromStdString((shots / "desktop_calendar.png").string())));

  emit calendar->clicked(QDate(2026, 3, 20));
  pump();
  EXPECT_EQ(ws.GETWINDOWTEXT(field), data::DTOC(data::Date::from_ymd(2026, 3, 20)));
  EXPECT_EQ(edit->text().toStdString(), data::DTOC(data::Date::from_ymd(2026, 3, 20)));
  EXPECT_EQ(backend.open_calendar(), nullptr);
}

// The question the program asks when the operator closes the frame, pictured as it is shown, with
// every text of the box whole. Cancel keeps the program running.
TEST_F(QtDesktopDialogs, TheMessageBoxShowsItsTextsWhole) {
  int boxes = 0;
  QString question;
  std::vector<std::string> cut;
  QTimer answerer;
  answerer.setInterval(0);
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    QMessageBox* box = backend.open_message_box();
    if (!box || !box->isVisible()) return;
    if (boxes++ == 0) {
      question = box->text();
      const std::filesystem::path shots = std::filesystem::path(QV_BINARY_DIR) / "screenshots";
      std::filesystem::create_directories(shots);
      EXPECT_TRUE(box->grab().save(QString::fromStdString((shots / "desktop_message_box.png").string())));
      for (QWidget* widget : box->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        if (auto text = cut_text(widget)) cut.push_back(*text);
      }
    }
    box->button(QMessageBox::Cancel)->click();
  });
  answerer.start();
  ws.POSTMESSAGE(app->frame().hwnd, WM_CLOSE, 0, 0);
  pump();
  answerer.stop();
  EXPECT_GE(boxes, 1);
  EXPECT_EQ(question.toStdString(), "¿Desea salir de la aplicación?");
  EXPECT_EQ(cut, std::vector<std::string>{});
  EXPECT_TRUE(ws.ISWINDOW(app->frame().hwnd));
}

}  // namespace
}  // namespace ui::platform

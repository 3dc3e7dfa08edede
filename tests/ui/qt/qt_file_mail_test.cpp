/*
 * Drives two windows that the program raises while a report is handed off or printed, and inspects
 * them while they are up. ask_file_recipient runs its dialog modally, so a zero-delay single-shot
 * timer is queued first; it fires inside the dialog's loop, reads the active window's texts,
 * pictures it and clicks OK so that the call returns. The second test starts a PDF report and
 * checks the progress box and the disabled frame. It then checks that RESETPRINT produces the
 * file, re-enables the frame and destroys the box.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "notify/file_mail_dialog.h"
#include "reports/print_progress.h"
#include "reports/printer_function.h"
#include "support/temp_folder.h"
#include "ui/platform/print_device.h"
#include "ui/platform/qt/qt_print_support.h"
#include "ui/qt/qt_fixture.h"

namespace ui::platform {
namespace {

// The dialog a person sees before a report file is mailed, while the notification server is silent.
TEST_F(QtBackendTest, FileMailDialogShowsTheFileTheAddressAndTheServersState) {
  build_frame();
  test_support::TempFolder folder{"file_mail"};
  const std::filesystem::path file = folder.path() / "INFORME DIARIO TOURS.XLSX";
  // The file must exist on disk, and one byte is enough.
  std::ofstream(file) << "x";
  notify::FileHandOff request{"H01", "Hotel", "jefe@hotel.test", "INFORME", file, false, 0, 900};

  QString caption, shown_file, address, state, state2;
  std::filesystem::path picture;
  // Queued before the modal call, so it runs once the dialog's own loop processes events, when the
  // dialog is the active window; results go into captured locals, which are checked after the call
  // returns.
  QTimer::singleShot(0, [&] {
    const Handle dialog = ws.GETACTIVEWINDOW();
    QWidget* widget = backend.widget(dialog);
    ASSERT_NE(widget, nullptr);
    caption = widget->windowTitle();
    // A control of another widget type leaves its string empty, and the expectation below then
    // fails.
    if (auto* label = qobject_cast<QLabel*>(item_widget(dialog, notify::kFileMailName)))
      shown_file = label->text();
    if (auto* label = qobject_cast<QLabel*>(item_widget(dialog, notify::kFileMailState)))
      state = label->text();
    if (auto* label = qobject_cast<QLabel*>(item_widget(dialog, notify::kFileMailState2)))
      state2 = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(item_widget(dialog, notify::kFileMailAddress)))
      address = edit->text();
    picture = screenshot(widget, "file_mail_dialog");
    // Clicking OK ends the dialog, so ask_file_recipient returns the address shown in the edit.
    static_cast<QPushButton*>(item_widget(dialog, IDOK))->click();
  });
  const std::optional<std::string> chosen = notify::ask_file_recipient(ws, frame, request);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, "jefe@hotel.test");
  EXPECT_EQ(caption, "Envío de Archivo");
  EXPECT_EQ(shown_file, "INFORME DIARIO TOURS.XLSX");
  EXPECT_EQ(address, "jefe@hotel.test");
  EXPECT_EQ(state, "El MAILSERVER no se encuentra trabajando...");
  EXPECT_EQ(state2, "Se intentará enviar el mail directamente...");
  ASSERT_FALSE(picture.empty());
  EXPECT_GT(std::filesystem::file_size(picture), 0u);
}

// The box shown while a report is drawn into a PDF file, over the disabled frame.
TEST_F(QtBackendTest, ProgressBoxNamesTheDocumentAndItsPage) {
  build_frame();
  // Installs the Qt print support so the PDF output has a device to draw on.
  install_qt_print_support();
  test_support::TempFolder folder{"progress"};
  reports::PrintEnvironment env;
  env.program_folder = folder.path();
  env.temp_folder = folder.path();
  env.stamp =
      reports::XlsStamp{folder.path(), data::Date::from_ymd(2026, 12, 14), "08:15:00", "ADM", "RECEPCION"};
  reports::PrinterFunction report(env);
  report.set_owner(ws, frame);
  report.SET_OUTPUT_TO_PDF(folder.path() / "tours.pdf");
  report.START_DOC("Tours del Día");
  report.PRINTOUT(1, 0, data::Value("Excursión"));
  // The progress box is found by its caption alone, with an empty class name.
  const Handle box = ws.FINDWINDOW("", "Imprimiendo...");
  ASSERT_NE(box, 0);
  auto* page = qobject_cast<QLabel*>(item_widget(box, reports::kProgressPage));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->text(), "Página 1");
  EXPECT_FALSE(backend.widget(frame)->isEnabled());
  const std::filesystem::path picture = screenshot(backend.widget(box), "print_progress");
  EXPECT_GT(std::filesystem::file_size(picture), 0u);
  // Ending the job must produce the file, enable the frame again and destroy the box, in a single
  // call.
  EXPECT_TRUE(report.RESETPRINT().produced);
  EXPECT_TRUE(backend.widget(frame)->isEnabled());
  EXPECT_FALSE(ws.ISWINDOW(box));
}

}  // namespace
}  // namespace ui::platform

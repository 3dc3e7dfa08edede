/*
 * Tests the printers dialog and the print preview on the offscreen platform. DesktopPrintSupport
 * replaces the global print support for its lifetime. It reports a chosen printer list and says
 * preview is possible, while it hands device opening to the Qt support it replaced. Its destructor
 * puts that support back, so each test's instance must outlive the calls that use it. SETUPPRINTER
 * and RESETPRINT both block in modal loops, so timers are queued first to inspect and dismiss the
 * dialog they raise.
 */
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "reports/printer_function.h"
#include "reports/setup_printer.h"
#include "support/temp_folder.h"
#include "ui/platform/print_device.h"
#include "ui/platform/qt/qt_print_support.h"
#include "ui/qt/qt_fixture.h"

namespace ui::platform {
namespace {

// A printing seam that lists the given printers and opens Qt's own devices; it stands in for a
// desktop, where the preview can be shown, while the tests run on the offscreen platform.
class DesktopPrintSupport : public PrintSupport {
 public:
  // The order matters: the Qt support is installed first so print_support() returns it, and it is
  // saved before this instance replaces it.
  explicit DesktopPrintSupport(std::vector<std::string> printers) : m_printers(std::move(printers)) {
    install_qt_print_support();
    m_qt = print_support();
    set_print_support(this);
  }
  ~DesktopPrintSupport() override { set_print_support(m_qt); }
  std::vector<std::string> printers() override { return m_printers; }
  // An empty list gives an empty name; otherwise the first entry is the default, which is why
  // "COCINA" comes back from the dialog below.
  std::string default_printer() override { return m_printers.empty() ? "" : m_printers.front(); }
  bool can_preview() override { return true; }
  // Hands device creation to the saved Qt support, so the output is real while the printer list
  // stays fixed.
  std::unique_ptr<PrintDevice> open(const PrintJob& job, std::string& error) override {
    return m_qt->open(job, error);
  }

 private:
  std::vector<std::string> m_printers;
  // Not owned; it is only put back as the global support in the destructor.
  PrintSupport* m_qt = nullptr;
};

TEST_F(QtBackendTest, PrintersDialogShowsThePrinterListAndItsButtons) {
  build_frame();
  DesktopPrintSupport support({"COCINA", "RECEPCION", "BAR PISCINA"});
  QStringList buttons;
  QString caption;
  std::filesystem::path picture;
  QTimer::singleShot(0, [&] {
    const Handle dialog = ws.GETACTIVEWINDOW();
    QWidget* widget = backend.widget(dialog);
    ASSERT_NE(widget, nullptr);
    caption = widget->windowTitle();
    // Buttons are collected in this fixed order; a control that is missing or is not a push button
    // is left out, which makes the list shorter and fails the comparison.
    for (int id : {IDOK, reports::kPreviewButton, reports::kSpreadsheetButton, reports::kSpreadsheetMailButton,
                   reports::kPdfMailButton, IDCANCEL})
      if (auto* button = qobject_cast<QPushButton*>(item_widget(dialog, id))) buttons << button->text();
    picture = screenshot(widget, "printers_dialog");
    // The spreadsheet button closes the dialog, so SETUPPRINTER returns Spreadsheet mode with the
    // default printer.
    static_cast<QPushButton*>(item_widget(dialog, reports::kSpreadsheetButton))->click();
  });
  const std::optional<reports::PrinterSetup> setup = reports::SETUPPRINTER(ws, frame);
  ASSERT_TRUE(setup.has_value());
  EXPECT_EQ(setup->mode, reports::PrinterMode::Spreadsheet);
  EXPECT_EQ(setup->printer, "COCINA");
  EXPECT_EQ(caption, "Impresoras");
  // Qt keeps the mnemonic marks in the text and shows "&&" as one "&".
  EXPECT_EQ(buttons, (QStringList{"&OK", "F2: Preliminar", "F3: Excel", "Excel && mail", "PDF && mail", "Cancelar"}));
  EXPECT_TRUE(std::filesystem::file_size(picture) > 0);
}

TEST_F(QtBackendTest, PrintPreviewShowsTheReportsPages) {
  test_support::TempFolder folder{"preview"};
  DesktopPrintSupport support({});
  reports::PrintEnvironment env;
  env.program_folder = folder.path();
  env.temp_folder = folder.path();
  env.stamp = reports::XlsStamp{folder.path(), data::Date::from_ymd(2026, 12, 14), "08:15:00", "ADM", "RECEPCION"};
  reports::PrinterFunction report(env);
  report.TitleT1 = "Tours del Día";
  report.TitleT2 = "Salidas y cobros por clase de tour";
  report.SET_OUTPUT_TO_PREVIEW();
  report.START_DOC("Tours");
  // Passed to NEXT_PAGE so that every new page repeats the header; the heading sits on row 8, so
  // body rows start again at 9.
  const auto header = [&] {
    report.HEADER("TOURS");
    report.SELECT_FONT(reports::PrintFontId::PB);
    report.BEGIN_HEADER();
    report.PRINTOUT(8, 2, data::Value("Tour"));
    report.PRINTOUT(8, 40, data::Value("Pax"), "", reports::kRight);
    report.PRINTOUT(8, 60, data::Value("Importe"), "", reports::kRight);
    report.END_HEADER();
    report.SELECT_FONT(reports::PrintFontId::P);
  };
  header();
  double row = 9;
  // Eighty body rows are enough to need at least two pages.
  for (int i = 1; i <= 80; ++i) {
    if (report.NEXT_PAGE(header)) row = 9;
    report.PRINTOUT(row, 2, data::Value("Excursión " + std::to_string(i)));
    // i % 9 + 1 keeps the pax value between 1 and 9; for example, i = 9 gives 1 and i = 10 gives
    // 2.
    report.PRINTOUT(row, 40, data::Value(static_cast<double>(i % 9 + 1)), "999");
    report.PRINTOUT(row, 60, data::Value(i * 125.5), "99,999.99");
    row += 1;
  }
  report.END_PAGE();

  int pages = 0;
  QString title;
  std::filesystem::path picture;
  // Polls every 20 ms because the preview dialog appears only after RESETPRINT has entered its
  // modal loop; the timer stops at the first dialog it finds.
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer.stop();
    dialog->resize(900, 700);
    QApplication::processEvents();
    if (auto* view = dialog->findChild<QPrintPreviewWidget*>()) {
      // updatePreview lays out the pages before they are counted.
      view->updatePreview();
      pages = view->pageCount();
    }
    title = dialog->windowTitle();
    picture = screenshot(dialog, "print_preview");
    // Rejecting the preview ends its loop so that RESETPRINT returns.
    dialog->reject();
  });
  timer.start();
  const reports::ReportResult result = report.RESETPRINT();
  EXPECT_TRUE(result.produced) << (result.messages.empty() ? "" : result.messages.front());
  // The preview must show exactly as many pages as the report counted while drawing.
  EXPECT_EQ(pages, report.Paginas());
  EXPECT_GE(pages, 2);
  EXPECT_FALSE(title.isEmpty());
  ASSERT_FALSE(picture.empty());
  EXPECT_GT(std::filesystem::file_size(picture), 0u);
}

}  // namespace
}  // namespace ui::platform

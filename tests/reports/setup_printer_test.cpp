/*
 * Drives the printer-setup dialog through a person simulated on the headless back end, then checks
 * what SETUPPRINTER answers and what it sets on a report. Each when_shown call queues one action,
 * which runs against the active window when the dialog waits for input. Actions run in the order
 * queued, so a dialog that refuses input and waits again gets the next one. A recording print
 * support supplies the printer list and the preview capability, and the frame is the owner that
 * must be enabled again afterwards.
 */
#include "reports/setup_printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "recording_print_device.h"
#include "reports/printer_function.h"
#include "ui/platform/clock.h"
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/person_input.h"

namespace reports {
namespace {

namespace up = ui::platform;
using testing::RecordingSupport;
using testing::ScopedSupport;

// The dialog on the headless back end, a person at it, and two installed printers.
class SetupPrinterTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the clock comes before the back end and window
  // system, and the person after the window system it acts on. Two printers are installed before
  // any dialog lists them.
  SetupPrinterTest() : backend(clock), ws(clock, backend), person(ws) {
    support.installed = {"COCINA", "RECEPCION"};
    ws.REGISTERCLASS("TestFrame");
    frame = ws.CREATEWINDOW("TestFrame", "frame", up::WS_OVERLAPPED | up::WS_VISIBLE, 0, 0, 640, 480, 0, 0);
  }

  // Queues what the person does once the dialog waits for input.
  void when_shown(std::function<void(up::Handle dialog)> action) {
    // The action is copied into the queued lambda, which finds the dialog only when it runs, as
    // the active window at that moment.
    backend.act([this, action] { action(ws.GETACTIVEWINDOW()); });
  }
  up::Handle item(up::Handle dialog, int id) { return ws.GETDLGITEM(dialog, id); }

  up::ManualClock clock{up::Millis{1'000'000}};
  up::HeadlessBackend backend;
  up::WindowSystem ws;
  up::PersonInput person;
  RecordingSupport support;
  ScopedSupport installed{&support};
  up::Handle frame = 0;
};

TEST_F(SetupPrinterTest, EachButtonChoosesItsModeWithPrinterCopiesAndShading) {
  struct Case {
    int button;
    int printer_index;  // −1: leave the default
    std::string copies;
    bool untick_grey;
    PrinterMode mode;
    std::string printer;
    ReportOutput output;
  };
  // A printer index of -1 keeps the first installed printer, COCINA. Unticking the grey boxes sets
  // Shade_Factor to 255 instead of 240, and the mail buttons choose the same outputs as their
  // plain kinds, spreadsheet or PDF.
  const std::vector<Case> cases{
      {up::IDOK, -1, "1", false, PrinterMode::Printer, "COCINA", ReportOutput::Printer},
      {up::IDOK, 1, "3", true, PrinterMode::Printer, "RECEPCION", ReportOutput::Printer},
      {kSpreadsheetButton, -1, "1", false, PrinterMode::Spreadsheet, "COCINA", ReportOutput::Spreadsheet},
      {kSpreadsheetMailButton, 1, "2", false, PrinterMode::SpreadsheetMail, "RECEPCION", ReportOutput::Spreadsheet},
      {kPdfMailButton, -1, "1", true, PrinterMode::PdfMail, "COCINA", ReportOutput::Pdf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::string caption;
    std::vector<std::string> listed;
    when_shown([&](up::Handle dialog) {
      caption = ws.GETWINDOWTEXT(dialog);
      // Reads the list box as it is shown: first its count, then each entry into a shared string
      // passed by reference.
      const std::int64_t count = ws.SENDDLGITEMMESSAGE(dialog, kPrinterList, up::LB_GETCOUNT);
      for (std::int64_t i = 0; i < count; ++i) {
        auto text = std::make_shared<std::string>();
        ws.SENDDLGITEMMESSAGE(dialog, kPrinterList, up::LB_GETTEXT, i, up::Param::by_reference(text));
        listed.push_back(*text);
      }
      if (c.printer_index >= 0) person.choose_item(item(dialog, kPrinterList), c.printer_index);
      person.edit_text(item(dialog, kCopiesField), c.copies);
      if (c.untick_grey) person.click(item(dialog, kGreyBoxes));
      person.click(item(dialog, c.button));
    });
    PrinterFunction report;
    report.TitleT1 = "TOURS";
    // Given the report, SETUPPRINTER also sets its output and shading, and the frame must be
    // enabled again once the dialog closes.
    const std::optional<PrinterSetup> setup = SETUPPRINTER(ws, frame, &report);
    ASSERT_TRUE(setup.has_value());
    EXPECT_EQ(caption, "Impresoras");
    EXPECT_EQ(listed, (std::vector<std::string>{"COCINA", "RECEPCION"}));
    EXPECT_EQ(setup->mode, c.mode);
    EXPECT_EQ(setup->printer, c.printer);
    EXPECT_EQ(setup->copies, std::stoi(c.copies));
    EXPECT_EQ(setup->grey_boxes, !c.untick_grey);
    EXPECT_EQ(report.output(), c.output);
    EXPECT_EQ(report.Shade_Factor, c.untick_grey ? 255 : 240);
    EXPECT_TRUE(ws.ISWINDOWENABLED(frame));
  }
}

TEST_F(SetupPrinterTest, CancelAnswersNothingAndLeavesTheReportAlone) {
  when_shown([&](up::Handle dialog) { person.click(item(dialog, up::IDCANCEL)); });
  PrinterFunction report;
  report.SET_OUTPUT_TO_XLS("X");
  // Cancel returns no setup and leaves the report's spreadsheet output as it was.
  EXPECT_FALSE(SETUPPRINTER(ws, frame, &report).has_value());
  EXPECT_EQ(report.output(), ReportOutput::Spreadsheet);
}

TEST_F(SetupPrinterTest, CopiesThatAreNoNumberKeepTheDialogOpen) {
  int tries = 0;
  // Three actions are queued and each is used: 0 and a word are both refused and the dialog waits
  // again, and only 2 closes it.
  when_shown([&](up::Handle dialog) {
    ++tries;
    person.edit_text(item(dialog, kCopiesField), "0");
    person.click(item(dialog, up::IDOK));
  });
  when_shown([&](up::Handle dialog) {
    ++tries;
    person.edit_text(item(dialog, kCopiesField), "dos");
    person.click(item(dialog, up::IDOK));
  });
  when_shown([&](up::Handle dialog) {
    ++tries;
    person.edit_text(item(dialog, kCopiesField), "2");
    person.click(item(dialog, up::IDOK));
  });
  // No report is passed here, so only the copies in the answer are checked.
  const std::optional<PrinterSetup> setup = SETUPPRINTER(ws, frame);
  ASSERT_TRUE(setup.has_value());
  EXPECT_EQ(tries, 3);
  EXPECT_EQ(setup->copies, 2);
}

// The preview needs a display; printing needs a printer. Spreadsheets need neither.
TEST_F(SetupPrinterTest, ButtonsOfferOnlyWhatTheSeamCanDo) {
  struct Case {
    std::vector<std::string> printers;
    bool preview;
    bool ok_enabled, preview_enabled;
  };
  // With one printer and no preview, only OK is enabled; with preview, both are; with no printers,
  // neither is, and the answered printer is empty. The spreadsheet button is enabled in each case
  // and ends the dialog.
  for (const Case& c : {Case{{"COCINA"}, false, true, false}, Case{{"COCINA"}, true, true, true},
                        Case{{}, true, false, false}}) {
    support.installed = c.printers;
    support.preview = c.preview;
    bool ok = false, preview = false, excel = false;
    when_shown([&](up::Handle dialog) {
      ok = ws.ISWINDOWENABLED(item(dialog, up::IDOK));
      preview = ws.ISWINDOWENABLED(item(dialog, kPreviewButton));
      excel = ws.ISWINDOWENABLED(item(dialog, kSpreadsheetButton));
      person.click(item(dialog, kSpreadsheetButton));
    });
    const std::optional<PrinterSetup> setup = SETUPPRINTER(ws, frame);
    ASSERT_TRUE(setup.has_value());
    EXPECT_EQ(ok, c.ok_enabled);
    EXPECT_EQ(preview, c.preview_enabled);
    EXPECT_TRUE(excel);
    EXPECT_EQ(setup->mode, PrinterMode::Spreadsheet);
    EXPECT_EQ(setup->printer, c.printers.empty() ? "" : c.printers.front());
  }
}

TEST_F(SetupPrinterTest, FunctionKeysPressTheirButtonsFromAnyControl) {
  struct Case {
    int key;
    bool preview;
    int focused;
    std::optional<PrinterMode> mode;  // empty: the key did nothing and Cancelar ended the dialog
  };
  // Key 0x72 chooses the spreadsheet from either the list or the copies field. Key 0x71 chooses
  // the preview when the support can preview; without it the key does nothing, so a second queued
  // Cancel ends the dialog.
  for (const Case& c : {Case{0x72, false, kPrinterList, PrinterMode::Spreadsheet},
                        Case{0x72, false, kCopiesField, PrinterMode::Spreadsheet},
                        Case{0x71, true, kGreyBoxes, PrinterMode::Preview},
                        Case{0x71, false, kPrinterList, std::nullopt}}) {
    SCOPED_TRACE(c.key);
    support.preview = c.preview;
    when_shown([&](up::Handle dialog) { person.press_key(item(dialog, c.focused), c.key); });
    if (!c.mode) when_shown([&](up::Handle dialog) { person.click(item(dialog, up::IDCANCEL)); });
    const std::optional<PrinterSetup> setup = SETUPPRINTER(ws, frame);
    if (c.mode) {
      ASSERT_TRUE(setup.has_value());
      EXPECT_EQ(setup->mode, *c.mode);
    } else {
      EXPECT_FALSE(setup.has_value());
    }
    // Every queued action must have run, so a key that closed the dialog when it should not would
    // leave the Cancel unused and fail here.
    EXPECT_EQ(backend.pending_actions(), 0u);
  }
}

}  // namespace
}  // namespace reports

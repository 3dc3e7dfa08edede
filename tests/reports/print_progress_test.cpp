// The owner window and the progress box while a report is produced on a desktop.
#include "reports/print_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_print_device.h"
#include "reports/printer_function.h"
#include "support/temp_folder.h"
#include "ui/platform/clock.h"
#include "ui/platform/headless/headless_backend.h"

namespace reports {
namespace {

namespace up = ui::platform;
using data::Value;

// Builds a headless window system on a manual clock with a visible 640 by 480 frame to act as the
// report's owner, and installs the recording print support for the whole test. Members are built
// in declaration order, so the clock exists before the back end and window system that take it,
// and the support exists before the scoped installer that points at it.
class PrintProgressTest : public ::testing::Test {
 protected:
  PrintProgressTest() : backend(clock), ws(clock, backend) {
    ws.REGISTERCLASS("TestFrame");
    frame = ws.CREATEWINDOW("TestFrame", "frame", up::WS_OVERLAPPED | up::WS_VISIBLE, 0, 0, 640, 480, 0, 0);
  }

  // Both folders are the test's temporary folder, and the stamp is fixed, so nothing in the report
  // depends on the real date, time, user or host.
  PrintEnvironment environment() const {
    PrintEnvironment env;
    env.program_folder = folder.path();
    env.temp_folder = folder.path();
    env.stamp = XlsStamp{folder.path(), data::Date::from_ymd(2026, 12, 14), "07:00:30", "ADM", "host"};
    return env;
  }

  // The progress box open over the frame, if any.
  up::Handle box() const { return ws.FINDWINDOW("", "Imprimiendo..."); }

  test_support::TempFolder folder{"progress"};
  testing::RecordingSupport support;
  testing::ScopedSupport installed{&support};
  up::ManualClock clock{up::Millis{1'000'000}};
  up::HeadlessBackend backend;
  up::WindowSystem ws;
  up::Handle frame = 0;
};

// For each output the owner must be disabled only while a report runs. The progress box must exist
// only when there is an owner and progress was asked for.
TEST_F(PrintProgressTest, TheOwnerIsDisabledAndTheBoxFollowsThePagesUntilTheDocumentEnds) {
  struct Case {
    const char* name;
    bool has_owner, show_progress;
    ReportOutput output;
  };
  const Case kCases[] = {
      {"printer, with the box", true, true, ReportOutput::Printer},
      {"PDF, without the box", true, false, ReportOutput::Pdf},
      {"spreadsheet, with the box", true, true, ReportOutput::Spreadsheet},
      {"no owner: the server", false, true, ReportOutput::Printer},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PrinterFunction report(environment());
    if (c.has_owner) report.set_owner(ws, frame);
    if (c.output == ReportOutput::Printer) report.SET_OUTPUT_TO_PRINTER("COCINA");
    if (c.output == ReportOutput::Pdf) report.SET_OUTPUT_TO_PDF(folder.path() / "x.pdf");
    if (c.output == ReportOutput::Spreadsheet) report.SET_OUTPUT_TO_XLS("X");
    report.START_DOC("Tours del Día", c.show_progress);
    const bool boxed = c.has_owner && c.show_progress;
    // With an owner, START_DOC disables it; with none, the frame is never touched and stays
    // enabled.
    EXPECT_EQ(ws.ISWINDOWENABLED(frame), !c.has_owner);
    const up::Handle progress = box();
    // ASSERT ends the whole test when the box is wrong, since the checks that follow read its
    // items.
    ASSERT_EQ(progress != 0, boxed);
    if (boxed) {
      EXPECT_EQ(ws.GETDLGITEMTEXT(progress, kProgressDocument), "Tours del Día");
    }
    report.BEGIN_HEADER();
    report.PRINTOUT(1, 0, Value("Tour"));
    report.END_HEADER();
    // There are 78 more rows, each preceded by a page check with an empty header callback, so the
    // printer case passes onto a second page.
    for (int row = 2; row < 80; ++row) {
      report.NEXT_PAGE([] {});
      report.PRINTOUT(row, 0, Value("Excursión"));
    }
    if (boxed && c.output != ReportOutput::Spreadsheet) {
      EXPECT_GE(report.Paginas(), 2);
      EXPECT_EQ(ws.GETDLGITEMTEXT(progress, kProgressPage), "Página " + std::to_string(report.Paginas()));
    }
    report.END_PAGE();
    // RESETPRINT must give the frame back and destroy the box in every case.
    report.RESETPRINT();
    EXPECT_TRUE(ws.ISWINDOWENABLED(frame));
    if (boxed) {
      EXPECT_FALSE(ws.ISWINDOW(progress));
    }
  }
}

// A report dropped before RESETPRINT (an error half-way) still gives the window back.
TEST_F(PrintProgressTest, AnAbandonedReportEnablesTheOwnerAgain) {
  up::Handle progress = 0;
  {
    // The report is destroyed at the end of this block without RESETPRINT, so its destruction
    // alone has to re-enable the frame and close the box.
    PrinterFunction report(environment());
    report.set_owner(ws, frame);
    report.SET_OUTPUT_TO_PRINTER("COCINA");
    report.START_DOC("Tours");
    progress = box();
    ASSERT_NE(progress, 0);
    EXPECT_FALSE(ws.ISWINDOWENABLED(frame));
  }
  EXPECT_TRUE(ws.ISWINDOWENABLED(frame));
  EXPECT_FALSE(ws.ISWINDOW(progress));

  // A window that was already disabled stays so.
  ws.ENABLEWINDOW(frame, false);
  { PrintProgress shown(ws, frame, "Tours", true); }
  // The progress box created and destroyed just above was placed over a frame that was already
  // disabled, and it must not enable that frame when it goes away.
  EXPECT_FALSE(ws.ISWINDOWENABLED(frame));
}

}  // namespace
}  // namespace reports

/*
 * Runs the modal "Impresoras" dialog that picks where a report goes and, given a report,
 * configures it with the answer. SETUPPRINTER registers the template on first use, fills a
 * DialogState from the printing seam, and passes a dialog procedure that shares that state by
 * reference. At WM_INITDIALOG the controls are filled and F2/F3 are hooked. Each output-button
 * click becomes a PrinterMode, but it is written into the state, and the dialog ended with 1, only
 * when the copies field validates. The choice is applied after the dialog returns, so the report's
 * TitleT1 must already be set.
 */
#include "reports/setup_printer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "reports/printer_function.h"
#include "ui/platform/message_filter.h"
#include "ui/platform/messages.h"
#include "ui/platform/print_device.h"
#include "ui/platform/resource_script.h"

namespace reports {
namespace {

namespace up = ui::platform;

// Registered only when the window system has no "SETUPPRINTER" dialog yet. Its control numbers 301
// to 307 must match the header's constants, which both the procedure and the key routing look up.
constexpr std::string_view kSetupPrinterScript = R"rc(// Where a report goes: a printer of the list, the preview, a spreadsheet, or e-mailed.
SETUPPRINTER DIALOGEX 0, 0, 262, 130
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Impresoras"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    CONTROL         "", 301, "ListBox", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 7, 180, 86
    LTEXT           "# Copias:", -1, 7, 100, 36, 8
    EDITTEXT        302, 45, 98, 24, 12, ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP
    AUTOCHECKBOX    "Cuadros Grises", 303, 85, 99, 70, 10, WS_TABSTOP
    DEFPUSHBUTTON   "&OK", 1, 195, 7, 60, 14, WS_TABSTOP
    PUSHBUTTON      "F2: Preliminar", 304, 195, 25, 60, 14, WS_TABSTOP
    PUSHBUTTON      "F3: Excel", 305, 195, 43, 60, 14, WS_TABSTOP
    PUSHBUTTON      "Excel && mail", 306, 195, 61, 60, 14, WS_TABSTOP
    PUSHBUTTON      "PDF && mail", 307, 195, 79, 60, 14, WS_TABSTOP
    PUSHBUTTON      "Cancelar", 2, 195, 109, 60, 14, WS_TABSTOP
END
)rc";

// chosen starts as the default printer, which picks the list's initial selection, and read_choice
// overwrites it only on a valid click.
struct DialogState {
  std::vector<std::string> printers;
  PrinterSetup chosen;
  bool can_preview = false;
};

// Any other command, such as a click on the grey-boxes check box, gives no mode, so the dialog
// stays open.
std::optional<PrinterMode> mode_of_button(std::int64_t id) {
  switch (id) {
    case up::IDOK: return PrinterMode::Printer;
    case kPreviewButton: return PrinterMode::Preview;
    case kSpreadsheetButton: return PrinterMode::Spreadsheet;
    case kSpreadsheetMailButton: return PrinterMode::SpreadsheetMail;
    case kPdfMailButton: return PrinterMode::PdfMail;
    default: return std::nullopt;
  }
}

constexpr int kKeyF2 = 0x71;
constexpr int kKeyF3 = 0x72;

// F2 and F3 press their buttons from any control of the dialog, when the button is enabled.
void route_function_keys(up::WindowSystem& ws, up::Handle dialog) {
  for (int id : {kPrinterList, kCopiesField, kGreyBoxes, up::IDOK, kPreviewButton, kSpreadsheetButton,
                 kSpreadsheetMailButton, kPdfMailButton, up::IDCANCEL}) {
    const up::Handle control = ws.GETDLGITEM(dialog, id);
    if (!control) continue;
    // The lambda is created before SUBCLASSWINDOW returns the control's previous procedure, so
    // that value is kept in a shared int that the lambda reads when it is called; each control
    // gets its own.
    auto level = std::make_shared<int>(0);
    *level = ws.SUBCLASSWINDOW(
        control,
        [&ws, dialog, level](up::Handle window, up::MessageId message, const up::Param& wParam,
                             const up::Param& lParam) -> std::int64_t {
          const std::int64_t key = wParam.number();
          const int target = key == kKeyF2 ? kPreviewButton : key == kKeyF3 ? kSpreadsheetButton : 0;
          const up::Handle button = target ? ws.GETDLGITEM(dialog, target) : 0;
          // A disabled target is not pressed, and the key goes on to the control as usual. The
          // click is posted rather than sent, so the dialog handles it after this key message
          // returns.
          if (button && ws.ISWINDOWENABLED(button)) {
            ws.POSTMESSAGE(dialog, up::WM_COMMAND, target, static_cast<std::int64_t>(button));
            return 0;
          }
          return ws.CALLWINDOWPROC(*level, window, message, wParam, lParam);
        },
        up::MessageFilter::only({up::WM_KEYDOWN}));
  }
}

void initialise(up::WindowSystem& ws, up::Handle dialog, const DialogState& state) {
  route_function_keys(ws, dialog);
  // The default printer is preselected when it is listed, else the first entry is. With duplicate
  // names the last match wins, and an empty list selects nothing.
  int selected = state.printers.empty() ? -1 : 0;
  for (std::size_t i = 0; i < state.printers.size(); ++i) {
    ws.SENDDLGITEMMESSAGE(dialog, kPrinterList, up::LB_ADDSTRING, 0, up::Param::text(state.printers[i]));
    if (state.printers[i] == state.chosen.printer) selected = static_cast<int>(i);
  }
  if (selected >= 0) ws.SENDDLGITEMMESSAGE(dialog, kPrinterList, up::LB_SETCURSEL, selected);
  ws.SETDLGITEMTEXT(dialog, kCopiesField, "1");
  ws.SENDDLGITEMMESSAGE(dialog, kGreyBoxes, up::BM_SETCHECK, up::BST_CHECKED);
  // Only printing and preview need a printer; the spreadsheet, PDF and mail buttons stay enabled
  // even with an empty list.
  ws.ENABLEWINDOW(ws.GETDLGITEM(dialog, up::IDOK), !state.printers.empty());
  ws.ENABLEWINDOW(ws.GETDLGITEM(dialog, kPreviewButton), state.can_preview && !state.printers.empty());
}

// Reads the dialog into the choice; false (with the field focused) when the copies are not a
// number from 1 to 999.
bool read_choice(up::WindowSystem& ws, up::Handle dialog, DialogState& state, PrinterMode mode) {
  const std::string copies_text = ws.GETDLGITEMTEXT(dialog, kCopiesField);
  char* end = nullptr;
  // strtol skips leading blanks, but the end check rejects anything after the digits. So " 12"
  // gives 12, while "12 ", "3a", "0" and "1000" keep the dialog open.
  const long copies = std::strtol(copies_text.c_str(), &end, 10);
  if (copies_text.empty() || *end != '\0' || copies < 1 || copies > 999) {
    ws.SETFOCUS(ws.GETDLGITEM(dialog, kCopiesField));
    return false;
  }
  const std::int64_t index = ws.SENDDLGITEMMESSAGE(dialog, kPrinterList, up::LB_GETCURSEL);
  state.chosen.printer = index >= 0 && static_cast<std::size_t>(index) < state.printers.size()
                             ? state.printers[static_cast<std::size_t>(index)]
                             : std::string();
  state.chosen.mode = mode;
  state.chosen.copies = static_cast<int>(copies);
  state.chosen.grey_boxes = ws.SENDDLGITEMMESSAGE(dialog, kGreyBoxes, up::BM_GETCHECK) == up::BST_CHECKED;
  return true;
}

void apply(const PrinterSetup& setup, PrinterFunction& report) {
  report.Shade_Factor = setup.grey_boxes ? 240 : 255;
  switch (setup.mode) {
    case PrinterMode::Printer: report.SET_OUTPUT_TO_PRINTER(setup.printer, setup.copies); break;
    case PrinterMode::Preview: report.SET_OUTPUT_TO_PREVIEW(); break;
    case PrinterMode::Spreadsheet:
    // Both spreadsheet modes configure the same output, and nothing here sends mail, so only the
    // returned mode tells them apart. Copies reach only the printer output.
    case PrinterMode::SpreadsheetMail: report.SET_OUTPUT_TO_XLS(report.TitleT1); break;
    case PrinterMode::PdfMail:
      report.SET_OUTPUT_TO_PDF(report.environment().temp_folder / (report.TitleT1 + ".pdf"));
      break;
  }
}

}  // namespace

std::string_view setup_printer_script() { return kSetupPrinterScript; }

std::optional<PrinterSetup> SETUPPRINTER(up::WindowSystem& ws, up::Handle owner, PrinterFunction* report) {
  if (!ws.resources().dialog("SETUPPRINTER")) {
    auto script = up::ResourceScript::parse(kSetupPrinterScript, "setup_printer.rc");
    if (script) ws.add_resources(*script);
  }
  DialogState state;
  // Without print support the list stays empty, the printer and preview buttons are disabled, and
  // the chosen printer is empty.
  if (up::PrintSupport* support = up::print_support()) {
    state.printers = support->printers();
    state.chosen.printer = support->default_printer();
    state.can_preview = support->can_preview();
  }
  const std::int64_t result =
      ws.DIALOGBOX("SETUPPRINTER", owner,
                   [&](up::Handle dialog, up::MessageId message, const up::Param& wParam, const up::Param&) -> std::int64_t {
                     if (message == up::WM_INITDIALOG) {
                       initialise(ws, dialog, state);
                       return 1;
                     }
                     if (message != up::WM_COMMAND || up::C4W_HIWORD(wParam.number()) != up::BN_CLICKED) return 0;
                     const std::int64_t id = up::C4W_LOWORD(wParam.number());
                     if (id == up::IDCANCEL) {
                       ws.ENDDIALOG(dialog, 0);
                       return 1;
                     }
                     const std::optional<PrinterMode> mode = mode_of_button(id);
                     if (!mode) return 0;
                     // A failed read leaves the dialog open with the copies field focused.
                     if (read_choice(ws, dialog, state, *mode)) ws.ENDDIALOG(dialog, 1);
                     return 1;
                   });
  // Cancel ends with 0; on any result other than 1 the report is left untouched.
  if (result != 1) return std::nullopt;
  if (report) apply(state.chosen, *report);
  return state.chosen;
}

}  // namespace reports

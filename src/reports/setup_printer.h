#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/platform/window_system.h"

namespace reports {

class PrinterFunction;

// How a report leaves the program, as chosen in the "Impresoras" dialog.
enum class PrinterMode {
  Printer,          // "&OK"
  Preview,          // "F2: Preliminar"
  Spreadsheet,      // "F3: Excel"
  SpreadsheetMail,  // "Excel && mail": the spreadsheet, then e-mailed
  PdfMail,          // "PDF && mail": a PDF file, then e-mailed
};

struct PrinterSetup {
  std::string printer;  // a name of the printer list (empty when there is none)
  PrinterMode mode = PrinterMode::Printer;
  int copies = 1;
  bool grey_boxes = true;  // "Cuadros Grises": shaded boxes filled grey, else left white
};

// Control numbers of the "Impresoras" dialog, for the display and for tests standing in for a person.
inline constexpr int kPrinterList = 301;
inline constexpr int kCopiesField = 302;
inline constexpr int kGreyBoxes = 303;
inline constexpr int kPreviewButton = 304;
inline constexpr int kSpreadsheetButton = 305;
inline constexpr int kSpreadsheetMailButton = 306;
inline constexpr int kPdfMailButton = 307;

// The dialog's template, in the resource script language.
std::string_view setup_printer_script();

// Shows the modal "Impresoras" dialog over the printing seam's printer list (the default printer
// chosen) and answers the operator's choice, or nothing when cancelled. The printer button needs
// a printer; the preview button is offered only where the seam can show a preview. With a report,
// the choice is applied to it: its output (a spreadsheet named after TitleT1, a PDF file of that
// name in its temporary folder), copies and shading.
std::optional<PrinterSetup> SETUPPRINTER(ui::platform::WindowSystem& ws, ui::platform::Handle owner,
                                         PrinterFunction* report = nullptr);

}  // namespace reports

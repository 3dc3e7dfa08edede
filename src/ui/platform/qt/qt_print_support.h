#pragma once

// No Qt header here: callers that only need to install the printing support include this file.

namespace ui::platform {

// Installs Qt's printing support behind the window system's printing seam: the printers of the
// system's printer list, PDF files (also without a display, on Qt's offscreen platform) and, where
// a desktop is shown, the print preview window. Safe to call more than once.
void install_qt_print_support();

}  // namespace ui::platform

/*
 * Holds the printing support for the whole process as a single pointer, null until a back end
 * installs one.
 */
#include "ui/platform/print_device.h"

namespace ui::platform {

namespace {
PrintSupport* g_support = nullptr;
}

PrintSupport* print_support() { return g_support; }
void set_print_support(PrintSupport* support) { g_support = support; }

}  // namespace ui::platform

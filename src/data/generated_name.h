#pragma once

#include <string>
#include <string_view>

namespace data {

// Files the program makes for a moment (private copies of template tables, outbox bodies, grid
// exports) are named after the moment, as the suite's other programs name theirs, so that a folder
// shared with them never sees two programs pick one name on purpose.

// Hundredths of a second since midnight on the workstation's clock, local time.
long hundredths_since_midnight();

// "T" + the last 7 digits of `hundredths` (of seconds since midnight) + "." + `extension`.
std::string generated_file_name(long hundredths, std::string_view extension);

}  // namespace data

/*
 * Names short-lived files after the local time of day. hundredths_since_midnight combines the
 * local clock time with the millisecond part of the system clock. generated_file_name turns that
 * count into "T", seven zero-padded digits, a dot and the extension.
 */
#include "data/generated_name.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace data {

long hundredths_since_midnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto fraction = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // At 13:05:07.456 this gives (46800 + 300 + 7)·100 + 45 = 4710745. The largest value, 8639999,
  // still fits in seven digits.
  return (local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec) * 100L + static_cast<long>(fraction / 10);
}

std::string generated_file_name(long hundredths, std::string_view extension) {
  char digits[16];
  // The modulo keeps at most seven digits and %07ld pads shorter values with zeros: 123 becomes
  // T0000123.<extension>.
  std::snprintf(digits, sizeof digits, "%07ld", hundredths % 10000000L);
  return "T" + std::string(digits) + "." + std::string(extension);
}

}  // namespace data

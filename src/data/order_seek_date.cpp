/*
 * Soft-seeks prefix plus DTOS(date), dropping the found flag and passing on only storage failures.
 */
#include "data/order_seek_date.h"

#include <string>

namespace data {

Result<void> SEEK_DATE(Table& table, std::string_view prefix, const Date& date) {
  const Result<bool> sought = table.seek(Value(std::string(prefix) + DTOS(date)), SeekMode::Soft);
  if (!sought) return sought.error();
  return {};
}

}  // namespace data

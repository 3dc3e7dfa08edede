#pragma once

#include <string_view>

#include "base/date.h"
#include "data/table.h"
#include "base/result.h"

namespace data {

// Starts a scan at the first row on or after `date` among the keys that begin with
// `prefix`: a soft seek of prefix + DTOS(date) in the table's controlling order. Past the
// last key the table is at EOF. Soft seeking applies to this call only.
[[nodiscard]] Result<void> SEEK_DATE(Table& table, std::string_view prefix, const Date& date);

}  // namespace data

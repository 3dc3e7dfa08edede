#pragma once

#include <string>
#include <vector>

#include "data/xbase/dbf_table.h"

namespace data {

// Checks a table file on its own, as `qvtable verify` does before its index: the header's
// record count against the file's length, each record's deletion flag (blank or '*'),
// and that every memo a record points to can be read from the memo file. One line per
// problem; empty when the table is sound. Leaves the table's position alone.
std::vector<std::string> verify_dbf_table(DbfTable& table);

}  // namespace data

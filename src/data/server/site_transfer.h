#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "data/server/server_session.h"
#include "data/xbase/cdx_page_cache.h"
#include "data/xbase/dbf_table.h"

namespace data {

// Moving a hotel between a shared folder and the database server, in both directions.

// Copies `table` (opened with its production index) to the server as table `name`, replacing a
// server table of that name: the structure and code page, every row with its number, deleted flag
// and memos, and every tag of the production index as a key column with its index. Returns the
// rows copied. Fails, leaving the server without a half-copied table (it is dropped), when the
// server refuses a value or a tag is unique (the server keeps every key).
Result<std::uint32_t> copy_table_to_server(ServerSession& session, DbfTable& table, std::string_view name);

// Writes server table `name` as a new DBF file `path` (with its memo file) in the table's code
// page and builds its tags in a new production index. Returns the rows written. Fails when `path`
// exists, the rows are not numbered 1, 2, … without gaps, or a field has a type this program only
// reads; a file left half-written is removed.
Result<std::uint32_t> copy_table_from_server(ServerSession& session, std::string_view name,
                                             const std::filesystem::path& path, CdxPageCache& cache);

}  // namespace data

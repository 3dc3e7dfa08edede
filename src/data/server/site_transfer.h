#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// One table moved by the folder copies below.
struct MovedTable {
  std::string name;
  std::uint32_t rows = 0;
  std::size_t tags = 0;
};

// Copies every DBF table of `folder` (with its production index) to the server, replacing server
// tables of the same names. Stops at the first table that fails, naming it; the tables copied
// before it stay on the server.
Result<std::vector<MovedTable>> copy_folder_to_server(ServerSession& session, const std::filesystem::path& folder,
                                                      CdxPageCache& cache);
// Writes every table of the server as NAME.DBF (with memo file and production index) into
// `folder`, which must not hold tables of those names yet. Stops at the first failure, naming it.
Result<std::vector<MovedTable>> copy_folder_from_server(ServerSession& session, const std::filesystem::path& folder,
                                                        CdxPageCache& cache);

}  // namespace data

#pragma once

// A site for the notification kinds' benchmarks: built from the table catalogue in a folder of
// its own under the temporary folder, its large tables filled without their index and then
// indexed in one pass each, as a site that grew for years would be but in seconds.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/schema_catalogue.h"
#include "data/site_builder.h"
#include "data/xbase/cdx_table_builder.h"
#include "data/xbase/cdx_table_index.h"
#include "data/xbase/dbf_table.h"

namespace bench_support {

// Appends rows to a table file without its index (`fill` gets the open table), then builds every
// tag in one pass.
template <typename Fill>
void bulk_fill(const std::filesystem::path& file, data::CdxPageCache& cache, Fill fill) {
  data::TableOpenOptions plain;
  plain.share = data::Share::Exclusive;
  {
    auto table = data::DbfTable::open(file, plain);
    if (!table) std::abort();
    fill(**table);
    if (!(*table)->close()) std::abort();
  }
  data::TableOpenOptions indexed = plain;
  indexed.production_index = data::cdx_index_opener(cache);
  auto table = data::DbfTable::open(file, indexed);
  if (!table || !data::cdx_reindex(**table, cache) || !(*table)->close()) std::abort();
}

// An empty site from the source tree's catalogue in a fresh folder named after `name` and this
// process; returns the folder.
inline std::filesystem::path make_empty_site(const std::string& name, data::CdxPageCache& cache) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("qv_" + name + "_bench_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  data::Result<data::SchemaCatalogue> catalogue =
      data::SchemaCatalogue::load(fs::path(QV_SOURCE_DIR) / "resources" / "schema");
  if (!catalogue) std::abort();
  const data::SiteBuilder builder(*catalogue, data::cdx_index_creator(cache));
  if (!builder.create_empty_site(folder)) std::abort();
  return folder;
}

}  // namespace bench_support

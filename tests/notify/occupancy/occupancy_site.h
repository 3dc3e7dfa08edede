#pragma once

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/value.h"
#include "data/record_lock.h"
#include "data/site_builder.h"
#include "data/use_table.h"
#include "data/wtable_test_support.h"  // tests/data/
#include "support/temp_folder.h"

namespace notify::occupancy::testing {

using Field = std::pair<std::string_view, data::Value>;

// An empty site built from the table catalogue, with a session on it, and a way to add rows.
struct OccupancySite {
  OccupancySite() {
    const data::SiteBuilder builder(data::testing::source_catalogue(),
                                    data::cdx_index_creator(session.page_cache()));
    if (!builder.create_empty_site(folder.path())) std::abort();
  }

  // Appends one row to `table` with `fields`; returns its record number.
  std::uint32_t add(std::string_view table, std::initializer_list<Field> fields) {
    auto handle = data::USE(session, {}, table);
    data::RecordLock lock{*handle, data::LockTarget::NewRecord};
    for (const Field& field : fields) handle->put(field.first, field.second);
    const std::uint32_t recno = handle->RecNo();
    lock.commit();
    return recno;
  }

  test_support::TempFolder folder{"occupancy"};
  data::testing::ManualRetryClock retry_clock;
  data::testing::RecordingMessageBoxSink messages{&retry_clock};
  data::TableSession session{data::TableSettings{folder.path(), "", 0, "", "MLS", "DBFCDX"}, messages,
                             retry_clock};
};

inline data::Value day(int year, int month, int d) {
  return data::Value(data::Date::from_ymd(year, month, d));
}

}  // namespace notify::occupancy::testing

#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "base/date.h"
#include "base/value.h"
#include "data/record_lock.h"
#include "data/site_builder.h"
#include "data/use_table.h"
#include "data/wtable_test_support.h"  // tests/data/
#include "support/temp_folder.h"

namespace notify_test {

using Field = std::pair<std::string_view, data::Value>;

// An empty site built from the table catalogue in a temporary folder, with a session on it, and a
// way to add and read rows: the ground the notification kinds' tests build their hotels on.
struct CatalogueSite {
  explicit CatalogueSite(std::string_view folder_prefix) : folder(folder_prefix) {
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

  // A field of a row, as stored.
  data::Value read(std::string_view table, std::uint32_t recno, std::string_view field) {
    auto handle = data::USE(session, {}, table);
    handle->GoTo(recno);
    return handle->get(field);
  }

  test_support::TempFolder folder;
  data::testing::ManualRetryClock retry_clock;
  data::testing::RecordingMessageBoxSink messages{&retry_clock};
  data::TableSession session{data::TableSettings{folder.path(), "", 0, "", "MLS", "DBFCDX"}, messages,
                             retry_clock};
};

inline data::Value day(int year, int month, int d) { return data::Value(data::Date::from_ymd(year, month, d)); }

}  // namespace notify_test

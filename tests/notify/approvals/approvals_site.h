#pragma once

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "base/value.h"
#include "data/record_lock.h"
#include "data/site_builder.h"
#include "data/use_table.h"
#include "data/wtable_test_support.h"  // tests/data/
#include "notify/approvals/approval_kinds.h"
#include "support/temp_folder.h"

namespace notify::approvals::testing {

using Field = std::pair<std::string_view, data::Value>;

// An empty site built from the table catalogue, with a session on it, and a way to add and read rows.
struct ApprovalSite {
  ApprovalSite() {
    const data::SiteBuilder builder(data::testing::source_catalogue(),
                                    data::cdx_index_creator(session.page_cache()));
    if (!builder.create_empty_site(folder.path())) std::abort();
  }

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

  test_support::TempFolder folder{"approvals"};
  data::testing::ManualRetryClock retry_clock;
  data::testing::RecordingMessageBoxSink messages{&retry_clock};
  data::TableSession session{data::TableSettings{folder.path(), "", 0, "", "MLS", "DBFCDX"}, messages,
                             retry_clock};
};

inline data::Value day(int year, int month, int d) {
  return data::Value(data::Date::from_ymd(year, month, d));
}

// An outbox that records what it is asked to queue.
class RecordingOutbox final : public ApprovalOutbox {
 public:
  bool VALID_EMAIL(std::string_view address) const override {
    const std::string trimmed = data::ALLTRIM(address);
    return trimmed.find('@') != std::string::npos && trimmed.find('.') != std::string::npos &&
           trimmed.find(' ') == std::string::npos;
  }
  bool has_template(std::string_view name) const override { return name != missing_template; }
  data::Result<void> queue_template(const TemplateMail& mail) override {
    if (fail) return data::Error{-1, "no se pudo encolar"};
    templates.push_back(mail);
    return {};
  }
  data::Result<void> queue_text(const TextMail& mail) override {
    if (fail) return data::Error{-1, "no se pudo encolar"};
    texts.push_back(mail);
    return {};
  }
  std::string missing_template;
  bool fail = false;
  std::vector<TemplateMail> templates;
  std::vector<TextMail> texts;
};

inline std::string pair_value(const TemplateMail& mail, std::string_view placeholder) {
  for (const auto& [key, value] : mail.pairs)
    if (key == placeholder) return value;
  return "<none>";
}

}  // namespace notify::approvals::testing

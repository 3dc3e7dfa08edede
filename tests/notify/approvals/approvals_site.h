/*
 * Test helpers for the approval kinds. ApprovalSite is the catalogue site made under the name
 * "approvals". RecordingOutbox keeps each mail it is asked to queue rather than sending it; it can
 * be set to lack one template or to refuse every request. pair_value reads one placeholder's value
 * from a kept template mail.
 */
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
#include "notify/approvals/approval_kinds.h"
#include "notify/catalogue_site.h"  // tests/notify/

namespace notify::approvals::testing {

using notify_test::day;
using notify_test::Field;

struct ApprovalSite : notify_test::CatalogueSite {
  ApprovalSite() : CatalogueSite("approvals") {}
};

// An outbox that records what it is asked to queue.
class RecordingOutbox final : public ApprovalOutbox {
 public:
  // An address passes if, once trimmed, it has an '@' and a '.' and no blank. "mal correo@hotel"
  // fails on the blank and the missing dot, and "rh en hotel.test" fails for lack of an '@'.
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

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/use_table.h"
#include "data/wtable_session.h"
#include "notify/approvals/approval_kinds.h"

namespace notify::approvals {

// Widths of the key parts the approval tables share.
inline constexpr long kNegocioWidth = 15;
inline constexpr long kStageWidth = 4;

// Handles opened for one run and given back at its end, whatever happens.
class OpenTables {
 public:
  explicit OpenTables(data::TableSession& session) : m_session(session) {}
  ~OpenTables();
  OpenTables(const OpenTables&) = delete;
  OpenTables& operator=(const OpenTables&) = delete;

  // The table in a fresh work area with `order` controlling. Throws RuntimeError as USE does.
  data::WDBTable& use(std::string_view name, std::string_view order);

 private:
  data::TableSession& m_session;
  std::vector<std::unique_ptr<data::WDBTable>> m_handles;
};

// A value percent-encoded for a mailto: link: every byte but letters, digits, "-", ".", "_", "~" and
// "@" becomes %XX, so the link carries it exactly.
std::string link_text(std::string_view value);

// Whether `table` stands on a row of the business (NEGOCIO as stored, padded).
bool of_business(const data::WDBTable& table, const std::string& negocio);

// Positions `table` on the first row of the business in its order; false when it has none.
bool first_of_business(data::WDBTable& table, const std::string& negocio);

// Stamps a stage row's last pass (FECHA_ETAP, HORA_ETAP) under its record lock.
void stamp_stage(data::WDBTable& stage, const ApprovalRun& run);

// Hands a line to the run's status field, when it has one.
void report(const ApprovalRun& run, const std::string& text);

}  // namespace notify::approvals

/*
 * Shared helpers for the approval kinds: a holder that opens tables for one run and closes them on
 * destruction, percent-encoding for mailto: links, walking a business's rows in a keyed table,
 * stage stamping and status reporting.
 */
#include "notify/approvals/kind_support.h"

#include "data/record_lock.h"

namespace notify::approvals {

OpenTables::~OpenTables() {
  // Tables close in the reverse of their opening order.
  for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it) data::KILLTABLA(it->get());
}

data::WDBTable& OpenTables::use(std::string_view name, std::string_view order) {
  // The returned reference stays valid as more tables open, since the vector holds pointers.
  m_handles.push_back(data::USE(m_session, {}, name, order));
  return *m_handles.back();
}

std::string link_text(std::string_view value) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (letter_or_digit || c == '-' || c == '.' || c == '_' || c == '~' || c == '@') {
      text += c;
    } else {
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 0x0F];
    }
  }
  return text;
}

bool of_business(const data::WDBTable& table, const std::string& negocio) {
  // negocio must come padded as stored; a trimmed value matches no row.
  return !table.Eof() && table.get("NEGOCIO").text() == negocio;
}

bool first_of_business(data::WDBTable& table, const std::string& negocio) {
  table.Seek(data::Value(negocio), true);
  return of_business(table, negocio);
}

void stamp_stage(data::WDBTable& stage, const ApprovalRun& run) {
  data::RecordLock lock{stage};
  stage.put("FECHA_ETAP", data::Value(run.today));
  stage.put("HORA_ETAP", data::Value(run.now));
  lock.commit();
}

void report(const ApprovalRun& run, const std::string& text) {
  if (run.status) run.status(text);
}

}  // namespace notify::approvals

#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "base/date.h"
#include "data/wdbtable.h"
#include "data/wtable_session.h"
#include "notify/approvals/kind_support.h"

namespace notify::approvals {

// The 86 change flags of an action type (TIP_ACC2->CHECKS): flags[i] is the i-th character of the
// text, 1-based, true for "1". Missing characters count as "0".
using ChangeFlags = std::array<bool, 87>;
ChangeFlags change_flags(std::string_view checks);

// `text` with &, <, > and " written as HTML entities, so that what a person typed into a record can
// never add markup (or a forged answer link) to an approval mail.
std::string html_text(std::string_view text);

// What the before-and-after rows need of the action's type.
struct ActionType {
  ChangeFlags flags{};
  std::array<std::string, 3> columns;  // COD_COLUM, COD_COLUM2, COD_COLUM3.
};

// The description of personnel actions of one business, with the code tables it names open for the
// life of the object; it lives for one run, so an employee's vacation balance is computed once.
class ActionDescription {
 public:
  // `today` is the cut-off of the vacation balance shown for vacation actions.
  ActionDescription(data::TableSession& session, std::string_view negocio, const data::Date& today);

  // PRINT_AC: `text` with the description of the action `action` stands on appended, or unchanged
  // when the business's payroll settings (F_PLAN->F_ACCION other than 2) ask for no description.
  // Salary and identity numbers appear only in a described action, identity numbers only when its
  // type changes them. Every value taken from a record is written as HTML text.
  std::string PRINT_AC(std::string text, const data::WDBTable& action);

  // IMP_DETALLE: `text` with one row per changed field appended (label, the value before + "-> ",
  // the new value, "<br>"), shown where the type's old or new flag is set, then every run of blanks
  // made one blank. `before` stands on the employee's record as it was before the action (or past
  // the end when there is none, whose values are blank).
  std::string IMP_DETALLE(std::string text, const data::WDBTable& before, const data::WDBTable& action,
                          const ActionType& type);

 private:
  // A field of a before-and-after row and how it is written.
  struct DetailField {
    std::string_view name;
    int shown;
    std::string_view table;
  };
  data::WDBTable& table(std::string_view name, std::string_view order);
  // DESCRIP of a code in a code table of the business (table and order share the name); "" when the
  // code is blank or unknown.
  std::string code_description(std::string_view name, const data::Value& code);
  std::string field_text(const data::WDBTable& row, const DetailField& field);

  data::TableSession& m_session;
  std::string m_negocio;
  data::Date m_today;
  OpenTables m_tables;
  std::map<std::string, data::WDBTable*, std::less<>> m_open;  // Handles of m_tables by name and order.
  std::map<std::string, double> m_balances;  // Vacation balances at m_today by employee code.
};

}  // namespace notify::approvals

/*
 * Builds the HTML description of a personnel action for approval mails. PRINT_AC checks the
 * business's payroll setting, reads the action's type from TIP_ACC2, positions the prior record
 * and the employee record, and writes the header lines and an optional vacation block. It then
 * hands on to IMP_DETALLE for the before-and-after rows, which kRows and the type's change flags
 * drive. Every table goes through table(), which keeps one handle per name and order for the
 * object's life, and vacation balances are kept per employee the same way.
 */
#include "notify/approvals/action_description.h"

#include "base/number_format.h"
#include "base/text.h"
#include "notify/approvals/purchase_lines.h"
#include "notify/approvals/vacation_tables.h"

namespace notify::approvals {

namespace {

// Key widths: codes are trimmed and padded right to these widths and joined after the padded
// business code, so a seek key lines up field by field; an employee code "7" becomes "7" followed
// by 14 blanks.
constexpr long kEmployeeWidth = 15;
constexpr long kActionWidth = 15;
constexpr long kCodeWidth = 4;

// How a before-and-after row writes its field.
enum Shown { kText, kDate, kYesNo, kActiveInactive, kAmount, kMemo, kCivilStatus, kSex, kCode };

// One before-and-after row: a label, two flag numbers used as ChangeFlags indexes, the field read
// from both records, and its display form; table is read only for kCode rows and column only for
// kAmount rows.
struct DetailRow {
  std::string_view label;
  int old_flag, new_flag;
  std::string_view field;
  Shown shown;
  std::string_view table;  // The code table of a kCode row.
  int column;              // The type's payroll column of a kAmount row.
};

// The rows in the order the mail shows them. Flags 1–12 mark the personal fields before the change
// and 13–24 the same fields after it; 25–36 and 37–48 do the same for the employment fields. The
// address is personal field 5 (17 after), marital status personal field 8 (20 after), and the
// deactivation is employment field 29 (41 after): each field has its own pair, so a type that changes
// one field never shows another as changed. The three code rows of occupation, profile and vacation
// scheme are labelled by what they show.
constexpr DetailRow kRows[] = {
    {"Nombre: ", 10, 22, "NOMBRE_2", kText, "", 0},
    {"Apellido 1: ", 11, 23, "APELLIDO_1", kText, "", 0},
    {"Apellido 2: ", 12, 24, "APELLIDO_2", kText, "", 0},
    {"Departamento: ", 30, 42, "DEPTO", kText, "", 0},
    {"Asociación: ", 25, 37, "ASOCIACION", kYesNo, "", 0},
    {"Dirección: ", 5, 17, "DIRECCION", kText, "", 0},
    {"Dig. Verificador: ", 54, 60, "DIG_VERIF", kText, "", 0},
    {"Desactivación: ", 29, 41, "DESACTIVAR", kYesNo, "", 0},
    {"Tipo Identifiación: ", 7, 19, "TIP_IDEN", kText, "", 0},
    {"Teléfono 1: ", 1, 13, "TELEFONO_1", kText, "", 0},
    {"Teléfono 2: ", 2, 14, "TELEFONO_2", kText, "", 0},
    {"email: ", 3, 15, "EMAIL", kText, "", 0},
    {"Cédula: ", 4, 16, "CEDULA", kText, "", 0},
    {"Código Seguro: ", 65, 72, "C_CEDULA", kText, "", 0},
    {"Fecha Nacimiento: ", 9, 21, "NACIMIENTO", kDate, "", 0},
    {"Fecha Ingreso: ", 33, 45, "F_INGRESO", kDate, "", 0},
    {"Fecha Inicio Labores: ", 49, 51, "F_INICIO", kDate, "", 0},
    {"Fecha Retiro: ", 85, 86, "F_RETIRO", kDate, "", 0},
    {"Activo/Inactivo: ", 50, 52, "ACTIVO", kActiveInactive, "", 0},
    {"Gafete: ", 34, 46, "GAFETE", kText, "", 0},
    {"Valor: ", 79, 80, "VALOR_1", kAmount, "", 0},
    {"Valor: ", 81, 82, "VALOR_2", kAmount, "", 1},
    {"Valor: ", 83, 84, "VALOR_3", kAmount, "", 2},
    {"Observaciones: ", 70, 77, "OBSERVA", kMemo, "", 0},
    {"Estado Civil: ", 8, 20, "E_CIVIL", kCivilStatus, "", 0},
    {"Sexo: ", 6, 18, "SEXO", kSex, "", 0},
    {"Código Tiempo: ", 32, 44, "COD_TIEMPO", kCode, "TIEMPO_E", 0},
    {"Puesto: ", 26, 38, "PUESTO", kCode, "PUESTOS", 0},
    {"Tipo Empleado: ", 27, 39, "TIPO_EMP", kCode, "TIP_EMP", 0},
    {"Ocupación: ", 28, 40, "OCUPACION", kCode, "T_OCUPA", 0},
    {"Perfil: ", 36, 48, "PERFIL", kCode, "PERF_E_S", 0},
    {"Tipo Vacaciones: ", 35, 47, "TIPO_VAC", kCode, "ENC_VAC", 0},
};

// A remark as one line: carriage returns become blanks, line feeds go.
std::string one_line(std::string_view text) {
  std::string line;
  for (const char c : text) {
    if (c == '\r')
      line += ' ';
    else if (c != '\n')
      line += c;
  }
  return line;
}

// Squeezes each run of blanks to one, so "a   b" becomes "a b"; IMP_DETALLE applies it to the
// whole text, including what the caller passed in and every record value.
std::string collapse_blanks(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// The number is written through the picture and then trimmed, so no padding is left before the
// word "días" that follows it in the mail.
std::string days_text(double days) { return data::ALLTRIM(data::format_picture(days, "999,999")); }

// The code is trimmed first, so " 01" and "01" both read Casado; any other code, blank included,
// gives an empty text.
std::string civil_status(std::string_view code) {
  const std::string trimmed = data::ALLTRIM(code);
  if (trimmed == "00") return "Soltero";
  if (trimmed == "01") return "Casado";
  if (trimmed == "02") return "Divorciado";
  if (trimmed == "03") return "Unión Libre";
  return "";
}

std::string sex(std::string_view code) {
  const std::string trimmed = data::ALLTRIM(code);
  if (trimmed == "0") return "Masculino";
  if (trimmed == "1") return "Femenino";
  return "";
}

}  // namespace

// Index 0 is never set, so flag numbers can be used as given; a CHECKS text shorter than 86 leaves
// the rest false, and characters past the 86th are ignored. Example: "0110" sets flags 2 and 3
// only.
ChangeFlags change_flags(std::string_view checks) {
  ChangeFlags flags{};
  for (std::size_t i = 1; i < flags.size() && i <= checks.size(); ++i) flags[i] = checks[i - 1] == '1';
  return flags;
}

std::string html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

ActionDescription::ActionDescription(data::TableSession& session, std::string_view negocio,
                                     const data::Date& today)
    : m_session(session),
      m_negocio(data::PADR(data::ALLTRIM(negocio), kNegocioWidth)),
      m_today(today),
      m_tables(session) {}

// Handles are cached under "name/order", such as "F_PLAN/F_PLAN", so a repeated request reuses the
// first handle, while the same table with another order gets its own; m_tables owns the returned
// reference.
data::WDBTable& ActionDescription::table(std::string_view name, std::string_view order) {
  const std::string key = std::string(name) + "/" + std::string(order);
  if (auto it = m_open.find(key); it != m_open.end()) return *it->second;
  data::WDBTable& handle = m_tables.use(name, order);
  m_open.emplace(key, &handle);
  return handle;
}

// A blank code returns before any seek and leaves the code table's cursor where it was; a code
// that is not found also gives "". Example key: the padded business code followed by "12  ".
std::string ActionDescription::code_description(std::string_view name, const data::Value& code) {
  data::WDBTable& codes = table(name, name);
  if (data::ALLTRIM(code.text()).empty() ||
      !codes.Seek(data::Value(m_negocio + data::PADR(data::ALLTRIM(code.text()), kCodeWidth))))
    return "";
  return codes.get("DESCRIP").text();
}

// Fields of the yes/no kind count only a value of exactly 1 as set, so 0, 2 or a blank all show as
// NO or Inactivo.
std::string ActionDescription::field_text(const data::WDBTable& row, const DetailField& field) {
  const data::Value value = row.get(field.name);
  switch (field.shown) {
    case kDate:
      return data::DTOC(value.date());
    case kYesNo:
      return value.number() == 1 ? "SI" : "NO";
    case kActiveInactive:
      return value.number() == 1 ? "Activo" : "Inactivo";
    case kAmount:
      return data::format_picture(value.number(), "999,999,999.99");
    case kMemo:
      return html_text(one_line(value.text()));
    case kCivilStatus:
      return civil_status(value.text());
    case kSex:
      return sex(value.text());
    case kCode:
      return html_text(code_description(field.table, value));
    case kText:
    default:
      return html_text(value.text());
  }
}

// A missing F_PLAN row counts as setting 0 and, like any value other than 2, returns the text as
// it came.
std::string ActionDescription::PRINT_AC(std::string text, const data::WDBTable& action) {
  data::WDBTable& f_plan = table("F_PLAN", "F_PLAN");
  const double f_accion = f_plan.Seek(data::Value(m_negocio)) ? f_plan.get("F_ACCION").number() : 0;
  if (f_accion != 2) return text;

  // With an unknown action type, every flag stays false and hiring and vacation stay off, so the
  // header lines are still written but IMP_DETALLE adds no rows.
  data::WDBTable& types = table("TIP_ACC2", "TIP_ACC");
  ActionType type;
  bool hiring = false, vacation = false;
  if (types.Seek(data::Value(m_negocio + data::PADR(data::ALLTRIM(action.get("TIPO").text()), kCodeWidth)))) {
    type.flags = change_flags(types.get("CHECKS").text());
    type.columns = {types.get("COD_COLUM").text(), types.get("COD_COLUM2").text(),
                    types.get("COD_COLUM3").text()};
    hiring = types.get("ING_NUEVO").number() == 1;
    vacation = types.get("VACACIONES").number() == 1;
  }
  const std::string employee = data::PADR(data::ALLTRIM(action.get("COD_EMP").text()), kEmployeeWidth);
  // Neither this seek's result nor the employee seek's is checked: a miss leaves the table past
  // its end, and the values read from it are blank.
  data::WDBTable& before = table("ACC_ANT", "ACCIONES");
  before.Seek(data::Value(m_negocio + employee +
                          data::PADR(data::ALLTRIM(action.get("CODIGO").text()), kActionWidth)));
  data::WDBTable& enc_pers = table("ENC_PERS", "ENC_PERS2");
  enc_pers.Seek(data::Value(m_negocio + employee));

  text += "Fecha Elaboración: " + data::DTOC(action.get("FECHA").date()) + "<br>";
  text += "Fecha Cambio: " + data::DTOC(action.get("F_CAMBIO").date()) + "<br>";
  const std::string remarks = data::ALLTRIM(one_line(action.get("OBSERVA").text()));
  if (!remarks.empty()) text += "<strong>Observaciones: </strong>" + html_text(remarks) + "<br><br>";

  // A hiring describes the new employee from the action itself; any other action the employee as
  // recorded.
  const data::WDBTable& who = hiring ? action : enc_pers;
  text += "Nombre: " + html_text(data::ALLTRIM(who.get("NOMBRE").text())) + "<br>";
  text += "Fecha Ingreso: " + data::DTOC(who.get("F_INGRESO").date()) + "<br>";
  text +=
      "Departamento: " + html_text(data::ALLTRIM(code_description("ENC_DEPT", who.get("DEPTO")))) + "<br>";
  text += "Puesto: " + html_text(data::ALLTRIM(code_description("PUESTOS", who.get("PUESTO")))) + "<br>";
  // A hiring takes its salary from the action's VALOR_1; any other action takes it from its
  // SALARIO field.
  text += "Salario: " + amount_text(action.get(hiring ? "VALOR_1" : "SALARIO").number()) + "<br>";

  if (vacation) {
    // One computation per employee and run: every approver of a stage is shown the same balance.
    auto known = m_balances.find(employee);
    // The balance up to m_today is computed only for the first action of an employee in this
    // object's life.
    if (known == m_balances.end())
      known = m_balances.emplace(employee, CALC_VACACIONES(m_session, m_negocio, m_today, employee).balance)
                  .first;
    const double balance = known->second;
    const data::Date first = action.get("PV_INICIO").date();
    const data::Date last = action.get("PV_FINAL").date();
    // Days of a period with both ends, in order; none otherwise.
    const double days = first.is_blank() || last.is_blank() || last < first ? 0 : (last - first) + 1;
    text += "<br>VACACIONES: <br>";
    text += "Fecha Inicio: " + data::DTOC(first) + "<br>";
    text += "Saldo Anterior: " + days_text(balance) + " días <br>";
    text += "Finalización: " + data::DTOC(last) + "<br>";
    text += "Días a disfrutar: " + days_text(days) + " días <br>";
    text += "Se reincorpora: " + data::DTOC(action.get("PV_REINCOR").date()) + "<br>";
    // Example: a balance of 12 and a period from the 10th to the 14th give 5 days to enjoy and a
    // current balance of 7; a reversed or half-blank period gives 0 days, so both balances are
    // equal.
    text += "Saldo Actual: " + days_text(balance - days) + " días <br>";
  }
  return IMP_DETALLE(std::move(text), before, action, type);
}

std::string ActionDescription::IMP_DETALLE(std::string text, const data::WDBTable& before,
                                           const data::WDBTable& action, const ActionType& type) {
  // Rows come out in kRows order and show when either flag is set; a row with only its new flag
  // set shows the action's value with no arrow.
  for (const DetailRow& row : kRows) {
    const bool old_shown = type.flags[static_cast<std::size_t>(row.old_flag)];
    const bool new_shown = type.flags[static_cast<std::size_t>(row.new_flag)];
    if (!old_shown && !new_shown) continue;
    text += row.label;
    if (row.shown == kAmount) {
      // The column's name follows the label, and a blank keeps it apart from the amount.
      data::Value column(type.columns[static_cast<std::size_t>(row.column)]);
      // The type's column code (COD_COLUM, COD_COLUM2 or COD_COLUM3, chosen by row.column) is
      // described from ENC_TIP; an unknown code leaves only the blank.
      text += html_text(data::ALLTRIM(code_description("ENC_TIP", column))) + " ";
    }
    const DetailField field{row.field, row.shown, row.table};
    if (old_shown) text += field_text(before, field) + "-> ";
    if (new_shown) text += field_text(action, field);
    text += "<br>";
  }
  // Because the squeeze covers the whole text, a value that begins with a blank merges with the
  // blank that ends its label.
  return collapse_blanks(std::move(text));
}

}  // namespace notify::approvals

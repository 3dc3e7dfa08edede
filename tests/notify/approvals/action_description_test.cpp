// The description of a personnel action: which before-and-after rows a type's flags show and how
// each writes its value, the hiring's own data, and values written as HTML text.
#include "notify/approvals/action_description.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "personnel_site.h"

namespace notify::approvals {
namespace {

using data::Value;
using testing::day;

// Sets each listed flag index in the type's flag array, so a case turns on exactly the rows it
// names. The columns name SAL as the first payroll value and leave the other two blank; the
// payroll-column case expects that value written as "Salario base".
ActionType type_with(std::initializer_list<int> flags) {
  ActionType type;
  for (const int flag : flags) type.flags[static_cast<std::size_t>(flag)] = true;
  type.columns = {"SAL", "", ""};
  return type;
}

class ActionDescriptionTest : public ::testing::Test {
 protected:
  // Builds the payroll site, then adds catalogue rows that describe the codes of both rows: two
  // occupations, two profiles, one vacation scheme and two employee types. The same before-row and
  // action A-1 back both tests.
  ActionDescriptionTest() {
    testing::add_personnel_payroll(site);
    for (const auto& [table, code, descrip] : {std::tuple{"T_OCUPA", "COC1", "Cocinero"},
                                               {"T_OCUPA", "COC2", "Jefe de cocina"},
                                               {"PERF_E_S", "P1", "Operativo"},
                                               {"PERF_E_S", "P2", "Mando medio"},
                                               {"ENC_VAC", "B", "Extendido"},
                                               {"TIP_EMP", "FIJ", "Fijo"},
                                               {"TIP_EMP", "TMP", "Temporal"}})
      site.add(table, {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value(code)}, {"DESCRIP", Value(descrip)}});
    // The employee's values before the action, matched to it by business, employee and action
    // code. TIPO_VAC "A" has no ENC_VAC row, so its old value is written blank ("Tipo Vacaciones:
    // -> Extendido").
    site.add("ACC_ANT", {{"NEGOCIO", Value("HOTEL1")},
                         {"CODIGO", Value("A-1")},
                         {"COD_EMP", Value("E1")},
                         {"NOMBRE_2", Value("Ana")},
                         {"DIRECCION", Value("Calle 1")},
                         {"EMAIL", Value("ana@correo.test")},
                         {"E_CIVIL", Value("00")},
                         {"DESACTIVAR", Value(0)},
                         {"F_INGRESO", day(2024, 3, 10)},
                         {"VALOR_1", Value(1000)},
                         {"OCUPACION", Value("COC1")},
                         {"PERFIL", Value("P1")},
                         {"TIPO_VAC", Value("A")},
                         {"TIPO_EMP", Value("FIJ")},
                         {"SEXO", Value("1")},
                         {"CEDULA", Value("1-111-111")}});
    // The action's new values. DIRECCION holds HTML signs so the address case can show them
    // escaped. SEXO equals the old row's, so the sex row writes the same word on both sides of the
    // arrow.
    site.add("ACCIONES", {{"NEGOCIO", Value("HOTEL1")},
                          {"CODIGO", Value("A-1")},
                          {"COD_EMP", Value("E1")},
                          {"NOMBRE", Value("Ana Gómez")},
                          {"TIPO", Value("ALZ")},
                          {"NOMBRE_2", Value("Ana María")},
                          {"DIRECCION", Value("<b>Calle</b> 2 & 3")},
                          {"EMAIL", Value("ana@hotel.test")},
                          {"E_CIVIL", Value("01")},
                          {"DESACTIVAR", Value(1)},
                          {"F_INGRESO", day(2024, 3, 15)},
                          {"VALOR_1", Value(1200)},
                          {"OCUPACION", Value("COC2")},
                          {"PERFIL", Value("P2")},
                          {"TIPO_VAC", Value("B")},
                          {"TIPO_EMP", Value("TMP")},
                          {"SEXO", Value("1")},
                          {"CEDULA", Value("1-111-111")},
                          {"SALARIO", Value(1200)},
                          {"FECHA", day(2026, 12, 10)},
                          {"F_CAMBIO", day(2027, 1, 1)}});
  }

  testing::ApprovalSite site;
};

// Each case turns on only its own flags and compares the whole text, so one flag too many or too
// few changes the expected string.
TEST_F(ActionDescriptionTest, EachFieldHasItsOwnFlagsAndShowsBeforeAndAfter) {
  struct Case {
    const char* name;
    ActionType type;
    std::string shown;
  };
  // For every row here except the payroll column, the new-value flag is the old-value flag plus
  // 12: the name is 10 and 22, the hire date 33 and 45, the address 5 and 17. So "12 + 10" is 22,
  // the new name, and "26 + 12 + 1" is 39, the new employee type. Spacing around "->" differs from
  // row to row, so each expected string is exact.
  const Case cases[] = {
      {"no flags", type_with({}), ""},
      {"the hire date, before and after", type_with({33, 45}), "Fecha Ingreso: 10/03/24-> 15/03/24<br>"},
      {"a new value only", type_with({22}), "Nombre: Ana María <br>"},
      {"an old value only", type_with({10}), "Nombre: Ana -> <br>"},
      // The marital status has flags 8 and 20, and only those; the deactivation its own 29 and 41.
      {"marital status", type_with({8, 20}), "Estado Civil: Soltero-> Casado<br>"},
      {"deactivation", type_with({29, 41}), "Desactivación: NO-> SI<br>"},
      // The new address is flag 17 with the old one at 5; flag 15 is the new e-mail address only.
      {"new e-mail", type_with({15}), "email: ana@hotel.test <br>"},
      {"address, written as text", type_with({5, 17}),
       "Dirección: Calle 1 -> &lt;b&gt;Calle&lt;/b&gt; 2 &amp; 3 <br>"},
      {"occupation", type_with({28, 40}), "Ocupación: Cocinero -> Jefe de cocina <br>"},
      {"profile", type_with({36, 48}), "Perfil: Operativo -> Mando medio <br>"},
      {"vacation scheme", type_with({35, 47}), "Tipo Vacaciones: -> Extendido <br>"},
      {"payroll column", type_with({79, 80}), "Valor: Salario base 1,000.00-> 1,200.00<br>"},
      {"sex", type_with({6, 18}), "Sexo: Femenino-> Femenino<br>"},
      {"two rows in the table's order", type_with({12 + 10, 26 + 12 + 1}),
       "Nombre: Ana María <br>Tipo Empleado: Temporal <br>"},
  };
  // Positions the before-row by business and employee, each padded to 15, followed by the action
  // code. It positions the action by business padded to 15 followed by the code. Both rows stay
  // where they are while only the type changes between cases.
  auto before = data::USE(site.session, {}, "ACC_ANT", "ACCIONES");
  auto action = data::USE(site.session, {}, "ACCIONES", "ACCIONES13");
  ASSERT_TRUE(before->Seek(Value(data::PADR("HOTEL1", 15) + data::PADR("E1", 15) + "A-1")));
  ASSERT_TRUE(action->Seek(Value(data::PADR("HOTEL1", 15) + "A-1")));
  ActionDescription description(site.session, "HOTEL1", data::Date::from_ymd(2026, 12, 14));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(description.IMP_DETALLE("", *before, *action, c.type), c.shown);
  }
}

// The first two lines are the action's FECHA and F_CAMBIO written day/month/two-digit year. The
// closing Valor row is the same one the payroll-column case expects from IMP_DETALLE.
TEST_F(ActionDescriptionTest, PrintDescribesTheEmployeeOrTheHiredPerson) {
  ActionDescription description(site.session, "HOTEL1", data::Date::from_ymd(2026, 12, 14));
  auto action = data::USE(site.session, {}, "ACCIONES", "ACCIONES13");
  ASSERT_TRUE(action->Seek(Value(data::PADR("HOTEL1", 15) + "A-1")));
  EXPECT_EQ(description.PRINT_AC("", *action),
            "Fecha Elaboración: 10/12/26<br>Fecha Cambio: 01/01/27<br>Nombre: Ana Gómez<br>"
            "Fecha Ingreso: 10/03/24<br>Departamento: Cocina<br>Puesto: Chef<br>Salario: 1,200.00<br>"
            "Valor: Salario base 1,000.00-> 1,200.00<br>");

  // A hiring describes the person from the action (the employee record is not there yet), with the
  // first payroll value as the salary; remarks come first, on one line.
  site.add("TIP_ACC2", {{"NEGOCIO", Value("HOTEL1")},
                        {"CODIGO", Value("ING")},
                        {"DESCRIP", Value("Ingreso")},
                        {"ING_NUEVO", Value(1)},
                        {"CHECKS", Value("")}});
  // A-2 stores SALARIO 1, yet the printed salary is 900.00, its VALOR_1. The angle brackets of its
  // name come out escaped, and the CR LF in OBSERVA becomes a single blank.
  site.add("ACCIONES", {{"NEGOCIO", Value("HOTEL1")},
                        {"CODIGO", Value("A-2")},
                        {"COD_EMP", Value("E9")},
                        {"NOMBRE", Value("Luis <Pérez>")},
                        {"TIPO", Value("ING")},
                        {"DEPTO", Value("BAR")},
                        {"PUESTO", Value("AYU")},
                        {"F_INGRESO", day(2027, 1, 4)},
                        {"VALOR_1", Value(900)},
                        {"SALARIO", Value(1)},
                        {"FECHA", day(2026, 12, 11)},
                        {"F_CAMBIO", day(2027, 1, 4)},
                        {"OBSERVA", Value("Contrato\r\na prueba")}});
  // The handle opened before A-2 was added finds the new row with the same kind of key.
  ASSERT_TRUE(action->Seek(Value(data::PADR("HOTEL1", 15) + "A-2")));
  EXPECT_EQ(
      description.PRINT_AC("", *action),
      "Fecha Elaboración: 11/12/26<br>Fecha Cambio: 04/01/27<br>"
      "<strong>Observaciones: </strong>Contrato a prueba<br><br>"
      "Nombre: Luis &lt;Pérez&gt;<br>Fecha Ingreso: 04/01/27<br>Departamento: Bar<br>Puesto: Ayudante<br>"
      "Salario: 900.00<br>");
}

// change_flags reads one character per flag, starting at flag 1, so "1001" turns on flags 1 and 4.
// Flags past the end of the text read as off, and a text of 86 characters reaches flag 86.
TEST(ActionDescription, ChangeFlagsReadTheTypesText) {
  const ChangeFlags flags = change_flags("1001");
  EXPECT_TRUE(flags[1]);
  EXPECT_FALSE(flags[2]);
  EXPECT_TRUE(flags[4]);
  EXPECT_FALSE(flags[5]) << "characters the text lacks are 0";
  EXPECT_FALSE(flags[86]);
  EXPECT_TRUE(change_flags(std::string(86, '1'))[86]);
}

}  // namespace
}  // namespace notify::approvals

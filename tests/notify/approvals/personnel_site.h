/*
 * Fills a catalogue site with one business's rows for personnel-action approvals, one site.add
 * call per row, every row tagged with the NEGOCIO value HOTEL1. The rows refer to one another by
 * code: E1 names department COC, scheme A and time code T8; its payroll header names COC; its
 * history line names column VAC; action type ALZ names column SAL. Each of these codes has its
 * matching row added here. With those links, E1's vacation balance can be worked out from the
 * scheme, time code, header, pay-column and history rows, while the stage and approver rows serve
 * the approval flow.
 */
#pragma once

#include <string>

#include "approvals_site.h"

namespace notify::approvals::testing {

// HOTEL1's payroll side for personnel action approvals: stages P001 and P002 (the second with an
// 08:00–18:00 window), the kitchen and the bar, the positions, the action types VAC (a vacation,
// with no field changes) and ALZ (a salary raise through column SAL), employee E1 of the kitchen
// under the one-band vacation scheme A since 10 March 2024 with 16 paid vacation hours taken, the
// detailed descriptions switched on (F_PLAN->F_ACCION 2), and the approvers' register.
inline void add_personnel_payroll(notify_test::CatalogueSite& site) {
  using data::Value;
  const Value hotel("HOTEL1");
  site.add("ETAP_PLA", {{"NEGOCIO", hotel},
                        {"CODIGO", Value("P001")},
                        {"DESCRIP", Value("Jefatura")},
                        {"NOTIFICAR1", Value(1)}});
  site.add("ETAP_PLA", {{"NEGOCIO", hotel},
                        {"CODIGO", Value("P002")},
                        {"DESCRIP", Value("Recursos Humanos")},
                        {"NOTIFICAR1", Value(1)},
                        {"HORA1", Value("08:00")},
                        {"HORA2", Value("18:00")}});
  site.add("ENC_DEPT", {{"NEGOCIO", hotel}, {"CODIGO", Value("COC")}, {"DESCRIP", Value("Cocina")}});
  site.add("ENC_DEPT", {{"NEGOCIO", hotel}, {"CODIGO", Value("BAR")}, {"DESCRIP", Value("Bar")}});
  site.add("PUESTOS", {{"NEGOCIO", hotel}, {"CODIGO", Value("CHEF")}, {"DESCRIP", Value("Chef")}});
  site.add("PUESTOS", {{"NEGOCIO", hotel}, {"CODIGO", Value("AYU")}, {"DESCRIP", Value("Ayudante")}});
  site.add("TIP_ACC2", {{"NEGOCIO", hotel},
                        {"CODIGO", Value("VAC")},
                        {"DESCRIP", Value("Vacaciones")},
                        {"VACACIONES", Value(1)},
                        {"CHECKS", Value(std::string(86, '0'))}});
  // An 86-character flag string that is all '0' except 1-based positions 79 and 80, which the "-
  // 1" turns into 0-based indices; VAC above uses the same length with no flag set.
  std::string raise(86, '0');
  raise[79 - 1] = raise[80 - 1] = '1';
  site.add("TIP_ACC2", {{"NEGOCIO", hotel},
                        {"CODIGO", Value("ALZ")},
                        {"DESCRIP", Value("Aumento de salario")},
                        {"CHECKS", Value(raise)},
                        {"COD_COLUM", Value("SAL")}});
  site.add("ENC_TIP", {{"NEGOCIO", hotel}, {"CODIGO", Value("SAL")}, {"DESCRIP", Value("Salario base")}});
  site.add("F_PLAN", {{"NEGOCIO", hotel}, {"F_ACCION", Value(2)}});
  // DEFECTO 1 also makes A the scheme that an employee with a blank or band-less TIPO_VAC falls
  // back on.
  site.add("ENC_VAC", {{"NEGOCIO", hotel}, {"CODIGO", Value("A")}, {"DEFECTO", Value(1)}});
  // One band from month 1 gives 12 days a year and 1 a month, so service since 10 March 2024 earns
  // one day per month.
  site.add("DET_VAC", {{"NEGOCIO", hotel},
                       {"CODIGO", Value("A")},
                       {"MES", Value(1)},
                       {"D_ANHO", Value(12)},
                       {"D_MES", Value(1)}});
  // FACTOR 8 is the number of hours per day, so the 16 vacation hours in E1's history line count
  // as 2 days.
  site.add("TIEMPO_E", {{"NEGOCIO", hotel},
                        {"CODIGO", Value("T8")},
                        {"DESCRIP", Value("Tiempo completo")},
                        {"FACTOR", Value(8)}});
  site.add("ENC_PERS", {{"NEGOCIO", hotel},
                        {"CODIGO", Value("E1")},
                        {"NOMBRE", Value("Ana Gómez")},
                        {"F_INGRESO", day(2024, 3, 10)},
                        {"F_INICIO", day(2024, 3, 10)},
                        {"DEPTO", Value("COC")},
                        {"PUESTO", Value("CHEF")},
                        {"TIPO_VAC", Value("A")},
                        {"COD_TIEMPO", Value("T8")}});
  // The payroll header has the same date as the history line, which puts E1 in COC when that line
  // was made; that department decides which column setting applies.
  site.add(
      "H_E_PERS",
      {{"NEGOCIO", hotel}, {"COD_EMP", Value("E1")}, {"FECHA", day(2025, 6, 1)}, {"DEPTO", Value("COC")}});
  // COC's VAC column pays vacation from 2020 on, so E1's VAC line counts as vacation taken.
  site.add("H_E_TIP", {{"NEGOCIO", hotel},
                       {"DEPTO", Value("COC")},
                       {"COD_COLUMN", Value("VAC")},
                       {"FECHA", day(2020, 1, 1)},
                       {"VAC_PAGADA", Value(1)}});
  // VACACION "1" marks this as a vacation line, and VALOR_1 holds its hours.
  site.add("H_D_PERS", {{"NEGOCIO", hotel},
                        {"COD_EMP", Value("E1")},
                        {"VACACION", Value("1")},
                        {"FECHA", day(2025, 6, 1)},
                        {"COD_COLUMN", Value("VAC")},
                        {"VALOR_1", Value(16)}});
  // Links the approver's address to code JEFE, which history entries record in place of the
  // address.
  site.add("AUTO_PLA", {{"NEGOCIO", hotel}, {"EMAIL", Value("jefe@hotel.test")}, {"CODIGO", Value("JEFE")}});
}

}  // namespace notify::approvals::testing

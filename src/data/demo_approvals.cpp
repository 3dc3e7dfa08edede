/*
 * Seeds the demo business's approval workflows. For purchases it adds the order lines, the
 * supplier, a second stage, the notification recipients and the approvers. For requisitions it
 * adds a stage, a department and the user reminded of it, and through append_demo_personnel an
 * employee with a vacation request in the personnel action workflow. Every row goes through one
 * local helper, which opens the table with USE and writes each row as a new record under a
 * RecordLock that it commits. Waiting items are dated back from `today`, so they are a day old
 * whenever the demo is built. Stage codes, department codes and the reply mailbox tie rows of
 * different tables together.
 */
#include "data/demo_approvals.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "data/demo_site.h"
#include "data/record_lock.h"
#include "data/use_table.h"

namespace data {

namespace {

using Fields = std::initializer_list<std::pair<std::string_view, Value>>;

// Each row gets its own RecordLock on a new record, has its fields put in list order, and is
// committed before the next row starts. The handle from USE lives for the whole call and is
// released when it returns.
void append(TableSession& session, std::string_view table, std::initializer_list<Fields> rows) {
  auto handle = USE(session, {}, table);
  for (const Fields& row : rows) {
    RecordLock lock{*handle, LockTarget::NewRecord};
    for (const auto& [field, value] : row) handle->put(field, value);
    lock.commit();
  }
}

}  // namespace

// create_demo_site appends the OC-0001 header before calling this. The DET_COM lines below serve
// both that purchase and OC-0002, whose header is appended here.
void append_demo_approvals(TableSession& session, const Date& today, std::string_view reply_mailbox) {
  const Value business(kDemoBusiness);
  const Value yesterday(today - 1);
  append(session, "PROVEE",
         {{{"NEGOCIO", business},
           {"CODIGO", Value("P001")},
           {"NOMBRE", Value("Proveedora Central")},
           {"PLAZO", Value(30)}}});
  // The first description splits its literal after \xA1 because a hex escape takes every following
  // hex digit, and "ba" would otherwise join it. The other split literals in this file break for
  // the same reason before a following "a".
  append(session, "DET_COM",
         {{{"NEGOCIO", business},
           {"MOVIMIENTO", Value("OC-0001")},
           {"DESCRIP", Value("S\xC3\xA1"
                             "banas dobles")},
           {"CANTIDAD", Value(40)},
           {"COSTO", Value(12.5)},
           {"DESCUENTO", Value(5)},
           {"IMPUESTO", Value(13)}},
          {{"NEGOCIO", business},
           {"MOVIMIENTO", Value("OC-0001")},
           {"DESCRIP", Value("Toallas de ba\xC3\xB1o")},
           {"CANTIDAD", Value(60)},
           {"COSTO", Value(6)},
           {"DESCUENTO", Value(0)},
           {"IMPUESTO", Value(13)}},
          {{"NEGOCIO", business},
           {"MOVIMIENTO", Value("OC-0002")},
           {"DESCRIP", Value("Caf\xC3\xA9 molido (kg)")},
           {"CANTIDAD", Value(25)},
           {"COSTO", Value(9.8)},
           {"DESCUENTO", Value(0)},
           {"IMPUESTO", Value(13)}}});
  // The second stage: the controller, after the manager.
  append(session, "ETAPAS_C",
         {{{"NEGOCIO", business},
           {"CODIGO", Value("0002")},
           {"DESCRIP", Value("Contralor\xC3\xAD"
                             "a")},
           {"NOTIFICAR1", Value(1)},
           {"HORA1", Value("00:00:00")},
           {"HORA2", Value("23:59:59")}}});
  // OC-0002 stands at stage 0002 with GER already in its history text, and its only line is the
  // DET_COM row above under the same MOVIMIENTO. It has waited since yesterday at 09:30.
  append(session, "ENC_COM",
         {{{"NEGOCIO", business},
           {"MOVIMIENTO", Value("OC-0002")},
           {"DESCRIP", Value("Compra de caf\xC3\xA9")},
           {"ETAPA", Value("0002")},
           {"COMP_CORP", Value(1)},
           {"NOM_PROV", Value("Proveedora Central")},
           {"REQ_CONTA", Value(1)},
           {"FECHA_ETAP", yesterday},
           {"HORA_ETAP", Value("09:30:00")},
           {"HIST_AUTO", Value("[0002,GER]")}}});
  // PROG_MAIL takes `reply_mailbox`, which create_demo_site passes as sandbox.user. ETAPAS_2 lists
  // stage 0002 in brackets, tying this address to the stage of OC-0002.
  append(session, "NOTIFICA",
         {{{"NEGOCIO", business},
           {"EMAIL", Value("contraloria@demo.test")},
           {"PROG_MAIL", Value(reply_mailbox)},
           {"ETAPAS_2", Value("[0002]")}}});
  // Approver codes GER and CON; GER matches the code already in the history of OC-0002.
  append(session, "AUTORIZA",
         {{{"NEGOCIO", business}, {"EMAIL", Value("gerencia@demo.test")}, {"CODIGO", Value("GER")}},
          {{"NEGOCIO", business}, {"EMAIL", Value("contraloria@demo.test")}, {"CODIGO", Value("CON")}}});
  // Requisitions: one stage, the kitchen's requisition waiting at it, the chef reminded.
  append(session, "DEPARTS",
         {{{"NEGOCIO", business}, {"CODIGO", Value("COC")}, {"DESCRIP", Value("Cocina")}}});
  // R001 is the stage that ENC_REQ and USR_REQ below refer to. Its window is written as "HH:MM"
  // texts.
  append(session, "ETAP_REQ",
         {{{"NEGOCIO", business},
           {"CODIGO", Value("R001")},
           {"DESCRIP", Value("Revisi\xC3\xB3n de compras")},
           {"NOTIFICAR1", Value(1)},
           {"HORA1", Value("00:00")},
           {"HORA2", Value("23:59")}}});
  // DEPTO COC points at the department appended just above, and ETAPA at stage R001. The
  // requisition has waited since yesterday at 10:00.
  append(session, "ENC_REQ",
         {{{"NEGOCIO", business},
           {"MOVIMIENTO", Value("RQ-0001")},
           {"DESCRIP", Value("Insumos de cocina")},
           {"ETAPA", Value("R001")},
           {"DEPTO", Value("COC")},
           {"FECHA_ETAP", yesterday},
           {"HORA_ETAP", Value("10:00:00")}}});
  // The reminded user is tied to stage R001 through ETAPAS_REQ and to the kitchen through
  // NOTIFICA, both written as bracketed code lists.
  append(session, "USR_REQ",
         {{{"NEGOCIO", business},
           {"EMAIL", Value("compras@demo.test")},
           {"NOMBRE", Value("Compras")},
           {"ETAPAS_REQ", Value("[R001]")},
           {"NOTIFICA", Value("[COC]")}}});
  // Runs the personnel seeding with the same session, date and mailbox, so one call builds both
  // parts.
  append_demo_personnel(session, today, reply_mailbox);
}

void append_demo_personnel(TableSession& session, const Date& today, std::string_view reply_mailbox) {
  const Value business(kDemoBusiness);
  // The payroll side: the kitchen, the cook's position, full-time work of 8 hours a day and the
  // default vacation scheme (14 days a year, earned month by month).
  append(session, "F_PLAN", {{{"NEGOCIO", business}, {"F_ACCION", Value(2)}}});
  append(session, "ENC_DEPT",
         {{{"NEGOCIO", business}, {"CODIGO", Value("COC")}, {"DESCRIP", Value("Cocina")}}});
  append(session, "PUESTOS",
         {{{"NEGOCIO", business}, {"CODIGO", Value("COCI")}, {"DESCRIP", Value("Cocinero")}}});
  append(session, "TIEMPO_E",
         {{{"NEGOCIO", business},
           {"CODIGO", Value("TC")},
           {"DESCRIP", Value("Tiempo completo")},
           {"FACTOR", Value(8)}}});
  append(session, "ENC_VAC",
         {{{"NEGOCIO", business},
           {"CODIGO", Value("GEN")},
           {"DESCRIP", Value("General")},
           {"DEFECTO", Value(1)}}});
  // D_MES is 14 / 12, about 1.1667 days a month, so twelve months add up to the 14 days of D_ANHO.
  append(session, "DET_VAC",
         {{{"NEGOCIO", business},
           {"CODIGO", Value("GEN")},
           {"MES", Value(1)},
           {"D_ANHO", Value(14)},
           {"D_MES", Value(14.0 / 12)}}});
  // CHECKS is a text of 86 '0' characters.
  append(session, "TIP_ACC2",
         {{{"NEGOCIO", business},
           {"CODIGO", Value("VAC")},
           {"DESCRIP", Value("Vacaciones")},
           {"VACACIONES", Value(1)},
           {"CHECKS", Value(std::string(86, '0'))}}});
  // The cook, two years in the kitchen, with three paid vacation days taken last year.
  const Date started = today - 2 * 365 - 40;
  // F_INGRESO and F_INICIO both take `started`, 770 days before `today` (2 × 365 + 40), so she has
  // over two years of service whatever the date.
  append(session, "ENC_PERS",
         {{{"NEGOCIO", business},
           {"CODIGO", Value("EMP-001")},
           {"NOMBRE", Value("Mar\xC3\xAD"
                            "a Rojas")},
           {"F_INGRESO", Value(started)},
           {"F_INICIO", Value(started)},
           {"DEPTO", Value("COC")},
           {"PUESTO", Value("COCI")},
           {"COD_TIEMPO", Value("TC")},
           {"TIPO_VAC", Value("GEN")}}});
  // The history rows H_E_PERS and H_E_TIP also start at `started`. They place her in COC and mark
  // VAC as paid there.
  append(session, "H_E_PERS",
         {{{"NEGOCIO", business},
           {"COD_EMP", Value("EMP-001")},
           {"FECHA", Value(started)},
           {"DEPTO", Value("COC")}}});
  append(session, "H_E_TIP",
         {{{"NEGOCIO", business},
           {"DEPTO", Value("COC")},
           {"COD_COLUMN", Value("VAC")},
           {"FECHA", Value(started)},
           {"VAC_PAGADA", Value(1)}}});
  // VALOR_1 of 24 is three times the FACTOR of 8 set in TIEMPO_E, in line with the three days
  // named above. The leave is dated 200 days before `today`.
  append(session, "H_D_PERS",
         {{{"NEGOCIO", business},
           {"COD_EMP", Value("EMP-001")},
           {"VACACION", Value("1")},
           {"FECHA", Value(today - 200)},
           {"COD_COLUMN", Value("VAC")},
           {"VALOR_1", Value(24)}}});
  // Her vacation request, past the head chef and waiting for personnel since yesterday.
  append(session, "ETAP_PLA",
         {{{"NEGOCIO", business},
           {"CODIGO", Value("0001")},
           {"DESCRIP", Value("Jefe de cocina")},
           {"NOTIFICAR1", Value(1)}},
          {{"NEGOCIO", business},
           {"CODIGO", Value("0002")},
           {"DESCRIP", Value("Recursos Humanos")},
           {"NOTIFICAR1", Value(1)},
           {"HORA1", Value("00:00")},
           {"HORA2", Value("23:59:59")}}});
  // The request was made two days ago and has sat at stage 0002 since yesterday at 11:00, with
  // CHEF recorded for stage 0001. The leave runs from today + 14 to today + 20, seven days
  // counting both ends, with her return on today + 21.
  append(session, "ACCIONES",
         {{{"NEGOCIO", business},
           {"CODIGO", Value("AP-0001")},
           {"COD_EMP", Value("EMP-001")},
           {"NOMBRE", Value("Mar\xC3\xAD"
                            "a Rojas")},
           {"TIPO", Value("VAC")},
           {"DEPTO", Value("COC")},
           {"ETAPA_PLA", Value("0002")},
           {"FECHA_ETAP", Value(today - 1)},
           {"HORA_ETAP", Value("11:00:00")},
           {"HIST_AUTO", Value("[0001,CHEF]")},
           {"FECHA", Value(today - 2)},
           {"F_CAMBIO", Value(today + 14)},
           {"SALARIO", Value(850)},
           {"PV_INICIO", Value(today + 14)},
           {"PV_FINAL", Value(today + 20)},
           {"PV_REINCOR", Value(today + 21)}}});
  append(session, "NOTIF_AC",
         {{{"NEGOCIO", business},
           {"EMAIL", Value("rrhh@demo.test")},
           {"PROG_MAIL", Value(reply_mailbox)},
           {"ETAPAS_2", Value("[0002]")},
           {"DEPTOS", Value("[COC]")}}});
  // Approver codes CHEF and RRHH; CHEF matches the history text of AP-0001 above.
  append(session, "AUTO_PLA",
         {{{"NEGOCIO", business}, {"EMAIL", Value("chef@demo.test")}, {"CODIGO", Value("CHEF")}},
          {{"NEGOCIO", business}, {"EMAIL", Value("rrhh@demo.test")}, {"CODIGO", Value("RRHH")}}});
}

}  // namespace data

#include "data/demo_approvals.h"

#include <initializer_list>
#include <utility>

#include "data/demo_site.h"
#include "data/record_lock.h"
#include "data/use_table.h"

namespace data {

namespace {

using Fields = std::initializer_list<std::pair<std::string_view, Value>>;

void append(TableSession& session, std::string_view table, std::initializer_list<Fields> rows) {
  auto handle = USE(session, {}, table);
  for (const Fields& row : rows) {
    RecordLock lock{*handle, LockTarget::NewRecord};
    for (const auto& [field, value] : row) handle->put(field, value);
    lock.commit();
  }
}

}  // namespace

void append_demo_approvals(TableSession& session, const Date& today, std::string_view reply_mailbox) {
  const Value business(kDemoBusiness);
  const Value yesterday(today - 1);
  append(session, "PROVEE",
         {{{"NEGOCIO", business},
           {"CODIGO", Value("P001")},
           {"NOMBRE", Value("Proveedora Central")},
           {"PLAZO", Value(30)}}});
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
  append(session, "NOTIFICA",
         {{{"NEGOCIO", business},
           {"EMAIL", Value("contraloria@demo.test")},
           {"PROG_MAIL", Value(reply_mailbox)},
           {"ETAPAS_2", Value("[0002]")}}});
  append(session, "AUTORIZA",
         {{{"NEGOCIO", business}, {"EMAIL", Value("gerencia@demo.test")}, {"CODIGO", Value("GER")}},
          {{"NEGOCIO", business}, {"EMAIL", Value("contraloria@demo.test")}, {"CODIGO", Value("CON")}}});
  // Requisitions: one stage, the kitchen's requisition waiting at it, the chef reminded.
  append(session, "DEPARTS",
         {{{"NEGOCIO", business}, {"CODIGO", Value("COC")}, {"DESCRIP", Value("Cocina")}}});
  append(session, "ETAP_REQ",
         {{{"NEGOCIO", business},
           {"CODIGO", Value("R001")},
           {"DESCRIP", Value("Revisi\xC3\xB3n de compras")},
           {"NOTIFICAR1", Value(1)},
           {"HORA1", Value("00:00")},
           {"HORA2", Value("23:59")}}});
  append(session, "ENC_REQ",
         {{{"NEGOCIO", business},
           {"MOVIMIENTO", Value("RQ-0001")},
           {"DESCRIP", Value("Insumos de cocina")},
           {"ETAPA", Value("R001")},
           {"DEPTO", Value("COC")},
           {"FECHA_ETAP", yesterday},
           {"HORA_ETAP", Value("10:00:00")}}});
  append(session, "USR_REQ",
         {{{"NEGOCIO", business},
           {"EMAIL", Value("compras@demo.test")},
           {"NOMBRE", Value("Compras")},
           {"ETAPAS_REQ", Value("[R001]")},
           {"NOTIFICA", Value("[COC]")}}});
}

}  // namespace data

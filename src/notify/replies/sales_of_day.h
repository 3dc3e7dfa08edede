#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "data/wtable_session.h"

namespace notify::replies {

// One concept of the day's sales.
struct SalesRow {
  std::string concepto;
  std::string descrip;
  double bruto = 0, descuento = 0, impuesto = 0, monto = 0;
};

// CALC_VENTAS: the sales of business `negocio` on `today` by concept, in the order each concept first
// appears among the day's documents (DOCUMENT by business and date), followed by 20 empty rows so
// that a reader can always take ten. A cancelled document (ANULADO not blank) and a document whose
// concept is missing or does not count in the day's closing (IMP_CIERRE 0) add nothing; a concept of
// TIPO 0 subtracts. Opens DOCUMENT, CONCEPT1 and DET_DOC in `session` and closes them again.
std::vector<SalesRow> CALC_VENTAS(data::TableSession& session, std::string_view negocio, const data::Date& today);

// The substitution pairs of the sales answer: "XTITULO3", "XTEXTO1" … "XTEXTO3" empty, then the keys
// of the first ten rows, all ten of a kind together ("XCONCEPT01" … "XCONCEPT10", "XBRUTO01" …,
// "XDESC01" …, "XIMP01" …, "XMONTO01" …), each amount in the picture "999,999,999.99" or "" when 0.
std::vector<std::pair<std::string, std::string>> sales_pairs(const std::vector<SalesRow>& rows);

}  // namespace notify::replies

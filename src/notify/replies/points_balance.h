#pragma once

#include <string>
#include <string_view>

#include "base/date.h"
#include "data/wdbtable.h"

namespace notify::replies {

// The handles the points balance works on: the Center's, which stay open between computations. The
// scratch tables are the Center's private copies (order TMP_1).
struct PointsTables {
  data::WDBTable& AGE_RES;    // The clients (xAGE_RES).
  data::WDBTable& DOCUMENT;
  data::WDBTable& AB_E_PTO;
  data::WDBTable& AB_D_PTO;
  data::WDBTable& xAB_D_PTO;  // A second handle on AB_D_PTO, for one document's lines.
  data::WDBTable& CONC_PTO;
  data::WDBTable& TMP_PTO;
  data::WDBTable& TMP_PTO2;
};

struct PointsBalance {
  double saldo = 0;       // Points the client still holds.
  double registrado = 0;  // Points registered on those documents.
};

// GET_PUNTOS: the points of the client whose 15-character key is `clave`, in business `negocio`, as of
// `corte` (today). Empties both scratch tables first; leaves the client's totals in the first row of
// TMP_PTO2 and one TMP_PTO row per document that still holds points. {0, 0} and both scratch tables
// empty when no client has that key. Documents of another client or business are never read; a
// document met by several passes is counted once.
PointsBalance GET_PUNTOS(PointsTables& tables, std::string_view negocio, std::string_view clave,
                         const data::Date& corte);

}  // namespace notify::replies

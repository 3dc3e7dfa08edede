/*
 * Fills the demo business's inventory, tours and kitchen tables one row at a time. Each row goes
 * through append, which opens the table on the session, locks a new record, puts the listed
 * fields, commits and closes the table. Inventory comes first: settings, a line and subline, a
 * supplier, three articles each with a definition, a stock row and a movement, and one order line.
 * Tour classes and articles follow, then a day-by-day loop of sales and income documents, then the
 * serial, dish type, event, account and guest row behind a due lunch. Every row carries
 * kDemoBusiness as NEGOCIO.
 */
#include "data/demo_tours_stock.h"

#include <string>

#include "data/demo_site.h"
#include "data/record_lock.h"
#include "data/use_table.h"

namespace data {

namespace {

using Fields = std::initializer_list<std::pair<std::string_view, Value>>;

// Writes exactly one row per call: USE opens the table, the RecordLock on a new record stays held
// while the fields are put in list order, commit stores them, and KILLTABLA closes the handle
// again.
void append(TableSession& session, std::string_view table, Fields fields) {
  auto handle = USE(session, {}, table);
  RecordLock lock{*handle, LockTarget::NewRecord};
  for (const auto& [field, value] : fields) handle->put(field, value);
  lock.commit();
  KILLTABLA(handle.get());
}

}  // namespace

void append_demo_tours_and_stock(TableSession& session, const Date& today) {
  const Value b(kDemoBusiness);
  // Inventory: settings, lines, a supplier and three articles, two of them short.
  append(session, "F_COMPC", {{"NEGOCIO", b}, {"ETAPA_INV", Value("0002")}, {"DIAS_M_M", Value(90)}});
  append(session, "LINEAS", {{"NEGOCIO", b}, {"CODIGO", Value("AL")}, {"DESCRIP", Value("ALIMENTOS Y BEBIDAS")}});
  append(session, "SUBLINEA", {{"NEGOCIO", b}, {"LINEA", Value("AL")}, {"CODIGO", Value("LA")},
                               {"DESCRIP", Value("LACTEOS")}, {"IMP_COMA", Value("K1")}});
  append(session, "PROVEE", {{"NEGOCIO", b}, {"CODIGO", Value("PRV01")}, {"NOMBRE", Value("Distribuidora del Valle")},
                             {"TELEFONO", Value("2222-3333")}});
  // Per-article stock levels: LECHE (stock 6, minimum 24) and QUESO (stock 2, minimum 10) sit
  // below their minimum, while YOGUR (stock 40, minimum 12) does not.
  struct Article {
    const char* code;
    const char* name;
    double min, max, stock, cost;
  };
  for (const Article& a : {Article{"LECHE", "Leche entera 1 l", 24, 96, 6, 1.15},
                           Article{"QUESO", "Queso fresco kg", 10, 30, 2, 6.4},
                           Article{"YOGUR", "Yogur natural", 12, 48, 40, 0.8}}) {
    // Ties each article to line AL and subline LA above, supplier PRV01, and dish type PF, whose
    // T_PLATO row is appended further down.
    append(session, "DEF_ART", {{"NEGOCIO", b}, {"CODIGO", Value(a.code)}, {"DESCRIP", Value(a.name)},
                                {"UNIDAD", Value("UND")}, {"CANT_MIN", Value(a.min)}, {"CANT_MAX", Value(a.max)},
                                {"COSTO_ACT", Value(a.cost)}, {"LINEA", Value("AL")}, {"SUBLINEA", Value("LA")},
                                {"PROVEE_NEG", Value("PRV01")}, {"T_PLATO", Value("PF")}});
    append(session, "ARTICULO", {{"NEGOCIO", b}, {"CODIGO", Value(a.code)}, {"CANTIDAD", Value(a.stock)}});
    // One inventory movement per article, dated three days before `today`, all under movement
    // INV-0001.
    append(session, "DET_INV", {{"NEGOCIO", b}, {"CODIGO", Value(a.code)}, {"FECHA", Value(today - 3)},
                                {"MOVIMIENTO", Value("INV-0001")}});
  }
  // An order line of 4 for QUESO: the short article that has an order pending.
  append(session, "D_COMPC", {{"NEGOCIO", b}, {"CODIGO", Value("QUESO")}, {"CANTIDAD", Value(4)}});

  // Tours: two classes, an article each, and sales every day from the first of last month.
  append(session, "CLAS_RES", {{"NEGOCIO", b}, {"CODIGO", Value("VOLC")}, {"DESCRIP", Value("Volcán")}});
  append(session, "CLAS_RES", {{"NEGOCIO", b}, {"CODIGO", Value("PLAY")}, {"DESCRIP", Value("Playa")}});
  // TIP_CLAS links each tour article to its CLAS_RES class; D_TIPO is 0 for TVOLC-AD and TPLAY-AD
  // and 2 for TVOLC-NI.
  append(session, "DEF_ART", {{"NEGOCIO", b}, {"CODIGO", Value("TVOLC-AD")}, {"TIP_CLAS", Value("VOLC")}, {"D_TIPO", Value(0)}});
  append(session, "DEF_ART", {{"NEGOCIO", b}, {"CODIGO", Value("TVOLC-NI")}, {"TIP_CLAS", Value("VOLC")}, {"D_TIPO", Value(2)}});
  append(session, "DEF_ART", {{"NEGOCIO", b}, {"CODIGO", Value("TPLAY-AD")}, {"TIP_CLAS", Value("PLAY")}, {"D_TIPO", Value(0)}});
  append(session, "F_RESER", {{"NEGOCIO", b}, {"MONEDA_TAR", Value("USD")}});
  append(session, "ENC_RDC", {{"NEGOCIO", b}, {"CODIGO", Value("TOUR-0001")}, {"STATUS", Value(1)}});
  append(session, "ENC_ITUR", {{"NEGOCIO", b}, {"CODIGO", Value("REST")}, {"DESCRIP", Value("Restaurante")}});
  append(session, "DET_ITUR", {{"NEGOCIO", b}, {"ENCABEZADO", Value("REST")}, {"TIPO", Value(0)}, {"CODIGO", Value("01")}});
  append(session, "CONCEPT1", {{"NEGOCIO", b}, {"CODIGO", Value("01")}, {"DESCRIP", Value("Venta restaurante")},
                               {"TIPO2", Value(0)}, {"DETALLE", Value(0)}});
  // Subtracting the day of the month lands on the last day of the previous month: on the 15th, 15
  // days back is last month's final day.
  const Date last_month = today - today.day();
  int n = 0;
  // Runs from the first of last month up to yesterday, with today excluded. n counts the days from
  // 0 and varies the quantities and prices below.
  for (Date d = Date::from_ymd(last_month.year(), last_month.month(), 1); d < today; d = d + 1, ++n) {
    // The quantity cycles through 2 to 6 as n goes 0 to 4 and repeats.
    append(session, "DET_RDC", {{"NEGOCIO", b}, {"FECHA", Value(d)}, {"CODIGO", Value("TVOLC-AD")},
                                {"COD_RESER", Value("TOUR-0001")}, {"PRECIO", Value(45.0)},
                                {"CANTIDAD", Value(2 + n % 5)}});
    // n % 3 gives 0, 1 or 2, so every third day sells none of this article.
    append(session, "DET_RDC", {{"NEGOCIO", b}, {"FECHA", Value(d)}, {"CODIGO", Value("TVOLC-NI")},
                                {"COD_RESER", Value("TOUR-0001")}, {"PRECIO", Value(25.0)}, {"CANTIDAD", Value(n % 3)}});
    // The price is 0 on days where n is a multiple of 7 (n = 0, 7, 14, …) and 60 on all other
    // days.
    append(session, "DET_RDC", {{"NEGOCIO", b}, {"FECHA", Value(d)}, {"CODIGO", Value("TPLAY-AD")},
                                {"COD_RESER", Value("TOUR-0001")}, {"PRECIO", Value(n % 7 ? 60.0 : 0.0)},
                                {"CANTIDAD", Value(1 + n % 4)}});
    // One income document per day, numbered F1000, F1001 and so on. The amount is 300 + 17·(n mod
    // 9), so n = 10 gives 317.
    append(session, "DOCUMENT", {{"NEGOCIO", b}, {"DOCUMENTO", Value("F" + std::to_string(1000 + n))},
                                 {"FECHA", Value(d)}, {"CONCEPTO", Value("01")}, {"MONEDA", Value("USD")},
                                 {"MONTO", Value(300.0 + 17 * (n % 9))}});
  }

  // A checked-in tour group whose lunch is due: posted to the restaurant account at once; its kitchen
  // printer K1 is not installed, so the order is kept as a PDF in COMANDA_K1/.
  append(session, "F_VENTAS", {{"NEGOCIO", b}, {"SERIAL_COM", Value("COMANDAS")}});
  // The COMANDAS serial that F_VENTAS names for kitchen orders, with prefix C- and INDENT 6.
  append(session, "SERIALES", {{"NEGOCIO", b}, {"CODIGO", Value("COMANDAS")}, {"INDENT", Value(6)},
                               {"PREFIJO", Value("C-")}});
  append(session, "T_PLATO", {{"NEGOCIO", b}, {"CODIGO", Value("PF")}, {"DESCRIP", Value("PLATO FUERTE")}});
  // The ALMUERZO menu event uses article QUESO and a preparation time of 30.
  append(session, "EV_RECUR", {{"NEGOCIO", b}, {"CODIGO", Value("ALMUERZO")}, {"DESCRIP", Value("Almuerzo típico")},
                               {"COD_ART", Value("QUESO")}, {"TIEMP_PREP", Value(30)}});
  append(session, "ENC_CTA", {{"NEGOCIO", b}, {"NUM_CUENTA", Value("CTA-0001")}, {"COD_AREA", Value("REST")}});
  // Links reservation TOUR-0001 to account CTA-0001 and menu ALMUERZO. A serving time of 00:00 is
  // already past at any later hour of the day.
  append(session, "DET_RDC2", {{"NEGOCIO", b}, {"COD_RESER", Value("TOUR-0001")}, {"STATUS", Value(1)},
                               {"NUM_CUENTA", Value("CTA-0001")}, {"CONSE_BRAZ", Value("0001")},
                               {"COD_MENU", Value("ALMUERZO")}, {"H1_SERVIR", Value("00:00")},
                               {"COMENTA1", Value("sin cebolla")}});
}

}  // namespace data

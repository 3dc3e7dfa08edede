/*
 * Builds a HOTEL1 business in which each article sits on one side of a rule of the minimum-stock
 * list. The constructor adds purchase settings, two product lines each with a subline coded S1,
 * one supplier and three order stages. It then adds eight articles with their inventory movements,
 * purchase orders and bare requests. The helpers article, movement and order each add the rows for
 * one item. From these rows, the minimum-stock test expects A1, A4, A5 and A8 listed and the other
 * four left out.
 */
#pragma once

#include <string>

#include "notify/catalogue_site.h"  // tests/notify/

namespace notify::stock::testing {

using notify_test::day;
using notify_test::Field;

// A business with articles in two product lines: each on one side of a rule of the minimum point.
struct StockSite : notify_test::CatalogueSite {
  // ETAPA_INV names stage 03 as the inventory stage, whose orders are not counted as pending.
  // DIAS_M_M 30 is the window that drops A6, whose last movement is 31 days before the run.
  StockSite() : CatalogueSite("stock") {
    add("F_COMPC", {{"NEGOCIO", data::Value("HOTEL1")}, {"ETAPA_INV", data::Value("03")},
                    {"DIAS_M_M", data::Value(30)}, {"OBLIGA_MOV", data::Value(0)}});
    add("LINEAS", {{"NEGOCIO", data::Value("HOTEL1")}, {"CODIGO", data::Value("L1")},
                   {"DESCRIP", data::Value("ALIMENTOS")}});
    add("LINEAS", {{"NEGOCIO", data::Value("HOTEL1")}, {"CODIGO", data::Value("L2")},
                   {"DESCRIP", data::Value("LIMPIEZA")}});
    // Both sublines have code S1 and are told apart only by their line. The listing therefore
    // shows A1 and A4 under LACTEOS, and A5 and A8 under DETERGENTES.
    add("SUBLINEA", {{"NEGOCIO", data::Value("HOTEL1")}, {"LINEA", data::Value("L1")},
                     {"CODIGO", data::Value("S1")}, {"DESCRIP", data::Value("LACTEOS")}});
    add("SUBLINEA", {{"NEGOCIO", data::Value("HOTEL1")}, {"LINEA", data::Value("L2")},
                     {"CODIGO", data::Value("S1")}, {"DESCRIP", data::Value("DETERGENTES")}});
    add("PROVEE", {{"NEGOCIO", data::Value("HOTEL1")}, {"CODIGO", data::Value("P1")},
                   {"NOMBRE", data::Value("Lácteos del Valle")}, {"TELEFONO", data::Value("2222-3333")}});
    add("ETAPAS_C", {{"NEGOCIO", data::Value("HOTEL1")}, {"CODIGO", data::Value("01")},
                     {"DESCRIP", data::Value("Solicitada")}});
    add("ETAPAS_C", {{"NEGOCIO", data::Value("HOTEL1")}, {"CODIGO", data::Value("02")},
                     {"DESCRIP", data::Value("Aprobada")}});
    add("ETAPAS_C", {{"NEGOCIO", data::Value("HOTEL1")}, {"CODIGO", data::Value("03")},
                     {"DESCRIP", data::Value("Recibida")}});
    //            code   line  min  max  stock  cost
    article("A1", "L1", 10, 50, 4, 2.5, "P1");   // ordered 5 below: listed, adjustment 41
    // Counting OC1 and OC2, 4 + 2 + 4 = 10 meets the minimum. A3 below shows that meeting the
    // minimum exactly keeps an article off the list.
    article("A2", "L1", 10, 50, 4, 1, "");      // ordered 6: reaches the minimum
    article("A3", "L1", 10, 50, 10, 1, "");     // exactly at its minimum
    article("A4", "L1", 10, 20, 9, 1, "");      // one below: listed
    article("A5", "L2", 10, 10, 4, 3, "");      // listed, adjustment 6
    article("A6", "L2", 10, 50, 0, 1, "");      // last moved 31 days ago
    article("A7", "L2", 0, 0, 0, 1, "");        // no minimum, no maximum
    // A8's 3 come from the first D_COMPC row below. Its 45 in the sheet is 50 - 2 - 3.
    article("A8", "L2", 10, 50, 2, 1, "");      // 3 requested, 4 in an order at stage 03: listed
    movement("A1", day(2026, 12, 10), "MOV-1");
    movement("A1", day(2026, 12, 1), "MOV-0");
    movement("A6", day(2026, 11, 13), "MOV-6");
    // Orders at stage 01 and 02 count, at stage 03 (the inventory stage) not.
    order("OC1", "01", {{"A1", 5}, {"A2", 2}});
    order("OC2", "02", {{"A2", 4}});
    order("OC3", "03", {{"A8", 4}});
    // A request with no MOV_COMPRA counts as pending for A8. The next row, already tied to order
    // OC9, is left out of the sheet's request column, which reads 3 and not 53.
    add("D_COMPC", {{"NEGOCIO", data::Value("HOTEL1")}, {"CODIGO", data::Value("A8")}, {"CANTIDAD", data::Value(3)}});
    add("D_COMPC", {{"NEGOCIO", data::Value("HOTEL1")}, {"MOV_COMPRA", data::Value("OC9")},
                    {"CODIGO", data::Value("A8")}, {"CANTIDAD", data::Value(50)}});
  }

  // Adds the article's definition and splits its stock over two ARTICULO rows, stock - 1 and 1.
  // The listing sees the right stock only if it sums the rows; for stock 0 this writes -1 and 1.
  void article(const std::string& code, const std::string& line, double min, double max, double stock, double cost,
               const std::string& supplier) {
    add("DEF_ART", {{"NEGOCIO", data::Value("HOTEL1")}, {"CODIGO", data::Value(code)},
                    {"DESCRIP", data::Value("Artículo " + code)}, {"UNIDAD", data::Value("UND")},
                    {"CANT_MIN", data::Value(min)}, {"CANT_MAX", data::Value(max)},
                    {"COSTO_ACT", data::Value(cost)}, {"LINEA", data::Value(line)},
                    {"SUBLINEA", data::Value("S1")}, {"PROVEE_NEG", data::Value(supplier)}});
    // The stock in two rows.
    add("ARTICULO", {{"NEGOCIO", data::Value("HOTEL1")}, {"CODIGO", data::Value(code)},
                     {"CANTIDAD", data::Value(stock - 1)}});
    add("ARTICULO", {{"NEGOCIO", data::Value("HOTEL1")}, {"CODIGO", data::Value(code)},
                     {"CANTIDAD", data::Value(1)}});
  }
  // Adds one inventory line per call. A1 gets two, so the sheet must pick the later one and show
  // MOV-1.
  void movement(const std::string& code, const data::Value& date, const std::string& number) {
    add("DET_INV", {{"NEGOCIO", data::Value("HOTEL1")}, {"CODIGO", data::Value(code)}, {"FECHA", date},
                    {"MOVIMIENTO", data::Value(number)}});
  }
  // Writes an order header at the given stage, then one detail row per article and quantity.
  void order(const std::string& number, const std::string& stage,
             std::initializer_list<std::pair<const char*, double>> lines) {
    add("ENC_COM", {{"NEGOCIO", data::Value("HOTEL1")}, {"MOVIMIENTO", data::Value(number)},
                    {"ETAPA", data::Value(stage)}, {"COMP_CORP", data::Value(1)}});
    for (const auto& [code, quantity] : lines)
      add("DET_COM", {{"NEGOCIO", data::Value("HOTEL1")}, {"MOVIMIENTO", data::Value(number)},
                      {"CODIGO", data::Value(code)}, {"CANTIDAD", data::Value(quantity)}});
  }
};

}  // namespace notify::stock::testing

/*
 * Seeds a demo catalogue site named "tours" with one business, HOTEL1, whose rows feed the daily
 * tours and income report for November 2026. It holds seven reservation classes, three tour
 * articles in two of them, three reservations, tour lines on 5 and 6 November, three income groups
 * with their concepts, documents with lines, and exchange rates. Every row goes through
 * CatalogueSite::add; tour, document and line fill the repeated columns of DET_RDC, DOCUMENT and
 * DET_DOC. The figures and cells the report and Center tests expect are sums over these rows, so
 * changing one row changes those numbers.
 */
#pragma once

#include <string>

#include "notify/catalogue_site.h"  // tests/notify/

namespace notify::tours::testing {

using notify_test::day;
using data::Value;

// A business with seven tour classes and three income groups, November 2026.
struct ToursSite : notify_test::CatalogueSite {
  ToursSite() : CatalogueSite("tours") {
    const Value h("HOTEL1");
    // Classes C1 to C7 with descriptions "Clase 1" to "Clase 7", the titles of the spreadsheet's
    // class columns.
    for (int n = 1; n <= 7; ++n)
      add("CLAS_RES", {{"NEGOCIO", h}, {"CODIGO", Value("C" + std::to_string(n))},
                       {"DESCRIP", Value("Clase " + std::to_string(n))}});
    // T1 and T2 both belong to C1, with different D_TIPO values, so all of 5 November's lines land
    // in class 1's counts; T7 alone belongs to C7.
    add("DEF_ART", {{"NEGOCIO", h}, {"CODIGO", Value("T1")}, {"TIP_CLAS", Value("C1")}, {"D_TIPO", Value(0)}});
    add("DEF_ART", {{"NEGOCIO", h}, {"CODIGO", Value("T2")}, {"TIP_CLAS", Value("C1")}, {"D_TIPO", Value(2)}});
    add("DEF_ART", {{"NEGOCIO", h}, {"CODIGO", Value("T7")}, {"TIP_CLAS", Value("C7")}, {"D_TIPO", Value(4)}});
    // R1 has a blank ANULA and R2 none; R3's "S" marks it cancelled, so its lines are left out of
    // the figures.
    add("ENC_RDC", {{"NEGOCIO", h}, {"CODIGO", Value("R1")}, {"ANULA", Value(" ")}});
    add("ENC_RDC", {{"NEGOCIO", h}, {"CODIGO", Value("R2")}});
    add("ENC_RDC", {{"NEGOCIO", h}, {"CODIGO", Value("R3")}, {"ANULA", Value("S")}});
    tour(day(2026, 11, 5), "T1", "R1", 50, 2, 0);    // two paying adults, 100
    tour(day(2026, 11, 5), "T2", "R1", 30, 1, 10);   // a paying child, 27
    tour(day(2026, 11, 5), "T1", "R2", 0, 1, 0);     // price 0: complimentary
    tour(day(2026, 11, 5), "T2", "R2", 30, 1, 100);  // discount 100: complimentary
    tour(day(2026, 11, 5), "T1", "R3", 50, 5, 0);    // a cancelled reservation
    tour(day(2026, 11, 6), "T7", "R1", 40, 1, 0);    // the seventh class
    // USD is the currency the figures convert into, as the "CRC->USD" missing-rate note shows.
    add("F_RESER", {{"NEGOCIO", h}, {"MONEDA_TAR", Value("USD")}});
    // Groups in this order become income positions 0 to 2 and the spreadsheet columns AL to AN.
    add("ENC_ITUR", {{"NEGOCIO", h}, {"CODIGO", Value("G1")}, {"DESCRIP", Value("Restaurante")}});
    add("ENC_ITUR", {{"NEGOCIO", h}, {"CODIGO", Value("G2")}, {"DESCRIP", Value("Devoluciones")}});
    add("ENC_ITUR", {{"NEGOCIO", h}, {"CODIGO", Value("G3")}, {"DESCRIP", Value("Bar")}});
    // A group takes either a concept (TIPO 0, codes 01 and 02) or an article (TIPO 1, BEER).
    add("DET_ITUR", {{"NEGOCIO", h}, {"ENCABEZADO", Value("G1")}, {"TIPO", Value(0)}, {"CODIGO", Value("01")}});
    add("DET_ITUR", {{"NEGOCIO", h}, {"ENCABEZADO", Value("G2")}, {"TIPO", Value(0)}, {"CODIGO", Value("02")}});
    add("DET_ITUR", {{"NEGOCIO", h}, {"ENCABEZADO", Value("G3")}, {"TIPO", Value(1)}, {"CODIGO", Value("BEER")}});
    // TIPO2 1 makes concept 02 count negatively; DETALLE 1 makes 02 and 03 add up their DET_DOC
    // lines instead of the document amount, which is why D10 and D20–D23 carry 0.
    add("CONCEPT1", {{"NEGOCIO", h}, {"CODIGO", Value("01")}, {"TIPO2", Value(0)}, {"DETALLE", Value(0)}});
    add("CONCEPT1", {{"NEGOCIO", h}, {"CODIGO", Value("02")}, {"TIPO2", Value(1)}, {"DETALLE", Value(1)}});
    add("CONCEPT1", {{"NEGOCIO", h}, {"CODIGO", Value("03")}, {"TIPO2", Value(0)}, {"DETALLE", Value(1)}});
    // Concept 01 without line detail: two amounts add up; a cancelled one is left out.
    document("D1", day(2026, 11, 5), "01", "USD", 100, "");
    document("D2", day(2026, 11, 5), "01", "USD", 50, "");
    document("D3", day(2026, 11, 5), "01", "USD", 1000, "X");
    // Concept 02 (negative) with detail, in euros: 2 × 10 at the rate of 1 November.
    document("D10", day(2026, 11, 6), "02", "EUR", 0, "");
    // 10 × 2 = 20 EUR, worth 22 USD at the 1.1 in force on 6 November.
    line("D10", day(2026, 11, 6), "X1", 10, 2, 0);
    add("T_CAMBIO", {{"NEGOCIO", h}, {"MONEDA1", Value("EUR")}, {"MONEDA2", Value("USD")},
                     {"FECHA", day(2026, 11, 1)}, {"CAMBIO", Value(1.1)}});
    add("T_CAMBIO", {{"NEGOCIO", h}, {"MONEDA1", Value("EUR")}, {"MONEDA2", Value("USD")},
                     {"FECHA", day(2026, 11, 20)}, {"CAMBIO", Value(1.2)}});
    add("T_CAMBIO", {{"NEGOCIO", h}, {"MONEDA1", Value("USD")}, {"MONEDA2", Value("MXN")},
                     {"FECHA", day(2026, 10, 1)}, {"CAMBIO", Value(20)}});
    // The article BEER: in colones without any rate, in dollars, cancelled, in pesos by the inverse rate.
    document("D20", day(2026, 11, 7), "03", "CRC", 0, "");
    // 5 × 4 = 20 CRC, counted as 0 and listed as a missing rate.
    line("D20", day(2026, 11, 7), "BEER", 5, 4, 0);
    document("D21", day(2026, 11, 7), "03", "USD", 0, "");
    line("D21", day(2026, 11, 7), "BEER", 5, 2, 0);
    document("D22", day(2026, 11, 7), "03", "USD", 0, "X");
    line("D22", day(2026, 11, 7), "BEER", 5, 100, 0);
    document("D23", day(2026, 11, 7), "03", "MXN", 0, "");
    // 100 MXN at the inverse of 20, that is 5 USD.
    line("D23", day(2026, 11, 7), "BEER", 100, 1, 0);
  }
  // One tour line for HOTEL1; the discount is a percentage of price × quantity, so 30 × 1 at 10
  // gives 27.
  void tour(const Value& date, const char* code, const char* reserva, double price, double quantity, double discount) {
    add("DET_RDC", {{"NEGOCIO", Value("HOTEL1")}, {"FECHA", date}, {"CODIGO", Value(code)},
                    {"COD_RESER", Value(reserva)}, {"PRECIO", Value(price)}, {"CANTIDAD", Value(quantity)},
                    {"DESCUENTO", Value(discount)}});
  }
  // One HOTEL1 document; an anulado of "" keeps it, and "X" cancels it, as with D3 and D22.
  void document(const char* number, const Value& date, const char* concepto, const char* currency, double amount,
                const char* anulado) {
    add("DOCUMENT", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value(number)}, {"FECHA", date},
                     {"CONCEPTO", Value(concepto)}, {"MONEDA", Value(currency)}, {"MONTO", Value(amount)},
                     {"ANULADO", Value(anulado)}});
  }
  // One DET_DOC line, tied to its document by number and date.
  void line(const char* number, const Value& date, const char* code, double price, double quantity, double discount) {
    add("DET_DOC", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value(number)}, {"FECHA", date},
                    {"CODIGO", Value(code)}, {"PRECIO", Value(price)}, {"CANTIDAD", Value(quantity)},
                    {"DESCUENTO", Value(discount)}});
  }
};

}  // namespace notify::tours::testing

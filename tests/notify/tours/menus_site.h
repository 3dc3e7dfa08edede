/*
 * Sets up a HOTEL1 restaurant for tour meals. It adds sales settings that name the COMANDAS series
 * (prefix C-, last number 41), two dish types, and two articles whose kitchen printer comes from
 * the article itself (POLLO, K1) or from its subline (FLAN, K2). It also adds three menus with
 * preparation times, a recipe for M1, one checked-in and one pending tour, and two restaurant
 * accounts. participant adds one guest's row with the meal slots a test passes.
 */
#pragma once

#include <string>

#include "notify/catalogue_site.h"  // tests/notify/

namespace notify::tours::testing {

using data::Value;

// A checked-in tour group of a restaurant business: menus, articles with their kitchen printers, the
// participants' accounts and the kitchen-order series.
struct MenusSite : notify_test::CatalogueSite {
  MenusSite() : CatalogueSite("menus") {
    const Value h("HOTEL1");
    // NO_COMANDA 0 leaves kitchen orders on. The tests that set it to 1 get meals posted with
    // nothing printed.
    add("F_VENTAS", {{"NEGOCIO", h}, {"SERIAL_COM", Value("COMANDAS")}, {"NO_COMANDA", Value(0)}});
    // The next number is 42, padded to six digits after the prefix, which gives C-000042.
    add("SERIALES", {{"NEGOCIO", h}, {"CODIGO", Value("COMANDAS")}, {"NUMERO", Value(41)}, {"JUSTIFICA", Value(0)},
                     {"INDENT", Value(6)}, {"PREFIJO", Value("C-")}});
    add("T_PLATO", {{"NEGOCIO", h}, {"CODIGO", Value("PF")}, {"DESCRIP", Value("PLATO FUERTE")}});
    add("T_PLATO", {{"NEGOCIO", h}, {"CODIGO", Value("PO")}, {"DESCRIP", Value("POSTRE")}});
    add("DEF_ART", {{"NEGOCIO", h}, {"CODIGO", Value("POLLO")}, {"T_PLATO", Value("PF")}, {"IMP_COMA", Value("K1")}});
    add("DEF_ART", {{"NEGOCIO", h}, {"CODIGO", Value("FLAN")}, {"T_PLATO", Value("PO")}, {"LINEA", Value("L1")},
                    {"SUBLINEA", Value("S1")}});
    add("SUBLINEA", {{"NEGOCIO", h}, {"LINEA", Value("L1")}, {"CODIGO", Value("S1")}, {"IMP_COMA", Value("K2")}});
    menu("M1", "Pollo asado", "POLLO", 30);
    menu("M2", "Flan de coco", "FLAN", 60);
    menu("M3", "Cena tardía", "POLLO", 60);
    // M1's recipe is 0.25 of ARROZ, which each posted M1 account line carries as its recipe text.
    add("EV_RECUD", {{"NEGOCIO", h}, {"COD_RECUR", Value("M1")}, {"COD_ART", Value("ARROZ")}, {"CANTIDAD", Value(0.25)}});
    add("ENC_RDC", {{"NEGOCIO", h}, {"CODIGO", Value("TOUR1")}, {"STATUS", Value(1)}});
    add("ENC_RDC", {{"NEGOCIO", h}, {"CODIGO", Value("TOUR2")}, {"STATUS", Value(0)}});  // not checked in
    add("ENC_CTA", {{"NEGOCIO", h}, {"NUM_CUENTA", Value("CTA1")}, {"COD_AREA", Value("REST")}});
    add("ENC_CTA", {{"NEGOCIO", h}, {"NUM_CUENTA", Value("CTA2")}, {"COD_AREA", Value("REST")}});
  }
  // TIEMP_PREP is in minutes: a meal fires that many minutes before its serving hour.
  void menu(const char* code, const char* name, const char* article, int minutes) {
    add("EV_RECUR", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value(code)}, {"DESCRIP", Value(name)},
                     {"COD_ART", Value(article)}, {"TIEMP_PREP", Value(minutes)}});
  }
  // Writes one guest row under a new-record lock: fixed business, status, account and bracelet,
  // then the given slots, which may add or overwrite fields. The record number is read before
  // commit and returned for later reads.
  std::uint32_t participant(const char* reservation, const char* account, std::initializer_list<notify_test::Field> slots) {
    auto handle = data::USE(session, {}, "DET_RDC2");
    data::RecordLock lock{*handle, data::LockTarget::NewRecord};
    handle->put("NEGOCIO", Value("HOTEL1"));
    handle->put("COD_RESER", Value(reservation));
    handle->put("STATUS", Value(1));
    handle->put("NUM_CUENTA", Value(account));
    handle->put("CONSE_BRAZ", Value("B-" + std::string(account)));
    for (const auto& f : slots) handle->put(f.first, f.second);
    const std::uint32_t recno = handle->RecNo();
    lock.commit();
    return recno;
  }
};

}  // namespace notify::tours::testing

/*
 * Posts the due menu meals of a business's active reservations as account lines and prints or
 * saves kitchen orders for them. Posting::go opens every table once and reads the order-number
 * series and the no-order flag from F_VENTAS. It then handles each reservation with STATUS 1. For
 * each participant with an account found, each of ten menu slots whose preparation time has come
 * gets a DET_CTA line, and its COMANDA flag is set to 1 under the participant's record lock.
 * Dishes of one reservation accumulate in the scratch table TMP_DCTA, which print_orders groups by
 * printer and dish type. One order number is drawn per reservation from GET_NXSERIAL, at the first
 * slot posted.
 */
#include "notify/tours/menus.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "base/number_format.h"
#include "base/text.h"
#include "data/record_lock.h"
#include "data/use_table.h"
#include "ui/platform/print_device.h"

namespace notify::tours {

namespace {

constexpr int kNegocioWidth = 15;
// Eighteen zeros, the width of DET_CTA ids; GetIdLinea returns it when it finds no free id.
const std::string kNoId(18, '0');

// Returns "" past the last row or for a missing field, and number_of below returns 0, so failed
// Seeks read as empty.
std::string text_of(const data::WDBTable& table, std::string_view field) {
  if (table.Eof() || table.FieldPos(field) == 0) return "";
  return table.get(field).text();
}

double number_of(const data::WDBTable& table, std::string_view field) {
  if (table.Eof() || table.FieldPos(field) == 0) return 0;
  return table.get(field).number();
}

bool same(const std::string& a, const std::string& b) { return data::ALLTRIM(a) == data::ALLTRIM(b); }

// Seconds since midnight of "HH:MM".
std::int64_t seconds_of(const std::string& hhmm) {
  const std::string t = data::ALLTRIM(hhmm);
  int h = 0, m = 0;
  // "07:30" gives 27000 and "7" gives 25200, since the minutes stay 0. Text with no leading number
  // gives -1, which fires treats as not firing.
  if (std::sscanf(t.c_str(), "%d:%d", &h, &m) < 1) return -1;
  return h * 3600LL + m * 60LL;
}

// Builds the field names of slot n. Slot 1 gives COD_MENU, COMANDA1, H1_SERVIR and COMENTA1; slot
// 3 gives COD_MENU3, COMANDA3, H3_SERVIR and COMENTA3.
std::string slot_field(const char* base, int n) {
  if (std::string(base) == "COD_MENU") return n == 1 ? "COD_MENU" : "COD_MENU" + std::to_string(n);
  if (std::string(base) == "H") return "H" + std::to_string(n) + "_SERVIR";
  return base + std::to_string(n);
}

// One line of a printed order; quantity is the CANTIDAD of the scratch row, raised by one for each
// repeat of the same article, description and comment.
struct Dish {
  std::string printer, type, description, comment, time;
  double quantity = 0;
};

// The table handles live as members for the whole run. tmp is the exception: it is reopened for
// each reservation and closed after it.
class Posting {
 public:
  explicit Posting(MenuRun& run) : m_run(run), m_negocio(data::PADR(data::ALLTRIM(run.negocio), kNegocioWidth)) {}

  MenuOutcome go() {
    auto use = [&](std::string_view name, std::string_view order) { return data::USE(m_run.session, {}, name, order); };
    enc_rdc = use("ENC_RDC", "ENC_RDC29");
    det_rdc2 = use("DET_RDC2", "DET_RDC16");
    enc_cta = use("ENC_CTA", "ENC_CTA2");
    ev_recur = use("EV_RECUR", "EV_RECUR");
    ev_recud = use("EV_RECUD", "EV_RECUD");
    def_art = use("DEF_ART", "DEF_ART");
    sl_area = use("SL_AREA", "SL_AREA");
    sublinea = use("SUBLINEA", "SUBLINEA");
    t_plato = use("T_PLATO", "T_PLATO");
    f_ventas = use("F_VENTAS", "F_VENTAS");
    det_cta = use("DET_CTA", "DET_CTA");
    det_cta9 = use("DET_CTA", "DET_CTA9");
    seriales = use("SERIALES", "SERIALES");
    // Without an F_VENTAS row for the business, the series is empty, so GET_NXSERIAL yields
    // "NO_SERIAL!", and orders are printed.
    const bool settings = f_ventas->Seek(data::Value(m_negocio)) && same(text_of(*f_ventas, "NEGOCIO"), m_negocio);
    m_series = settings ? data::ALLTRIM(text_of(*f_ventas, "SERIAL_COM")) : "";
    m_no_comanda = settings && number_of(*f_ventas, "NO_COMANDA") == 1;

    std::vector<std::string> reservations;
    // Reservations are read from the business's "1" key position while STATUS stays 1; the first
    // other status ends the list.
    for (enc_rdc->Seek(data::Value(m_negocio + "1"));
         !enc_rdc->Eof() && same(text_of(*enc_rdc, "NEGOCIO"), m_negocio) && number_of(*enc_rdc, "STATUS") == 1;
         enc_rdc->Skip())
      reservations.push_back(text_of(*enc_rdc, "CODIGO"));
    for (const std::string& reservation : reservations) post_reservation(reservation);
    for (auto* t : {enc_rdc.get(), det_rdc2.get(), enc_cta.get(), ev_recur.get(), ev_recud.get(), def_art.get(),
                    sl_area.get(), sublinea.get(), t_plato.get(), f_ventas.get(), det_cta.get(), det_cta9.get(),
                    seriales.get()})
      data::KILLTABLA(t);
    return m_outcome;
  }

 private:
  void post_reservation(const std::string& reservation) {
    // A fresh scratch table and a cleared order number per reservation keep each reservation's
    // dishes in one order of its own.
    tmp = data::USE(m_run.session, {}, "TMP_DCTA.DBF", "TMP_DCTA4");
    m_order.clear();
    std::string area;
    const std::string key = m_negocio + data::PADR(reservation, 15) + "1";
    std::vector<std::uint32_t> participants;
    // Record numbers are gathered before any posting, since post_slot and add_to_cta reposition
    // det_rdc2 with GoTo.
    for (det_rdc2->Seek(data::Value(key)); !det_rdc2->Eof() && same(text_of(*det_rdc2, "NEGOCIO"), m_negocio) &&
                                           text_of(*det_rdc2, "COD_RESER") == data::PADR(reservation, 15) &&
                                           number_of(*det_rdc2, "STATUS") == 1;
         det_rdc2->Skip())
      participants.push_back(det_rdc2->RecNo());
    for (std::uint32_t recno : participants) {
      det_rdc2->GoTo(recno);
      const std::string account = text_of(*det_rdc2, "NUM_CUENTA");
      // A participant whose account is not found in ENC_CTA is skipped, with none of its slots
      // posted.
      if (!enc_cta->Seek(data::Value(m_negocio + data::PADR(account, 15))) ||
          !same(text_of(*enc_cta, "NUM_CUENTA"), account))
        continue;
      // area ends as the COD_AREA of the last participant whose account was found, and that is the
      // area printed on the order.
      area = text_of(*enc_cta, "COD_AREA");
      for (int n = 1; n <= 10; ++n) post_slot(recno, n, reservation, area);
    }
    // Orders are printed only when NO_COMANDA is not 1, the area is not blank and a slot was
    // posted, which is what drew an order number.
    if (!m_no_comanda && !data::ALLTRIM(area).empty() && !m_order.empty()) print_orders(area);
    data::KILLTABLA(tmp.get());
    tmp.reset();
  }

  void post_slot(std::uint32_t recno, int n, const std::string& reservation, const std::string& area) {
    const std::string menu_field = slot_field("COD_MENU", n), flag_field = slot_field("COMANDA", n);
    const std::string time_field = slot_field("H", n), comment_field = slot_field("COMENTA", n);
    det_rdc2->GoTo(recno);
    // A slot whose menu or flag field does not exist in DET_RDC2 is skipped.
    if (det_rdc2->FieldPos(menu_field) == 0 || det_rdc2->FieldPos(flag_field) == 0) return;
    // This first test avoids locking participants with nothing due; the repeat after the lock is
    // the one that decides.
    if (!fires(n)) return;
    // Posted under the participant's lock, and only when the row still says pending under it.
    data::RecordLock participant{*det_rdc2};
    if (!fires(n)) return;
    const std::string menu = data::ALLTRIM(text_of(*det_rdc2, menu_field));
    ev_recur->Seek(data::Value(m_negocio + data::PADR(menu, 15)));
    const std::string article = data::ALLTRIM(text_of(*ev_recur, "COD_ART"));
    const std::string description = data::ALLTRIM(text_of(*ev_recur, "DESCRIP"));
    const std::string comment = data::ALLTRIM(text_of(*det_rdc2, comment_field));
    const std::string serving = data::ALLTRIM(text_of(*det_rdc2, time_field));
    // Drawn at the first posted slot, so a reservation with nothing due uses no serial number.
    if (m_order.empty()) m_order = GET_NXSERIAL(m_run.session, m_negocio, m_series);

    // The key uses the same widths and truncations stored in the scratch row, 15 for the article,
    // 40 for the description and 60 for the comment. Identical dishes of the reservation therefore
    // land on one row.
    const std::string dish_key =
        data::PADR(article, 15) + data::PADR(data::LEFT(description, 40), 40) + data::PADR(data::LEFT(comment, 60), 60);
    const bool known = tmp->Seek(data::Value(dish_key)) && same(text_of(*tmp, "COD_PLATO"), article) &&
                       same(text_of(*tmp, "DESCRIP"), data::LEFT(description, 40)) &&
                       same(text_of(*tmp, "COMENTA"), data::LEFT(comment, 60));
    // A repeated dish adds its account line and raises the scratch row's quantity instead of
    // adding a new row.
    if (known) {
      const std::string id = text_of(*tmp, "ID_DETCTA");
      add_to_cta(recno, n, id, area, comment);
      data::RecordLock dish{*tmp};
      tmp->put("CANTIDAD", data::Value(number_of(*tmp, "CANTIDAD") + 1));
      dish.commit();
    } else {
      // The line number and its first line are taken under the series lock.
      std::unique_ptr<data::RecordLock> series = lock_series();
      const std::string id = GetIdLinea();
      if (id == kNoId) {
        const std::string message =
            "No se encontró un ID para asignar al detalle. Favor reportar este error a soporte técnico...";
        if (m_run.status) m_run.status("Error: " + message + " (" + data::ALLTRIM(reservation) + ")");
        ++m_outcome.left_pending;
        return;  // the participant lock is dropped unchanged: the meal stays pending
      }
      add_to_cta(recno, n, id, area, comment);
      // lock_series can return null, in which case there is nothing to commit.
      if (series) series->commit();
      add_to_temp(article, description, id, comment, reservation, serving, area);
    }
    det_rdc2->GoTo(recno);
    // The flag is set only after the account line exists, while the participant lock taken before
    // the second fires check is still held.
    det_rdc2->put(flag_field, data::Value(1));
    participant.commit();
  }

  // Whether slot n of the current participant is pending and its preparation time has come.
  bool fires(int n) {
    const std::string menu = data::ALLTRIM(text_of(*det_rdc2, slot_field("COD_MENU", n)));
    const std::string serving = data::ALLTRIM(text_of(*det_rdc2, slot_field("H", n)));
    if (menu.empty() || serving.empty() || number_of(*det_rdc2, slot_field("COMANDA", n)) != 0) return false;
    if (!ev_recur->Seek(data::Value(m_negocio + data::PADR(menu, 15))) || !same(text_of(*ev_recur, "CODIGO"), menu))
      return false;
    // For example, serving "13:00" is 46800 and a TIEMP_PREP of 30 minutes gives a firing moment
    // of 45000 (12:30). The slot fires once now reaches 45000.
    const std::int64_t serve = seconds_of(serving);
    if (serve < 0) return false;
    // The firing moment is a time of today; before midnight it lies on the day before, so it has passed.
    const std::int64_t firing = serve - static_cast<std::int64_t>(number_of(*ev_recur, "TIEMP_PREP")) * 60;
    const std::string article = data::ALLTRIM(text_of(*ev_recur, "COD_ART"));
    // The menu's article must also exist in DEF_ART, or the slot never fires.
    if (!def_art->Seek(data::Value(m_negocio + data::PADR(article, 15))) || !same(text_of(*def_art, "CODIGO"), article))
      return false;
    return m_run.now >= firing;
  }

  // Returns a lock on the series row when the series is set and found, otherwise on the business's
  // F_VENTAS row. It returns null when neither is found, and then no lock is held while the id is
  // chosen.
  std::unique_ptr<data::RecordLock> lock_series() {
    if (seriales->Seek(data::Value(m_negocio + std::string(10, ' ') + data::PADR(m_series, 10))) &&
        same(text_of(*seriales, "CODIGO"), m_series) && !m_series.empty())
      return std::make_unique<data::RecordLock>(*seriales);
    // No series row: the business's sales settings row stands for it.
    if (f_ventas->Seek(data::Value(m_negocio)) && same(text_of(*f_ventas, "NEGOCIO"), m_negocio))
      return std::make_unique<data::RecordLock>(*f_ventas);
    return nullptr;
  }

  // Each attempt re-reads the bottom row in DET_CTA9 order and takes its ID plus one, with 1 when
  // that is not positive. It formats the result as 18 zero-padded digits, so "000000000000000041"
  // leads to "000000000000000042". The candidate is returned when no DET_CTA row of the business
  // has it. After six attempts kNoId is returned.
  std::string GetIdLinea() {
    for (int attempt = 0; attempt < 6; ++attempt) {
      det_cta9->GoBottom();
      double last = det_cta9->Eof() ? 0 : data::VAL(text_of(*det_cta9, "ID"));
      double next = last + 1;
      if (next <= 0) next = 1;
      char digits[32];
      std::snprintf(digits, sizeof digits, "%018.0f", next);
      const std::string candidate = digits;
      if (!(det_cta->Seek(data::Value(m_negocio + candidate)) && text_of(*det_cta, "ID") == candidate))
        return candidate;
    }
    return kNoId;
  }

  // Builds the menu's recipe as "[COD_ART,quantity]" pairs from EV_RECUD, the quantity being STR
  // with 8 decimals left-trimmed, so 2 becomes "2.00000000". It is empty when the menu has no
  // rows.
  std::string recipe(const std::string& menu) {
    std::string text;
    for (ev_recud->Seek(data::Value(m_negocio + data::PADR(menu, 15)));
         !ev_recud->Eof() && same(text_of(*ev_recud, "NEGOCIO"), m_negocio) && same(text_of(*ev_recud, "COD_RECUR"), menu);
         ev_recud->Skip())
      text += "[" + text_of(*ev_recud, "COD_ART") + "," + data::LTRIM(data::STR(number_of(*ev_recud, "CANTIDAD"), 20, 8)) + "]";
    return text;
  }

  // def_art must already be positioned on the article. Both callers seek it first. The printer is
  // the article's IMP_COMA, else the SL_AREA COMANDA for its line, subline and area when that is
  // not blank, else the subline's IMP_COMA. "--" becomes blanks, which print_orders treats as no
  // printer.
  std::string printer_of(const std::string& area) {
    std::string printer = text_of(*def_art, "IMP_COMA");
    if (data::ALLTRIM(printer).empty()) {
      const std::string line = text_of(*def_art, "LINEA"), sub = text_of(*def_art, "SUBLINEA");
      if (sl_area->Seek(data::Value(m_negocio + data::PADR(line, 4) + data::PADR(sub, 4) + data::PADR(area, 4))) &&
          text_of(*sl_area, "COD_AREA") == data::PADR(area, 4) && data::PADR(text_of(*sl_area, "COMANDA"), 2) != "  ")
        printer = text_of(*sl_area, "COMANDA");
      else if (sublinea->Seek(data::Value(m_negocio + data::PADR(line, 4) + data::PADR(sub, 4))))
        printer = text_of(*sublinea, "IMP_COMA");
    }
    if (data::ALLTRIM(printer) == "--") printer = "  ";
    return printer;
  }

  // Appends a scratch row with quantity 1. The description and comment are truncated exactly as in
  // the dish key so a later Seek finds the row.
  void add_to_temp(const std::string& article, const std::string& description, const std::string& id,
                   const std::string& comment, const std::string& reservation, const std::string& serving,
                   const std::string& area) {
    def_art->Seek(data::Value(m_negocio + data::PADR(article, 15)));
    const std::string type = text_of(*def_art, "T_PLATO");
    const std::string type_name = t_plato->Seek(data::Value(m_negocio + data::PADR(type, 4))) &&
                                          same(text_of(*t_plato, "CODIGO"), type)
                                      ? text_of(*t_plato, "DESCRIP")
                                      : "";
    const std::string printer = printer_of(area);
    data::RecordLock dish{*tmp, data::LockTarget::NewRecord};
    tmp->put("COD_PLATO", data::Value(article));
    tmp->put("DESCRIP", data::Value(data::LEFT(description, 40)));
    tmp->put("TIPO", data::Value(type));
    tmp->put("TIPO_DESC", data::Value(type_name));
    tmp->put("GENERICO", data::Value(number_of(*def_art, "GENERICO")));
    tmp->put("IMPRESORA", data::Value(printer));
    tmp->put("CANTIDAD", data::Value(1));
    tmp->put("COMENTA", data::Value(data::LEFT(comment, 60)));
    tmp->put("ID_DETCTA", data::Value(id));
    tmp->put("COD_RESERV", data::Value(reservation));
    tmp->put("HORA_SERV", data::Value(serving));
    dish.commit();
  }

  // Appends one DET_CTA line per posted slot, quantity 1 with zero amount and discount. It
  // positions det_rdc2, ev_recur and def_art itself before reading them. CAMPO_MENU keeps the slot
  // number and COMANDA the reservation's order number.
  void add_to_cta(std::uint32_t recno, int n, const std::string& id, const std::string& area,
                  const std::string& comment) {
    det_rdc2->GoTo(recno);
    const std::string account = text_of(*det_rdc2, "NUM_CUENTA");
    const std::string bracelet = text_of(*det_rdc2, "CONSE_BRAZ");
    const std::string menu = data::ALLTRIM(text_of(*det_rdc2, slot_field("COD_MENU", n)));
    ev_recur->Seek(data::Value(m_negocio + data::PADR(menu, 15)));
    const std::string article = text_of(*ev_recur, "COD_ART");
    def_art->Seek(data::Value(m_negocio + data::PADR(data::ALLTRIM(article), 15)));
    const std::string recipe_text = recipe(menu);
    data::RecordLock line{*det_cta, data::LockTarget::NewRecord};
    det_cta->put("NEGOCIO", data::Value(m_negocio));
    det_cta->put("NUM_CUENTA", data::Value(account));
    det_cta->put("MESA", data::Value(account));
    det_cta->put("MESERO", data::Value(""));
    det_cta->put("FECHA", data::Value(m_run.today));
    det_cta->put("HORA", data::Value(m_run.time_text));
    det_cta->put("USUARIO", data::Value(m_run.user));
    det_cta->put("INFO_USER", data::Value(m_run.login + " / " + m_run.computer + " " + data::DTOC(m_run.today) + " " +
                                          m_run.time_text));
    det_cta->put("CANTIDAD", data::Value(1));
    det_cta->put("COD_PLATO", data::Value(article));
    det_cta->put("DESCRIP", data::Value(text_of(*ev_recur, "DESCRIP")));
    det_cta->put("DESCUENTO", data::Value(0));
    det_cta->put("MONTO", data::Value(0));
    det_cta->put("T_PLATO", data::Value(text_of(*def_art, "T_PLATO")));
    det_cta->put("COMENTA", data::Value(comment));
    det_cta->put("IMPRESORA", data::Value(printer_of(area)));
    det_cta->put("COMANDA", data::Value(m_order));
    det_cta->put("ID", data::Value(id));
    det_cta->put("CONSE_BRAZ", data::Value(bracelet));
    // RECETAS is written only when the menu has recipe rows.
    if (!data::ALLTRIM(recipe_text).empty()) det_cta->put("RECETAS", data::Value(recipe_text));
    det_cta->put("COD_AREA", data::Value(area));
    // Each of these six flags is set to 1 on every posted line.
    for (const char* field : {"EX_IMP1", "EX_IMP2", "EX_IMP3", "EX_IMP4", "EX_IMP5", "SIN_IMP"})
      det_cta->put(field, data::Value(1));
    det_cta->put("CAMPO_MENU", data::Value(n));
    line.commit();
    ++m_outcome.posted;
  }

  // The kitchen order: one document per printer named by the dishes, grouped by dish type.
  void print_orders(const std::string& area) {
    std::map<std::string, std::map<std::string, std::vector<Dish>>> by_printer;
    // The maps keep printers and dish types in ascending text order, and each type's dishes in
    // scratch-table order.
    for (tmp->GoTop(); !tmp->Eof(); tmp->Skip()) {
      Dish dish{data::ALLTRIM(text_of(*tmp, "IMPRESORA")), data::ALLTRIM(text_of(*tmp, "TIPO_DESC")),
                data::ALLTRIM(text_of(*tmp, "DESCRIP")),  data::ALLTRIM(text_of(*tmp, "COMENTA")),
                data::ALLTRIM(text_of(*tmp, "HORA_SERV")), number_of(*tmp, "CANTIDAD")};
      // A printer that trims to empty, including a "--" mapped by printer_of, is never printed.
      if (dish.printer.empty()) continue;  // no printer for this dish
      by_printer[dish.printer][dish.type].push_back(dish);
    }
    ui::platform::PrintSupport* support = ui::platform::print_support();
    for (const auto& [printer, groups] : by_printer) {
      bool installed = false;
      // A null print support leaves every printer uninstalled, so every order goes to a PDF.
      if (support)
        for (const std::string& name : support->printers()) installed |= data::ALLTRIM(name) == printer;
      bool done = false;
      if (installed) {
        reports::PrinterFunction pf(m_run.print);
        pf.SET_OUTPUT_TO_PRINTER(printer);
        const reports::ReportResult result = print_order(pf, groups, area);
        for (const std::string& m : result.messages) m_outcome.messages.push_back(m);
        if (result.produced) {
          m_outcome.printed.push_back(printer);
          done = true;
        }
      }
      if (done) continue;
      // No such printer (or it refused the job): the order is kept as a PDF named for the printer.
      const std::filesystem::path file = m_run.print.program_folder / ("COMANDA_" + printer) /
                                         ("COMANDA " + data::ALLTRIM(m_order) + ".PDF");
      // The PDF goes to program_folder/COMANDA_<printer>/COMANDA <order>.PDF: printer K1 and order
      // A-15 give COMANDA_K1/COMANDA A-15.PDF.
      reports::PrinterFunction pf(m_run.print);
      pf.SET_OUTPUT_TO_PDF(file);
      const reports::ReportResult result = print_order(pf, groups, area);
      for (const std::string& m : result.messages) m_outcome.messages.push_back(m);
      if (result.produced) m_outcome.pdf_orders.push_back(result.file);
      if (m_run.status)
        for (const std::string& m : result.messages) m_run.status("Comanda: " + m);
    }
  }

  // Rows 1 to 5 hold the header and the body starts at row 6. Each type heading is in bold,
  // followed by its dishes with quantity, description and serving time. A comment goes on the next
  // row, indented to column 8.
  reports::ReportResult print_order(reports::PrinterFunction& pf,
                                    const std::map<std::string, std::vector<Dish>>& groups, const std::string& area) {
    pf.TitleT1 = "COMANDA " + data::ALLTRIM(m_order);
    pf.START_DOC(pf.TitleT1);
    const auto header = [&] {
      pf.SELECT_FONT(reports::PrintFontId::BIG);
      pf.PRINTOUT(1, 0, data::Value("COMANDA: " + data::ALLTRIM(m_order)));
      pf.SELECT_FONT(reports::PrintFontId::N);
      pf.PRINTOUT(3, 0, data::Value("Area: " + data::ALLTRIM(area)));
      pf.PRINTOUT(4, 0, data::Value("Hora: " + m_run.time_text + "   " + data::DTOC(m_run.today)));
      pf.SUBRAYA(5, 0, pf.Chars_per_Line());
    };
    header();
    double row = 6;
    for (const auto& [type, dishes] : groups) {
      // When NEXT_PAGE reports a new page, the row returns to 6, the first row below the header.
      if (pf.NEXT_PAGE(header)) row = 6;
      pf.SELECT_FONT(reports::PrintFontId::NB);
      pf.PRINTOUT(row, 0, data::Value(type.empty() ? "(sin tipo)" : type));
      pf.SELECT_FONT(reports::PrintFontId::N);
      row += 1;
      for (const Dish& dish : dishes) {
        if (pf.NEXT_PAGE(header)) row = 6;
        pf.PRINTOUT(row, 0, data::Value(dish.quantity), "999");
        pf.PRINTOUT(row, 5, data::Value(dish.description));
        pf.PRINTOUT(row, 60, data::Value("Servir: " + dish.time));
        row += 1;
        if (!dish.comment.empty()) {
          pf.PRINTOUT(row, 8, data::Value("* " + dish.comment));
          row += 1;
        }
      }
    }
    pf.END_PAGE(false);
    return pf.RESETPRINT();
  }

  MenuRun& m_run;
  std::string m_negocio;
  std::string m_series;
  bool m_no_comanda = false;
  std::string m_order;
  MenuOutcome m_outcome;
  std::unique_ptr<data::WDBTable> enc_rdc, det_rdc2, enc_cta, ev_recur, ev_recud, def_art, sl_area, sublinea, t_plato,
      f_ventas, det_cta, det_cta9, seriales, tmp;
};

}  // namespace

// Takes the next number of the business's series under a record lock: NUMERO plus one, prefixed by
// PREFIJO and suffixed by POSFIJO. NUMERO and CURRENT_N are stored back. With no series or no
// matching row, no number is used and "NO_SERIAL!" is returned padded.
std::string GET_NXSERIAL(data::TableSession& session, const std::string& negocio_code, const std::string& series) {
  const std::string negocio = data::PADR(data::ALLTRIM(negocio_code), kNegocioWidth);
  auto seriales = data::USE(session, {}, "SERIALES", "SERIALES");
  std::string result = "NO_SERIAL!";
  if (!data::ALLTRIM(series).empty() &&
      seriales->Seek(data::Value(negocio + std::string(10, ' ') + data::PADR(data::ALLTRIM(series), 10))) &&
      same(text_of(*seriales, "CODIGO"), series) && same(text_of(*seriales, "NEGOCIO"), negocio)) {
    data::RecordLock lock{*seriales};
    const double next = number_of(*seriales, "NUMERO") + 1;
    std::string number = data::ALLTRIM(data::STR(next, 12));
    const int indent = static_cast<int>(number_of(*seriales, "INDENT"));
    // Zero-padding applies only when JUSTIFICA is 0. For example, NUMERO 41 with INDENT 5 gives
    // "00042", and with PREFIJO "C-" the result is "C-00042".
    if (number_of(*seriales, "JUSTIFICA") == 0 && static_cast<int>(number.size()) < indent)
      number = std::string(static_cast<std::size_t>(indent) - number.size(), '0') + number;
    result = data::ALLTRIM(text_of(*seriales, "PREFIJO")) + number + data::ALLTRIM(text_of(*seriales, "POSFIJO"));
    seriales->put("NUMERO", data::Value(next));
    seriales->put("CURRENT_N", data::Value(data::PADR(data::LEFT(result, 15), 15)));
    lock.commit();
  }
  data::KILLTABLA(seriales.get());
  // The result is always cut or padded to 15 characters, the width also stored in CURRENT_N.
  return data::PADR(data::LEFT(result, 15), 15);
}

// Each call builds a fresh Posting, so outcomes and order numbers never carry over between runs.
MenuOutcome LOAD_MENUS_TOURS(MenuRun& run) { return Posting(run).go(); }

}  // namespace notify::tours

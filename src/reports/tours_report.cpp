/*
 * Builds the daily tours and other-income report of one business over a span of days: the figures
 * are gathered first, then laid out on a PrinterFunction. tours_figures reads the business's tour
 * classes and income groups. It then fills a day × class grid of participant counts and revenue
 * from reservation lines, and a day × group grid of income from documents, converted through
 * CAMBIO_SPEC. print_tours_report only formats those figures: on paper the other income is a
 * second section, while in a spreadsheet it continues the same rows to the right. REP_ITOURS runs
 * both for the current month up to yesterday and answers the spreadsheet's file name.
 */
#include "reports/tours_report.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <map>

#include "base/number_format.h"
#include "base/text.h"
#include "data/use_table.h"

namespace reports {

namespace {

// Business codes are padded to this width so that every later part of a concatenated seek key sits
// at a fixed position.
constexpr int kNegocioWidth = 15;

std::string text_of(const data::WDBTable& table, std::string_view field) {
  // At end of table, or when the table has no such field (FieldPos 0), the answer is empty text or
  // 0 rather than a read.
  if (table.Eof() || table.FieldPos(field) == 0) return "";
  return table.get(field).text();
}

double number_of(const data::WDBTable& table, std::string_view field) {
  if (table.Eof() || table.FieldPos(field) == 0) return 0;
  return table.get(field).number();
}

bool same(const std::string& a, const std::string& b) { return data::ALLTRIM(a) == data::ALLTRIM(b); }

// The first T_CAMB2 row of a pair dated on or before `date` (the order is newest first).
std::optional<double> rate_of(data::WDBTable& t_cambio, const std::string& negocio, const std::string& from,
                              const std::string& to, const data::Date& date) {
  const data::Date limit = data::Date::from_ymd(2090, 1, 1);
  // The key is the business, both currencies padded to 4, then the days from a fixed far limit
  // down to `date`. Later dates therefore give smaller numbers and sort first: a rate dated one
  // day before `date` carries a number one larger.
  const std::string pair = negocio + data::PADR(from, 4) + data::PADR(to, 4);
  t_cambio.Seek(data::Value(pair + data::STR(limit - date, 14)), true);
  // The seek can land on another business's or pair's rows, or past the end, so all three fields
  // are checked before the rate is used.
  if (t_cambio.Eof() || !same(text_of(t_cambio, "NEGOCIO"), negocio) || !same(text_of(t_cambio, "MONEDA1"), from) ||
      !same(text_of(t_cambio, "MONEDA2"), to))
    return std::nullopt;
  const double rate = number_of(t_cambio, "CAMBIO");
  // A zero rate counts as missing, which also keeps the inverse lookup from dividing by zero.
  if (rate == 0) return std::nullopt;
  return rate;
}

std::string dd_mm(const data::Date& date) { return data::DTOC(date).substr(0, 5); }

}  // namespace

std::optional<double> CAMBIO_SPEC(data::WDBTable& T_CAMBIO, const std::string& negocio, const std::string& target,
                                  const std::string& source, const data::Date& date) {
  // Equal currencies, compared trimmed, need no table and give 1.
  if (data::ALLTRIM(target) == data::ALLTRIM(source)) return 1.0;
  const std::string business = data::PADR(data::ALLTRIM(negocio), kNegocioWidth);
  if (auto direct = rate_of(T_CAMBIO, business, source, target, date)) return direct;
  // Without a direct source-to-target rate, a target-to-source rate is inverted, so a stored rate
  // of 4 gives 0.25. When neither is found the answer is nothing, never 0.
  if (auto inverse = rate_of(T_CAMBIO, business, target, source, date)) return 1.0 / *inverse;
  return std::nullopt;
}

ToursFigures tours_figures(data::TableSession& session, const std::string& negocio_code, const data::Date& first,
                           const data::Date& last) {
  const std::string negocio = data::PADR(data::ALLTRIM(negocio_code), kNegocioWidth);
  ToursFigures f;
  // Days run from first to last inclusive; a first day after the last gives no days and an empty
  // report.
  for (data::Date d = first; d <= last; d = d + 1) f.days.push_back(d);
  auto use = [&](std::string_view name, std::string_view order) { return data::USE(session, {}, name, order); };

  auto clas_res = use("CLAS_RES", "CLAS_RES");
  for (clas_res->Seek(data::Value(negocio)); !clas_res->Eof() && same(text_of(*clas_res, "NEGOCIO"), negocio);
       clas_res->Skip())
    f.classes.push_back({text_of(*clas_res, "CODIGO"), data::ALLTRIM(text_of(*clas_res, "DESCRIP"))});
  data::KILLTABLA(clas_res.get());
  auto enc_itur = use("ENC_ITUR", "ENC_ITUR");
  for (enc_itur->Seek(data::Value(negocio)); !enc_itur->Eof() && same(text_of(*enc_itur, "NEGOCIO"), negocio);
       enc_itur->Skip())
    f.groups.push_back({text_of(*enc_itur, "CODIGO"), data::ALLTRIM(text_of(*enc_itur, "DESCRIP"))});
  data::KILLTABLA(enc_itur.get());
  // The grids are sized only once classes and groups are known, and they index them in the order
  // just read.
  f.tours.assign(f.days.size(), std::vector<TourClassDay>(f.classes.size()));
  f.income.assign(f.days.size(), std::vector<double>(f.groups.size(), 0));

  // Tours: each class's articles and their reservation lines of each day.
  auto def_art = use("DEF_ART", "DEF_ART15");
  auto det_rdc = use("DET_RDC", "DET_RDC7");
  auto enc_rdc = use("ENC_RDC", "ENC_RDC");
  for (std::size_t k = 0; k < f.classes.size(); ++k) {
    std::map<std::string, int> kinds;  // article → participant kind
    const std::string tip = data::PADR(f.classes[k].code, 4);
    // The class's articles are this business's rows whose TIP_CLAS equals the class code padded to
    // 4, compared untrimmed. An article code seen twice keeps its last D_TIPO.
    for (def_art->Seek(data::Value(negocio + tip));
         !def_art->Eof() && same(text_of(*def_art, "NEGOCIO"), negocio) && text_of(*def_art, "TIP_CLAS") == tip;
         def_art->Skip())
      kinds[data::ALLTRIM(text_of(*def_art, "CODIGO"))] = static_cast<int>(number_of(*def_art, "D_TIPO"));
    for (std::size_t d = 0; d < f.days.size(); ++d) {
      for (const auto& [code, kind] : kinds) {
        const std::string key = negocio + data::DTOS(f.days[d]) + data::PADR(code, 15);
        for (det_rdc->Seek(data::Value(key)); !det_rdc->Eof() && same(text_of(*det_rdc, "NEGOCIO"), negocio) &&
                                               det_rdc->get("FECHA").date() == f.days[d] &&
                                               same(text_of(*det_rdc, "CODIGO"), code);
             det_rdc->Skip()) {
          const std::string reserva = text_of(*det_rdc, "COD_RESER");
          // A line is dropped only when its reservation header exists and has a non-blank ANULA; a
          // line with no header is still counted.
          if (enc_rdc->Seek(data::Value(negocio + data::PADR(reserva, 15))) &&
              !data::ALLTRIM(text_of(*enc_rdc, "ANULA")).empty())
            continue;
          const double price = number_of(*det_rdc, "PRECIO"), quantity = number_of(*det_rdc, "CANTIDAD"),
                       discount = number_of(*det_rdc, "DESCUENTO");
          // The four counts are paying adults, paying children, free adults and free children, in
          // the order of the header's Ad, Ni, CPL Ad and CPL Ni. A line is free when its price is
          // 0 or its discount is 100, and kinds 2 and 5 are children. For example, price 50,
          // quantity 2 and discount 10 add 2 to counts[0] and 90 to the revenue.
          const bool paying = price != 0 && discount != 100;
          const bool child = kind == 2 || kind == 5;
          TourClassDay& cell = f.tours[d][k];
          cell.counts[(paying ? 0 : 2) + (child ? 1 : 0)] += quantity;
          cell.revenue += price * quantity * (100 - discount) / 100;
        }
      }
    }
  }
  data::KILLTABLA(enc_rdc.get());
  data::KILLTABLA(det_rdc.get());
  data::KILLTABLA(def_art.get());

  // Other income.
  auto f_reser = use("F_RESER", "F_RESER");
  // All other income is converted into the MONEDA_TAR currency of the business's first F_RESER
  // row.
  const std::string currency =
      f_reser->Seek(data::Value(negocio)) && same(text_of(*f_reser, "NEGOCIO"), negocio) ? text_of(*f_reser, "MONEDA_TAR")
                                                                                        : "";
  data::KILLTABLA(f_reser.get());
  auto det_itur = use("DET_ITUR", "DET_ITUR1");
  auto document = use("DOCUMENT", "DOCUMEN32");
  auto document_by_number = use("DOCUMENT", "DOCUMENT");
  auto det_doc = use("DET_DOC", "DET_DOC");
  auto det_doc5 = use("DET_DOC", "DET_DOC5");
  auto concept1 = use("CONCEPT1", "CONCEPT1");
  auto t_cambio = use("T_CAMBIO", "T_CAMB2");
  std::map<std::string, bool> reported;
  // A missing rate is listed once per date-and-currency text, with `reported` skipping repeats.
  // The amount is then converted with 0, so it adds nothing to the day's income.
  const auto rate = [&](const std::string& from, const data::Date& date) {
    const std::optional<double> r = CAMBIO_SPEC(*t_cambio, negocio, currency, from, date);
    if (!r) {
      const std::string what = data::DTOC(date) + " " + data::ALLTRIM(from) + "->" + data::ALLTRIM(currency);
      if (!reported[what]) f.missing_rates.push_back(what);
      reported[what] = true;
    }
    return r.value_or(0);
  };
  // The concepto's CONCEPT1 row gives the sign (-1 when TIPO2 is non-zero) and whether amounts
  // come from line detail (DETALLE 1). A concepto that is not found counts as positive, without
  // detail.
  const auto sign_of = [&](const std::string& concepto) {
    const bool found = concept1->Seek(data::Value(negocio + data::PADR(concepto, 2))) &&
                       same(text_of(*concept1, "CODIGO"), concepto);
    return std::pair<double, bool>{found && number_of(*concept1, "TIPO2") != 0 ? -1.0 : 1.0,
                                   found && number_of(*concept1, "DETALLE") == 1};
  };
  for (std::size_t g = 0; g < f.groups.size(); ++g) {
    const std::string group = data::PADR(f.groups[g].code, 4);
    for (det_itur->Seek(data::Value(negocio + group));
         !det_itur->Eof() && same(text_of(*det_itur, "NEGOCIO"), negocio) && text_of(*det_itur, "ENCABEZADO") == group;
         det_itur->Skip()) {
      // A member with TIPO 0 names a concepto in its first two characters; any other kind names an
      // article in its first 15.
      const bool concept_member = number_of(*det_itur, "TIPO") == 0;
      const std::string code = text_of(*det_itur, "CODIGO");
      for (std::size_t d = 0; d < f.days.size(); ++d) {
        double sum = 0;
        if (concept_member) {
          const std::string concepto = code.substr(0, 2);
          const auto [sign, detail] = sign_of(concepto);
          const std::string key = negocio + data::DTOS(f.days[d]) + data::PADR(concepto, 2);
          for (document->Seek(data::Value(key)); !document->Eof() && same(text_of(*document, "NEGOCIO"), negocio) &&
                                                 document->get("FECHA").date() == f.days[d] &&
                                                 text_of(*document, "CONCEPTO") == data::PADR(concepto, 2);
               document->Skip()) {
            if (!data::ALLTRIM(text_of(*document, "ANULADO")).empty()) continue;
            const double r = rate(text_of(*document, "MONEDA"), f.days[d]);
            if (!detail) {
              // Without line detail the stored amount takes the concepto's sign and the rate too.
              sum += number_of(*document, "MONTO") * sign * r;
              continue;
            }
            const std::string number = text_of(*document, "DOCUMENTO");
            // With line detail, each line's discounted amount is signed and converted. For
            // example, price 100, quantity 3, discount 20, sign -1 and rate 0.5 add -120.
            for (det_doc->Seek(data::Value(negocio + number));
                 !det_doc->Eof() && same(text_of(*det_doc, "NEGOCIO"), negocio) && text_of(*det_doc, "DOCUMENTO") == number;
                 det_doc->Skip())
              sum += number_of(*det_doc, "PRECIO") * number_of(*det_doc, "CANTIDAD") * sign *
                     (100 - number_of(*det_doc, "DESCUENTO")) / 100 * r;
          }
        } else {
          const std::string article = data::ALLTRIM(code.substr(0, std::min<std::size_t>(15, code.size())));
          const std::string key = negocio + data::DTOS(f.days[d]) + data::PADR(article, 15);
          for (det_doc5->Seek(data::Value(key)); !det_doc5->Eof() && same(text_of(*det_doc5, "NEGOCIO"), negocio) &&
                                                 det_doc5->get("FECHA").date() == f.days[d] &&
                                                 same(text_of(*det_doc5, "CODIGO"), article);
               det_doc5->Skip()) {
            const std::string number = text_of(*det_doc5, "DOCUMENTO");
            // The line's document gives the sign, the currency, and whether it was cancelled.
            if (!document_by_number->Seek(data::Value(negocio + number))) continue;
            if (!data::ALLTRIM(text_of(*document_by_number, "ANULADO")).empty()) continue;
            // Only the sign is taken here; the detail flag plays no part for article lines.
            const double sign = sign_of(text_of(*document_by_number, "CONCEPTO")).first;
            const double r = rate(text_of(*document_by_number, "MONEDA"), f.days[d]);
            sum += number_of(*det_doc5, "PRECIO") * number_of(*det_doc5, "CANTIDAD") * sign *
                   (100 - number_of(*det_doc5, "DESCUENTO")) / 100 * r;
          }
        }
        // The amount is added rather than assigned, because several members of one group feed the
        // same day's cell.
        f.income[d][g] += sum;
      }
    }
  }
  for (data::WDBTable* t : {det_itur.get(), document.get(), document_by_number.get(), det_doc.get(), det_doc5.get(),
                            concept1.get(), t_cambio.get()})
    data::KILLTABLA(t);
  return f;
}

ReportResult print_tours_report(PrinterFunction& pf, const ToursFigures& f) {
  const bool sheet = pf.output() == ReportOutput::Spreadsheet;
  const int classes = static_cast<int>(f.classes.size());
  const int groups = static_cast<int>(f.groups.size());
  // Each class takes a 39-column block from column 6, with counts at offsets 0, 6, 12 and 18 and
  // revenue at 24. With 2 classes the blocks start at 6 and 45, and T Revenue stands at 90.
  const double t_revenue = 12 + 39.0 * classes;
  // In the spreadsheet the other income continues to the right of "T Revenue".
  const auto group_column = [&](int m) { return sheet ? t_revenue + 15 * (m + 1) : 6 + 15.0 * m; };
  pf.ORIENTACION(2);
  // The largest font whose landscape line holds the widest section.
  const double needed = std::max(t_revenue + 12, 6 + 15.0 * (groups + 2));
  PrintFontId body = PrintFontId::ZP, bold = PrintFontId::ZPB;
  for (const auto& [plain, heavy] : {std::pair{PrintFontId::P, PrintFontId::PB}, std::pair{PrintFontId::S, PrintFontId::SB},
                                     std::pair{PrintFontId::PP, PrintFontId::PPB},
                                     std::pair{PrintFontId::XP, PrintFontId::XPB}}) {
    if (font_grid(plain).columns_landscape >= needed) {
      body = plain;
      bold = heavy;
      break;
    }
  }
  pf.TitleT1 = "INFORME DIARIO DE TOURS/INGRESOS";
  pf.TitleT2 = f.days.empty() ? "" : "Del: " + data::DTOC(f.days.front()) + " al " + data::DTOC(f.days.back());
  pf.START_DOC(pf.TitleT1);
  // Printed rows start 7.5 lines down, below the title block, while spreadsheet rows start at 0.
  const double top = sheet ? 0 : 7.5;

  const auto tours_header = [&] {
    pf.HEADER();
    pf.SELECT_FONT(bold);
    pf.BEGIN_HEADER();
    // In the spreadsheet the first header line gets a text at column 0 and at each of a class's
    // five columns: the name over the first, "." over the others.
    if (sheet) pf.PRINTOUT(top + 1, 0, data::Value(""));
    for (int n = 0; n < classes; ++n) {
      pf.PRINTOUT(top + 1, 6 + 39.0 * n, data::Value(f.classes[n].name));
      if (sheet)
        for (int c = 1; c < 5; ++c) pf.PRINTOUT(top + 1, 6 + 39.0 * n + 6 * c, data::Value("."));
    }
    pf.PRINTOUT(top + 2, 0, data::Value("Fecha"));
    for (int n = 0; n < classes; ++n) {
      pf.PRINTOUT(top + 2, 6 + 39.0 * n, data::Value("    Ad"), "", kRight);
      pf.PRINTOUT(top + 2, 12 + 39.0 * n, data::Value("    Ni"), "", kRight);
      pf.PRINTOUT(top + 2, 18 + 39.0 * n, data::Value("CPL Ad"), "", kRight);
      pf.PRINTOUT(top + 2, 24 + 39.0 * n, data::Value("CPL Ni"), "", kRight);
      pf.PRINTOUT(top + 2, 30 + 39.0 * n, data::Value("     Revenue"), "", kRight);
    }
    pf.PRINTOUT(top + 2, t_revenue, data::Value("   T Revenue"), "", kRight);
    if (sheet) {
      for (int m = 0; m < groups; ++m)
        pf.PRINTOUT(top + 2, group_column(m), data::Value(data::PADL(f.groups[m].name, 15)), "", kRight);
      pf.PRINTOUT(top + 2, group_column(groups), data::Value("TOT OTROS I"), "", kRight);
      pf.PRINTOUT(top + 2, group_column(groups + 1), data::Value("TOT INGRESOS"), "", kRight);
    }
    pf.END_HEADER();
    pf.SELECT_FONT(body);
  };
  const auto income_header = [&] {
    pf.HEADER("OTROS INGRESOS");
    pf.SELECT_FONT(bold);
    pf.BEGIN_HEADER();
    pf.PRINTOUT(top + 2, 0, data::Value("Fecha"));
    for (int m = 0; m < groups; ++m)
      pf.PRINTOUT(top + 2, group_column(m), data::Value(data::PADL(f.groups[m].name, 15)), "", kRight);
    pf.PRINTOUT(top + 2, group_column(groups), data::Value("TOT OTROS I"), "", kRight);
    pf.PRINTOUT(top + 2, group_column(groups + 1), data::Value("TOT INGRESOS"), "", kRight);
    pf.END_HEADER();
    pf.SELECT_FONT(body);
  };

  std::vector<TourClassDay> class_totals(f.classes.size());
  std::vector<double> group_totals(f.groups.size(), 0);
  std::vector<double> day_tours(f.days.size(), 0);
  double grand_tours = 0, grand_other = 0;
  tours_header();
  double row = top + 3;
  // Prints one day's group amounts, their total and the day's grand total, and adds them to the
  // running totals. It must run exactly once per day and after day_tours[d] is set, which both the
  // spreadsheet rows and the later paper section respect.
  const auto income_cells = [&](double r, std::size_t d) {
    double other = 0;
    for (int m = 0; m < groups; ++m) {
      pf.PRINTOUT(r, group_column(m), data::Value(f.income[d][m]), "9999,999,999.99");
      other += f.income[d][m];
      group_totals[m] += f.income[d][m];
    }
    pf.PRINTOUT(r, group_column(groups), data::Value(other), "9999,999,999.99");
    pf.PRINTOUT(r, group_column(groups + 1), data::Value(other + day_tours[d]), "9999,999,999.99");
    grand_other += other;
  };
  for (std::size_t d = 0; d < f.days.size(); ++d) {
    // When the page fills, the header is redrawn and rows restart below its two lines.
    if (pf.NEXT_PAGE(tours_header)) row = top + 3;
    pf.PRINTOUT(row, 0, data::Value(dd_mm(f.days[d])));
    double day_total = 0;
    for (int n = 0; n < classes; ++n) {
      const TourClassDay& cell = f.tours[d][n];
      for (int k = 0; k < 4; ++k) {
        pf.PRINTOUT(row, 6 + 39.0 * n + 6 * k, data::Value(cell.counts[k]), "99,999");
        class_totals[n].counts[k] += cell.counts[k];
      }
      pf.PRINTOUT(row, 30 + 39.0 * n, data::Value(cell.revenue), "9,999,999.99");
      class_totals[n].revenue += cell.revenue;
      day_total += cell.revenue;
    }
    pf.PRINTOUT(row, t_revenue, data::Value(day_total), "9,999,999.99");
    day_tours[d] = day_total;
    grand_tours += day_total;
    if (sheet) income_cells(row, d);
    row += 1;
  }
  pf.SELECT_FONT(bold);
  // On paper the box is drawn; in the spreadsheet, the row number marks the totals row as boxed
  // and bold.
  pf.TCUADRO(row, 0, row + 1, t_revenue + 12, static_cast<int>(row));
  pf.PRINTOUT(row, 0, data::Value("TOTAL:"));
  for (int n = 0; n < classes; ++n) {
    for (int k = 0; k < 4; ++k) pf.PRINTOUT(row, 6 + 39.0 * n + 6 * k, data::Value(class_totals[n].counts[k]), "99,999");
    pf.PRINTOUT(row, 30 + 39.0 * n, data::Value(class_totals[n].revenue), "9,999,999.99");
  }
  pf.PRINTOUT(row, t_revenue, data::Value(grand_tours), "9,999,999.99");
  if (sheet) {
    for (int m = 0; m < groups; ++m) pf.PRINTOUT(row, group_column(m), data::Value(group_totals[m]), "9999,999,999.99");
    pf.PRINTOUT(row, group_column(groups), data::Value(grand_other), "9999,999,999.99");
    pf.PRINTOUT(row, group_column(groups + 1), data::Value(grand_other + grand_tours), "9999,999,999.99");
  } else {
    // The other income: a section of its own.
    pf.END_PAGE(true);
    income_header();
    row = top + 3;
    for (std::size_t d = 0; d < f.days.size(); ++d) {
      if (pf.NEXT_PAGE(income_header)) row = top + 3;
      pf.PRINTOUT(row, 0, data::Value(dd_mm(f.days[d])));
      income_cells(row, d);
      row += 1;
    }
    pf.SELECT_FONT(bold);
    pf.PRINTOUT(row, 0, data::Value("TOTAL:"));
    for (int m = 0; m < groups; ++m) pf.PRINTOUT(row, group_column(m), data::Value(group_totals[m]), "9999,999,999.99");
    pf.PRINTOUT(row, group_column(groups), data::Value(grand_other), "9999,999,999.99");
    pf.PRINTOUT(row, group_column(groups + 1), data::Value(grand_other + grand_tours), "9999,999,999.99");
  }
  pf.SELECT_FONT(body);
  // A missing exchange rate is shown, not silently taken as 0.
  for (const std::string& missing : f.missing_rates) {
    row += 1;
    pf.PRINTOUT(row, 0, data::Value("Sin tipo de cambio (contado como 0): " + missing));
  }
  pf.END_PAGE(true);
  return pf.RESETPRINT();
}

data::Result<std::string> REP_ITOURS(data::TableSession& session, const std::string& negocio, const data::Date& today,
                                     std::int32_t tick_count, PrintEnvironment environment) {
  const data::Date yesterday = today - 1;
  // The span is the current month up to yesterday. When today is the first of a month, yesterday
  // falls in the previous month, so that whole month is reported.
  const data::Date first = data::Date::from_ymd(yesterday.year(), yesterday.month(), 1);
  const ToursFigures figures = tours_figures(session, negocio, first, yesterday);
  char ticks[16];
  // The tick count is written as 10 zero-padded digits, which any 32-bit unsigned value fits, so
  // the 16-byte buffer always holds it; the result goes into the spreadsheet's name.
  std::snprintf(ticks, sizeof ticks, "%010u", static_cast<unsigned>(tick_count));
  PrinterFunction pf(std::move(environment));
  pf.SET_OUTPUT_TO_XLS(std::string("INFORME DIARIO TOURS E INGRESOS (") + ticks + ")");
  const ReportResult result = print_tours_report(pf, figures);
  // Failure gives error -1 with the last message, or a fixed text when there are none; success
  // answers only the file name, without its folder.
  if (!result.produced)
    return data::Error{-1, result.messages.empty() ? "no se generó el informe" : result.messages.back()};
  return result.file.filename().string();
}

}  // namespace reports

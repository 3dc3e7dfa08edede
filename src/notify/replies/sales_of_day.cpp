/*
 * Totals one business's sales for a day by concept and turns the first ten totals into the
 * substitution pairs of the sales answer. CALC_VENTAS walks the day's documents in key order. For
 * each document it looks up the concept to learn whether and how the document counts, and it sums
 * the detail lines for discount and tax. sales_pairs then formats the rows, reading them from
 * CALC_VENTAS's padded vector.
 */
#include "notify/replies/sales_of_day.h"

#include <cstdio>

#include "base/number_format.h"
#include "base/text.h"
#include "base/value.h"
#include "data/use_table.h"

namespace notify::replies {

namespace {

using data::Value;

// Business and document keys are padded to this width, so they compare equal to the stored fields
// and can build seek keys.
constexpr long kKeyWidth = 15;

std::string amount(double value) {
  // A zero amount prints as nothing, leaving that cell blank in the answer.
  if (value == 0) return "";
  return data::TRANSFORM(Value(value), "999,999,999.99");
}

}  // namespace

std::vector<SalesRow> CALC_VENTAS(data::TableSession& session, std::string_view negocio, const data::Date& today) {
  const std::string business = data::PADR(data::ALLTRIM(negocio), kKeyWidth);
  auto document = data::USE(session, {}, "DOCUMENT", "DOCUMEN31");
  auto concept1 = data::USE(session, {}, "CONCEPT1", "CONCEPT1");
  auto det_doc = data::USE(session, {}, "DET_DOC", "DET_DOC");
  std::vector<SalesRow> rows;
  const std::string day = data::DTOS(today);
  // The seek lands on the first document of the business and day under the DOCUMEN31 order. The
  // loop ends at the first record of another business or date, so it relies on that order keeping
  // those records together.
  for (document->Seek(Value(business + day)); !document->Eof(); document->Skip()) {
    if (document->get("NEGOCIO").text() != business || data::DTOS(document->get("FECHA").date()) != day) break;
    if (!data::ALLTRIM(document->get("ANULADO").text()).empty()) continue;
    const std::string concept_code = document->get("CONCEPTO").text();
    if (!concept1->Seek(Value(business + concept_code))) continue;
    if (concept1->get("IMP_CIERRE").number() == 0) continue;
    // TIPO 1 adds and TIPO 0 subtracts. Any other TIPO gives sign 0: the concept still gets a row,
    // but its totals do not move.
    const double sign = concept1->get("TIPO").number() == 1 ? 1 : (concept1->get("TIPO").number() == 0 ? -1 : 0);
    double discount = 0, tax = 0;
    const std::string number = data::PADR(data::ALLTRIM(document->get("DOCUMENTO").text()), kKeyWidth);
    for (det_doc->Seek(Value(business + number)); !det_doc->Eof(); det_doc->Skip()) {
      if (det_doc->get("NEGOCIO").text() != business ||
          data::PADR(det_doc->get("DOCUMENTO").text(), kKeyWidth) != number)
        break;
      // Discount and tax come from the detail lines, while gross and net come from the document
      // itself. Example: CANTIDAD 2 at PRECIO 50 with DESCUENTO 10 and IMPUESTO 16 adds 10 to the
      // discount and 16 to the tax.
      const double line = det_doc->get("CANTIDAD").number() * det_doc->get("PRECIO").number();
      discount += line * det_doc->get("DESCUENTO").number() / 100;
      tax += line * det_doc->get("IMPUESTO").number() / 100;
    }
    SalesRow* row = nullptr;
    // The linear search keeps concepts in first-seen order.
    for (SalesRow& existing : rows)
      if (existing.concepto == concept_code) row = &existing;
    if (!row) {
      rows.push_back({concept_code, concept1->get("DESCRIP").text()});
      row = &rows.back();
    }
    row->bruto += sign * document->get("BRUTO").number();
    row->descuento += sign * discount;
    row->impuesto += sign * tax;
    row->monto += sign * document->get("MONTO").number();
  }
  data::KILLTABLA(document.get());
  data::KILLTABLA(concept1.get());
  data::KILLTABLA(det_doc.get());
  // Padding after the tables are closed lets sales_pairs read ten rows even on a day with no
  // sales.
  rows.resize(rows.size() + 20);
  return rows;
}

std::vector<std::pair<std::string, std::string>> sales_pairs(const std::vector<SalesRow>& rows) {
  std::vector<std::pair<std::string, std::string>> pairs{{"XTITULO3", ""}, {"XTEXTO1", ""}, {"XTEXTO2", ""},
                                                         {"XTEXTO3", ""}};
  const auto row = [&rows](int i) { return i < static_cast<int>(rows.size()) ? rows[i] : SalesRow{}; };
  const auto key = [](const char* name, int i) {
    char number[4];
    // "%02d" gives "01" to "10" for the ten rows; the four-byte buffer holds up to three digits.
    std::snprintf(number, sizeof number, "%02d", i + 1);
    return std::string(name) + number;
  };
  // Four title pairs followed by five groups of ten give 54 pairs in all.
  for (int i = 0; i < 10; ++i) pairs.emplace_back(key("XCONCEPT", i), data::ALLTRIM(row(i).descrip));
  for (int i = 0; i < 10; ++i) pairs.emplace_back(key("XBRUTO", i), amount(row(i).bruto));
  for (int i = 0; i < 10; ++i) pairs.emplace_back(key("XDESC", i), amount(row(i).descuento));
  for (int i = 0; i < 10; ++i) pairs.emplace_back(key("XIMP", i), amount(row(i).impuesto));
  for (int i = 0; i < 10; ++i) pairs.emplace_back(key("XMONTO", i), amount(row(i).monto));
  return pairs;
}

}  // namespace notify::replies

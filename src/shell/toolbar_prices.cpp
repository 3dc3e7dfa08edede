#include "shell/toolbar_prices.h"

#include <memory>
#include <set>
#include <string>

#include "base/text.h"
#include "data/record_lock.h"
#include "data/use_table.h"
#include "data/wdbtable.h"
#include "data/work_areas.h"

namespace shell {

namespace {

constexpr int kBusinessWidth = 15;  // NEGOCIO of every business-bound table.
constexpr int kListWidth = 15;      // ENC_PPRE->CODIGO, DET_PPRE->CODIGO.
constexpr int kPriceTypeWidth = 4;  // T_PRECIO.
constexpr int kArticleWidth = 15;   // ARTICULO.

bool is_due(const data::WDBTable& header, const data::Date& today, std::string_view now) {
  const data::Date day = header.get("F_APLICA").date();
  if (day.is_blank()) return false;  // A list without a date is not scheduled yet.
  if (day < today) return true;
  if (!(day == today)) return false;
  // Times are "HH:MM:SS" texts, compared over the right-hand length as every program of the suite does.
  return data::xbase_compare(header.get("H_APLICA").text(), now) <= 0;
}

// Applies the list the header handle stands on. False when another program applied it first.
bool apply_list(data::TableSession& tables, data::WDBTable& header, const std::string& business,
                const data::Date& today, std::string_view now) {
  data::RecordLock header_lock(header);  // Reads the row again under the lock.
  if (header.get("PENDIENTE").number() != 1) return false;
  const std::string list = data::PADR(header.get("CODIGO").text(), kListWidth);
  const std::string price_type = data::PADR(header.get("T_PRECIO").text(), kPriceTypeWidth);
  {
    const std::unique_ptr<data::WDBTable> lines = data::USE(tables, {}, "DET_PPRE", "DET_PPRE");
    const std::unique_ptr<data::WDBTable> prices = data::USE(tables, {}, "DET_PREC", "DET_PRC1");
    const std::string line_key = business + list;
    for (lines->Seek(data::Value(line_key)); !lines->Eof(); lines->Skip()) {
      const std::string row_key = data::PADR(lines->get("NEGOCIO").text(), kBusinessWidth) +
                                  data::PADR(lines->get("CODIGO").text(), kListWidth);
      if (row_key != line_key) break;
      const std::string article = data::PADR(lines->get("ARTICULO").text(), kArticleWidth);
      if (!prices->Seek(data::Value(business + price_type + article))) continue;
      data::RecordLock price_lock(*prices);
      prices->put("PRECIO", lines->get("PRECIO"));
      price_lock.commit();
    }
  }
  header.put("PENDIENTE", data::Value(0));
  header.put("F_PROCESA", data::Value(today));
  header.put("H_PROCESA", data::Value(std::string(now)));
  header_lock.commit();
  return true;
}

}  // namespace

int APLICA_PRECIOS_DUE(data::TableSession& tables, std::string_view business, const data::Date& today,
                       std::string_view now) {
  data::WorkAreas& areas = tables.areas();
  const int previous_area = areas.current();
  const std::string code = data::PADR(business, kBusinessWidth);
  const std::string pending_key = code + "1";
  int applied = 0;
  {
    const std::unique_ptr<data::WDBTable> headers = data::USE(tables, {}, "ENC_PPRE", "ENC_PPR2");
    // A processed list leaves the pending keys, so after each one the walk starts again from the
    // first pending list; lists already looked at are passed over.
    std::set<std::uint32_t> seen;
    bool is_walking = true;
    while (is_walking) {
      is_walking = false;
      for (headers->Seek(data::Value(pending_key)); !headers->Eof(); headers->Skip()) {
        const std::string row_key = data::PADR(headers->get("NEGOCIO").text(), kBusinessWidth) +
                                    (headers->get("PENDIENTE").number() == 1 ? "1" : "0");
        if (row_key != pending_key) break;
        const std::uint32_t recno = headers->RecNo();
        if (!seen.insert(recno).second || !is_due(*headers, today, now)) continue;
        if (apply_list(tables, *headers, code, today, now)) ++applied;
        is_walking = true;
        break;
      }
    }
  }
  if (previous_area >= 1) areas.select(previous_area);
  return applied;
}

}  // namespace shell

/*
 * Provides the business-bound lookups of the toolbar: a business's TRADUCT replacements and its
 * exchange-rate reminder. CHECK_CAMBIO opens T_CAMBIO, NEGOCIOS and MONEDAS and takes the oldest
 * accepted date from OBT_DIA_F. For each currency of the business it asks CFECHA_ACT for the
 * newest rate date between that currency and the accounting currency. Keys and compared codes are
 * padded to fixed widths so they match the tables' index keys. The tables are opened in an inner
 * scope, so their handles are released before the earlier work area is selected again.
 */
#include "shell/toolbar_business.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/number_format.h"
#include "base/text.h"
#include "data/use_table.h"
#include "data/wdbtable.h"
#include "data/work_areas.h"

namespace shell {

namespace {

constexpr int kBusinessWidth = 15;  // NEGOCIO of every business-bound table.
constexpr int kCurrencyWidth = 4;   // Currency codes.
constexpr int kDayCountWidth = 14;  // The day count that ends T_CAMB2's key.

// Pads a code to 15 characters, so "ABC" compares equal to a stored NEGOCIO of "ABC" followed by
// twelve blanks.
std::string business_code(std::string_view business) { return data::PADR(business, kBusinessWidth); }

// Days from `date` to 01/01/2090, as T_CAMB2's key writes them: the newer the date, the smaller.
std::string day_count(const data::Date& date) {
  // The key ascends as dates fall, so a soft seek with today's count lands on the first rate dated
  // today or earlier. A rate from yesterday has a count one higher and sorts right after today's
  // key.
  return data::STR(static_cast<double>(data::Date::from_ymd(2090, 1, 1) - date), kDayCountWidth);
}

int days_in_month(int year, int month) {
  // Tries day 31, then 30, then 29, relying on from_ymd to give a blank date for a day the month
  // lacks. February 2024 gives 29; February 2023 falls through to 28.
  for (int day = 31; day > 28; --day) {
    if (!data::Date::from_ymd(year, month, day).is_blank()) return day;
  }
  return 28;
}

}  // namespace

data::ValueList LOAD_TRADUCT(data::TableSession& tables, std::string_view business) {
  data::ValueList entries;
  const std::unique_ptr<data::WDBTable> replacements = data::USE(tables, {}, "TRADUCT", "TRADUCT");
  const std::string code = business_code(business);
  for (replacements->Seek(data::Value(code)); !replacements->Eof(); replacements->Skip()) {
    // Rows are in business order, so the first row of another business ends the list.
    if (business_code(replacements->get("NEGOCIO").text()) != code) break;
    // The padding is trimmed from both texts, and EMBEBIDO is truncated to an int.
    entries.emplace_back(
        data::ValueList{data::Value(data::RTRIM(replacements->get("TEXTO").text())),
                        data::Value(data::RTRIM(replacements->get("TRADUCCION").text())),
                        data::Value(static_cast<int>(replacements->get("EMBEBIDO").number()))});
  }
  return entries;
}

data::Date OBT_DIA_F(bool by_days, int count, const data::Date& today) {
  // For months, 31/03/2024 with count 1 steps back to February 2024 and clamps the day to 29,
  // giving 29/02/2024. A count of 0 returns today.
  if (by_days) return today - count;
  int year = today.year();
  int month = today.month();
  for (int i = 0; i < count; ++i) {
    if (--month == 0) {
      month = 12;
      --year;
    }
  }
  const int day = std::min(today.day(), days_in_month(year, month));
  return data::Date::from_ymd(year, month, day);
}

data::Date CFECHA_ACT(std::string_view business, data::WDBTable& rates, std::string_view accounting,
                      std::string_view currency, const data::Date& today,
                      const data::Date& workstation_today) {
  const std::string first = data::PADR(currency, kCurrencyWidth);
  const std::string second = data::PADR(accounting, kCurrencyWidth);
  // Identical padded codes need no rate, so the workstation date stands in.
  if (first == second) return workstation_today;
  rates.set_order("T_CAMB2");
  const std::string code = business_code(business);
  // Tries the pair in both directions; the first direction with a matching row wins.
  for (const auto& [from, to] : {std::pair{first, second}, std::pair{second, first}}) {
    rates.Seek(data::Value(code + from + to + day_count(today)), true);
    if (rates.Eof()) continue;
    const std::string pair = business_code(rates.get("NEGOCIO").text()) +
                             data::PADR(rates.get("MONEDA1").text(), kCurrencyWidth) +
                             data::PADR(rates.get("MONEDA2").text(), kCurrencyWidth);
    // A soft seek can land on a row of another pair or business, so the row's own codes must match
    // before its FECHA is trusted.
    if (pair == code + from + to) return rates.get("FECHA").date();
  }
  return {};
}

std::string CHECK_CAMBIO(data::TableSession& tables, std::string_view business, const data::Date& today,
                         const data::Date& workstation_today) {
  data::WorkAreas& areas = tables.areas();
  const int previous_area = areas.current();
  // The blank start doubles as a marker: if no line was added, an empty string is returned.
  std::string text = " ";
  {
    const std::unique_ptr<data::WDBTable> rates = data::USE(tables, {}, "T_CAMBIO", "T_CAMB3");
    const std::unique_ptr<data::WDBTable> businesses = data::USE(tables, {}, "NEGOCIOS", "NEGOCIOS");
    const std::unique_ptr<data::WDBTable> currencies = data::USE(tables, {}, "MONEDAS", "MONEDAS");
    const std::string code = business_code(business);
    businesses->Seek(data::Value(code));
    const std::string accounting = data::PADR(businesses->get("MONEDA_CON").text(), kCurrencyWidth);
    // CHECK_MON 1 counts CANT_MON in days; any other value counts it in months.
    const data::Date limit = OBT_DIA_F(businesses->get("CHECK_MON").number() == 1,
                                       static_cast<int>(businesses->get("CANT_MON").number()), today);
    // A business without a row for its accounting currency names it blank.
    std::string accounting_name;
    if (currencies->Seek(data::Value(code + accounting))) {
      accounting_name = data::ALLTRIM(currencies->get("DESCRIP").text());
    }
    // The accounting currency itself is visited too; CFECHA_ACT returns the workstation date for
    // it.
    for (currencies->Seek(data::Value(code)); !currencies->Eof(); currencies->Skip()) {
      if (business_code(currencies->get("NEGOCIO").text()) != code) break;
      const std::string currency = currencies->get("CODIGO").text();
      const data::Date newest = CFECHA_ACT(business, *rates, accounting, currency, today, workstation_today);
      // Flags a missing rate or one older than the limit; a date after today, possible from the
      // workstation date, is never flagged.
      if (newest.is_blank() || (newest < limit && !(newest > today))) {
        text += "Debe actualizar la definición de tipos de cambio de " +
                data::ALLTRIM(currencies->get("DESCRIP").text()) + " a " + accounting_name + "\r";
      }
    }
  }
  // Only a valid earlier area (1 or more) is selected again.
  if (previous_area >= 1) areas.select(previous_area);
  return text == " " ? std::string() : text;
}

}  // namespace shell

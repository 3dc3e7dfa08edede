#pragma once

#include <string>
#include <string_view>

#include "base/date.h"
#include "base/value.h"
#include "data/wtable_session.h"

namespace data {
class WDBTable;
}

namespace shell {

// The site's text replacements of a business from TRADUCT: one {search text, replacement, embedded
// flag} per row of that business, in the table's order, texts without their padding. Rows with a
// blank search text are kept (the replacement skips them). Empty when the table has none.
data::ValueList LOAD_TRADUCT(data::TableSession& tables, std::string_view business);

// The oldest exchange-rate date a business accepts: with `by_days` (NEGOCIOS->CHECK_MON 1) `count`
// days before today, otherwise `count` months before today on the same day of the month, or the
// month's last day when it has no such day.
data::Date OBT_DIA_F(bool by_days, int count, const data::Date& today);

// The date of the newest exchange rate between `currency` and `accounting` of a business on or before
// `today`, in either direction of the pair; `workstation_today` when both currencies are the same,
// the blank date when the pair has no rate. `rates` is T_CAMBIO; its order and position change.
data::Date CFECHA_ACT(std::string_view business, data::WDBTable& rates, std::string_view accounting,
                      std::string_view currency, const data::Date& today,
                      const data::Date& workstation_today);

// The exchange-rate reminder of a business: one line "Debe actualizar la definición de tipos de cambio
// de " + currency + " a " + accounting currency for every currency of the business whose newest
// rate is missing or older than the business accepts. Empty when every rate is recent enough (the
// caller then shows nothing). The current work area is left as it was.
std::string CHECK_CAMBIO(data::TableSession& tables, std::string_view business, const data::Date& today,
                         const data::Date& workstation_today);

}  // namespace shell

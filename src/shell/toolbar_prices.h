#pragma once

#include <string_view>

#include "base/date.h"
#include "data/wtable_session.h"

namespace shell {

// The scheduled price lists of a business that are due at `today`, `now` ("HH:MM:SS"): rows of
// ENC_PPRE still pending (PENDIENTE 1) whose F_APLICA is before today, or is today with H_APLICA at
// or before `now` (a list without a date is never due). Each due list gets its new prices written into
// DET_PREC (articles without a current price row are skipped) and is then marked processed with the date and
// time.
//
// Several programs of the suite run this at once. A list is taken under its header row's lock and
// read again under it, and stays locked until it is marked processed, so every list is applied
// exactly once whoever gets there first; each price row is written under its own lock. Answers how
// many lists this call applied. The current work area is left as it was.
int APLICA_PRECIOS_DUE(data::TableSession& tables, std::string_view business, const data::Date& today,
                       std::string_view now);

}  // namespace shell

#pragma once

#include <string>
#include <string_view>

#include "base/date.h"
#include "data/wdbtable.h"
#include "data/wtable_session.h"
#include "notify/approvals/vacation_balance.h"

namespace notify::approvals {

// CALC_VACACIONES: the vacation balance of employee `employee` of the business at `cutoff`, read
// from the payroll tables (ENC_PERS, ENC_VAC, DET_VAC, TIEMPO_E, H_D_PERS, H_E_PERS, H_E_TIP,
// ENC_DEPT). The month table and the result row are private scratch copies of TMP_VA2 and TMP_VACA,
// made empty for the computation and deleted when it ends; the figures returned are those of the
// result row. All 0 for an unknown employee, one without a start date, less than a month of service,
// or a scheme without bands.
//
// Hours taken are the VALOR_1 of the employee's vacation lines dated from the start date to the
// cut-off whose pay column pays vacation (H_E_TIP->VAC_PAGADA 1) in the department the payroll
// header in force at the line's date records; the column's setting is likewise the one in force at
// that date. Throws RuntimeError as USE does when a table cannot be opened.
VacationBalance CALC_VACACIONES(data::TableSession& session, std::string_view negocio,
                                const data::Date& cutoff, std::string_view employee);

// VERIFICA: the number of bands of `scheme` of the business in DET_VAC (order DET_VAC).
int VERIFICA(data::WDBTable& det_vac, const std::string& negocio, std::string_view scheme);

// CONVERTIR_MESES_A_DIAS: the D_MES of the month table's rows of `scheme` for months `from_month`,
// `from_month` − 1, …, `count` rows at most, stopping before month 0 and where the scheme's rows
// end. 0 when the table has no row for `from_month`.
double CONVERTIR_MESES_A_DIAS(data::WDBTable& months, std::string_view scheme, int from_month, int count);

}  // namespace notify::approvals

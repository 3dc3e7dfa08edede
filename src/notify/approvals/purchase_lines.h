#pragma once

#include <optional>
#include <string>

#include "data/wdbtable.h"

namespace notify::approvals {

// One purchase line's amount: cost × quantity, less the discount, plus the tax (both percents).
double line_amount(double costo, double cantidad, double descuento, double impuesto);

// A number in the mails' amount picture "999,999,999.99", trimmed.
std::string amount_text(double amount);

// The lines of one purchase as the approval mail shows them.
struct PurchaseLines {
  std::string text;  // One "DESCRIP (quantity) (amount)<br>" per line.
  double total = 0;
  int count = 0;
  // Why the purchase cannot be shown (a discount over 100 percent), empty when it can.
  std::string fault;
};

// Reads the DET_COM lines of business + purchase number (`det_com` on order DET_COM1). A line with a
// discount over 100 percent would give a negative amount: the lines are then refused with a fault.
PurchaseLines read_purchase_lines(data::WDBTable& det_com, const std::string& negocio,
                                  const std::string& movimiento);

// The header of the detail: supplier, payment term (blank when the supplier row is missing) and kind.
std::string purchase_header(const std::string& nom_prov, std::optional<double> plazo, double req_conta);

}  // namespace notify::approvals

/*
 * Turns the DET_COM lines of one purchase into the HTML detail of its approval mail: the amount of
 * each line, their total and count, plus a header block naming supplier, term and kind.
 */
#include "notify/approvals/purchase_lines.h"

#include "base/number_format.h"
#include "base/text.h"

namespace notify::approvals {

double line_amount(double costo, double cantidad, double descuento, double impuesto) {
  // For costo 10, cantidad 3, descuento 10 and impuesto 13: 10*3*90/100 = 27, then 27*113/100 =
  // 30.51.
  return costo * cantidad * (100 - descuento) / 100 * (100 + impuesto) / 100;
}

std::string amount_text(double amount) {
  return data::ALLTRIM(data::format_picture(amount, "999,999,999.99"));
}

PurchaseLines read_purchase_lines(data::WDBTable& det_com, const std::string& negocio,
                                  const std::string& movimiento) {
  PurchaseLines lines;
  // Business and purchase number are each trimmed and padded to 15, giving the 30-character key of
  // the lines.
  const std::string key = data::PADR(data::ALLTRIM(negocio), 15) + data::PADR(data::ALLTRIM(movimiento), 15);
  if (!det_com.Seek(data::Value(key))) return lines;
  for (; !det_com.Eof() && det_com.get("NEGOCIO").text() + det_com.get("MOVIMIENTO").text() == key;
       det_com.Skip()) {
    const double cantidad = det_com.get("CANTIDAD").number();
    const double descuento = det_com.get("DESCUENTO").number();
    if (descuento > 100) {
      lines.fault =
          "línea \"" + data::ALLTRIM(det_com.get("DESCRIP").text()) + "\" con descuento mayor que 100";
      // Returns at once, so text, total and count hold only the lines before the one with the
      // large discount.
      return lines;
    }
    const double amount =
        line_amount(det_com.get("COSTO").number(), cantidad, descuento, det_com.get("IMPUESTO").number());
    lines.text += data::ALLTRIM(det_com.get("DESCRIP").text()) + " (" + amount_text(cantidad) + ")" + " (" +
                  amount_text(amount) + ")" + "<br>";
    lines.total += amount;
    ++lines.count;
  }
  return lines;
}

std::string purchase_header(const std::string& nom_prov, std::optional<double> plazo, double req_conta) {
  const std::string term = plazo ? data::ALLTRIM(data::format_picture(*plazo, "9999")) : "";
  return "PROVEEDOR: " + data::ALLTRIM(nom_prov) + "<br>" + "PLAZO: " + term + "<br>" +
         "TIPO: " + (req_conta == 1 ? "COMPRA DIRECTA" : "COMPRA INVENTARIOS") + "<br>" + "<br>";
}

}  // namespace notify::approvals

/*
 * Builds the follow-up mail of a quote and queues it as a rules mail. follow_up chooses the
 * template and attachments from the quote's reservation type, lets the quote's language replace
 * the template, and fills the placeholders from substitutions(). substitutions() reads the quote,
 * its type, seller and agency, and its room lines. Both methods read through the tables given to
 * set_tables, which must be called first, and both move CENC_RES and the lookup tables. Only the
 * first quote number given to the constructor is used. A field a table lacks reads as "", 0 or a
 * blank date.
 */
#include "notify/followup/quote_mail.h"

#include "base/date.h"
#include "base/number_format.h"
#include "base/text.h"

namespace notify {

namespace {

// The text of a field the site's table may lack (older sites keep fewer quote fields): "" then.
std::string text_of(const data::WDBTable& table, std::string_view field) {
  // A FieldPos of 0 means the table has no such field.
  if (table.FieldPos(field) == 0) return {};
  const data::Value value = table.get(field);
  return value.is_text() ? data::ALLTRIM(value.text()) : std::string();
}

double number_of(const data::WDBTable& table, std::string_view field) {
  return table.FieldPos(field) == 0 ? 0.0 : table.get(field).number();
}

data::Date date_of(const data::WDBTable& table, std::string_view field) {
  if (table.FieldPos(field) == 0) return {};
  const data::Value value = table.get(field);
  return value.is_date() ? value.date() : data::Date{};
}

// Key parts are the fields' full widths: business 15, codes 4 (types, languages, sellers) or 15.
std::string key(std::string_view negocio, std::string_view code, long width) {
  // For example, business "H1" and type "DBL" give "H1" padded to 15 characters followed by "DBL
  // ", 19 characters in all.
  return data::PADR(negocio, 15) + data::PADR(code, width);
}

// Seeks `key` and answers whether the row found is exactly that one: a seek stops on the first key
// that begins with the text sought, so a blank code would find the first row of the business.
bool seek_exact(data::WDBTable& table, const std::string& wanted, std::string_view code_field, std::string_view code) {
  // A blank code answers false without seeking.
  return !code.empty() && table.Seek(data::Value(wanted)) && text_of(table, code_field) == code;
}

std::string html_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// The business and the currency symbol are stored trimmed. The tables are not set here: they must
// come through set_tables before substitutions() or follow_up() runs.
QuoteMailBuilder::QuoteMailBuilder(std::any owner, std::string negocio, std::vector<std::uint32_t> quotes,
                                   std::string currency_symbol, int fax, int type, int quote_mode)
    : m_owner(std::move(owner)), m_negocio(data::ALLTRIM(negocio)), m_quotes(std::move(quotes)),
      m_symbol(data::ALLTRIM(currency_symbol)), m_fax(fax), m_type(type), m_quote_mode(quote_mode) {}

void QuoteMailBuilder::set_copies(std::string cc1, std::string cc2) {
  m_cc1 = data::ALLTRIM(cc1);
  m_cc2 = data::ALLTRIM(cc2);
}

SubstitutionList QuoteMailBuilder::substitutions() {
  const QuoteTables& t = *m_tables;
  // This needs at least one quote number, since only the front one is read.
  t.CENC_RES.GoTo(m_quotes.front());
  const std::string code = text_of(t.CENC_RES, "CODIGO");
  const data::Date arrival = date_of(t.CENC_RES, "F_LLEGADA");
  const data::Date departure = date_of(t.CENC_RES, "F_SALIDA");
  // Nights is 0 when either date is blank or the departure comes before the arrival. For example,
  // an arrival on the 10th and a departure on the 13th give 3.
  const int nights = arrival.is_blank() || departure.is_blank() || departure < arrival ? 0 : departure - arrival;
  const auto money = [this](double amount) {
    // For example, symbol "$" and 1234.5 give "$ 1,234.50"; with no symbol the text is just
    // "1,234.50".
    return (m_symbol.empty() ? "" : m_symbol + " ") + data::ALLTRIM(data::format_picture(amount, "999,999,999.99"));
  };

  const std::string type = text_of(t.CENC_RES, "TIPO_RES");
  std::string type_name = type;
  if (seek_exact(t.E_T_RES, key(m_negocio, type, 4), "CODIGO", type)) type_name = text_of(t.E_T_RES, "DESCRIP");
  const std::string seller = text_of(t.CENC_RES, "VENDEDOR");
  std::string seller_name, seller_mail;
  if (seek_exact(t.VENDEDOR, key(m_negocio, seller, 4), "CODIGO", seller)) {
    seller_name = text_of(t.VENDEDOR, "NOMBRE");
    seller_mail = text_of(t.VENDEDOR, "EMAIL");
  }
  const std::string agency = text_of(t.CENC_RES, "AGENCIA");
  std::string agency_name;
  if (seek_exact(t.AGENCIAS, key(m_negocio, agency, 15), "CODIGO", agency)) agency_name = text_of(t.AGENCIAS, "NOMBRE");

  // One row per room of the quote: its type, the nights, the rate of a night (adults and children,
  // with their extras) and the amount of the stay.
  std::string rooms;
  double total = 0;
  const std::string quote_key = key(m_negocio, code, 15);
  if (!code.empty() && t.CDET_RS1.Seek(data::Value(quote_key))) {
    // Room lines are read from the seek position for as long as both the business and COD_RES
    // still match the quote.
    while (!t.CDET_RS1.Eof() && text_of(t.CDET_RS1, "NEGOCIO") == m_negocio && text_of(t.CDET_RS1, "COD_RES") == code) {
      const std::string room_type = text_of(t.CDET_RS1, "CODIGO");
      std::string room_name = room_type;
      if (seek_exact(t.TIPO_ROM, key(m_negocio, room_type, 4), "CODIGO", room_type)) {
        room_name = text_of(t.TIPO_ROM, "DESCRIP");
      }
      // A night's rate is the sum of the four prices; for example, 80 + 20 + 0 + 0 = 100, which
      // over 3 nights makes an amount of 300.
      const double rate = number_of(t.CDET_RS1, "P_ADULT_R") + number_of(t.CDET_RS1, "P_ADULT_E") +
                          number_of(t.CDET_RS1, "P_NINHO_R") + number_of(t.CDET_RS1, "P_NINHO_E");
      const double amount = rate * nights;
      total += amount;
      rooms += "<tr><td>" + html_escaped(room_name) + "</td><td>" + std::to_string(nights) + "</td><td>" +
               html_escaped(money(rate)) + "</td><td>" + html_escaped(money(amount)) + "</td></tr>\n";
      t.CDET_RS1.Skip(1);
    }
  }
  // The quote row is made current again before the guest's name is read from it.
  t.CENC_RES.GoTo(m_quotes.front());
  // XHABITACIONES goes in unescaped because it is markup built here from values that were already
  // escaped. The code, the dates and the number of nights are inserted as they are.
  return {
      {"XCOTIZACION", code},
      {"XHUESPED", html_escaped(text_of(t.CENC_RES, "NOMBRE"))},
      {"XLLEGADA", arrival.is_blank() ? "" : data::DTOC(arrival)},
      {"XSALIDA", departure.is_blank() ? "" : data::DTOC(departure)},
      {"XNOCHES", std::to_string(nights)},
      {"XTIPO_RES", html_escaped(type_name)},
      {"XHABITACIONES", rooms},
      {"XTOTAL", html_escaped(money(total))},
      {"XMONEDA", html_escaped(m_symbol)},
      // The seller's address before the seller's name: neither placeholder is the other's prefix,
      // but the longer one first keeps that true if names change.
      {"XCORREO_VENDEDOR", html_escaped(seller_mail)},
      {"XVENDEDOR", html_escaped(seller_name)},
      {"XAGENCIA", html_escaped(agency_name)},
  };
}

data::Result<QueuedMessage> QuoteMailBuilder::follow_up(const OutboxPlace& outbox, std::string_view email,
                                                        int message) {
  const QuoteTables& t = *m_tables;
  // Only messages 2 to 4 give a valid index into kQuoteSubjects.
  const int step = message - 2;  // 0, 1, 2 for messages 2, 3, 4.
  const std::string template_field = "HTML_COT" + std::to_string(message);
  t.CENC_RES.GoTo(m_quotes.front());
  const std::string code = text_of(t.CENC_RES, "CODIGO");
  const std::string type = text_of(t.CENC_RES, "TIPO_RES");
  const std::string language = text_of(t.CENC_RES, "IDIOMA");

  std::string template_name, attachments;
  // Both the template and the attachments come from the type's row, from the field numbered after
  // the message.
  if (seek_exact(t.E_T_RES, key(m_negocio, type, 4), "CODIGO", type)) {
    template_name = text_of(t.E_T_RES, template_field);
    attachments = text_of(t.E_T_RES, "ATTACH_C" + std::to_string(message));
  }
  // A row for the quote's language replaces the template only when its field is not blank; the
  // attachments still come from the type's row.
  if (!language.empty() && t.D_T_RES.Seek(data::Value(key(m_negocio, type, 4) + data::PADR(language, 4))) &&
      text_of(t.D_T_RES, "CODIGO") == type && text_of(t.D_T_RES, "IDIOMA") == language) {
    const std::string localised = text_of(t.D_T_RES, template_field);
    if (!localised.empty()) template_name = localised;
  }
  // Without a template, nothing is queued and the caller gets kNoQuoteTemplate.
  if (template_name.empty()) {
    return data::unexpected(kNoQuoteTemplate, "The reservation type \"" + type + "\" of quote " + code +
                                                  " has no template " + template_field);
  }

  // When the business has no NEGOCIOS row, the hotel's name falls back to the business code.
  std::string trade_name = m_negocio;
  if (seek_exact(t.NEGOCIOS, data::PADR(m_negocio, 15), "CODIGO", m_negocio)) {
    trade_name = text_of(t.NEGOCIOS, "DESCRIP");
  }
  RulesMail mail;
  mail.owner = m_owner;
  mail.negocio = m_negocio;
  mail.hotel = trade_name;
  mail.to = data::ALLTRIM(email);
  // The subject is the step's fixed text followed by the trade name.
  mail.subject = std::string(kQuoteSubjects[step]) + trade_name;
  mail.usuario = text_of(t.CENC_RES, "NOMBRE");
  mail.pairs = substitutions();
  mail.template_name = template_name;
  mail.attachments = attachments;  // From HTML/: the type's own files, never deleted after sending.
  mail.images = "";
  mail.cod_res = code;
  mail.cr_tipo = m_quote_mode;
  mail.cc1 = m_cc1;
  mail.cc2 = m_cc2;
  return SEND_REGLAS(outbox, mail);
}

}  // namespace notify

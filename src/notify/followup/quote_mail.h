#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "data/wdbtable.h"
#include "notify/outbox_queue.h"

namespace notify {

// The open handles the quote mail builder reads, each in the order named. The caller owns them.
struct QuoteTables {
  data::WDBTable& CENC_RES;  // The quotes (any order; the builder goes to the quote by record number).
  data::WDBTable& VENDEDOR;  // VENDEDOR: business + seller.
  data::WDBTable& ENC_RACK;  // Handed over; the follow-up mails do not read it.
  data::WDBTable& E_T_RES;   // E_T_RES: business + reservation type.
  data::WDBTable& AGENCIAS;  // AGENCIAS: business + agency.
  data::WDBTable& D_T_RES;   // D_T_RES: business + reservation type + language.
  data::WDBTable& MONEDAS;   // Handed over; the caller already looked the currency symbol up.
  data::WDBTable& IDIOMAS;   // Handed over.
  data::WDBTable& CDET_RS1;  // DET_RES1: business + quote, the quote's rooms.
  data::WDBTable& TIPO_ROM;  // TIPO_ROM: business + room type.
  data::WDBTable& CDET_RS2;  // Handed over.
  data::WDBTable& F_HOTEL;   // Handed over.
  data::WDBTable& NEGOCIOS;  // NEGOCIOS: the business's trade name for the subject and "XHOTEL".
};

// The subjects of the three follow-up mails (message numbers 2, 3 and 4), each followed by the
// business's trade name.
inline constexpr std::string_view kQuoteSubjects[] = {"QUOTE REMINDER: ", "QUOTE REMINDER #2: ",
                                                      "THANK YOU FOR YOUR INTEREST "};

// Error code of the builder: the quote's reservation type names no template for the mail.
inline constexpr int kNoQuoteTemplate = 40;

// The reservation module's quote mail builder, as the follow-up step uses it: created for a
// business, a list of quotes (record numbers of CENC_RES), the currency symbol of the hotel's
// reservation currency, the fax flag, the type and the quote mode, then given the open tables.
class QuoteMailBuilder {
 public:
  QuoteMailBuilder(std::any owner, std::string negocio, std::vector<std::uint32_t> quotes, std::string currency_symbol,
                   int fax, int type, int quote_mode);

  void set_tables(const QuoteTables& tables) { m_tables = &tables; }
  // Copy addresses of the reservation mails (the settings' XEMAIL_CC1 and XEMAIL_CC2).
  void set_copies(std::string cc1, std::string cc2);

  // Queues the follow-up mail `message` (2, 3 or 4) of the first quote to `email` through
  // SEND_REGLAS: the template of the quote's reservation type for that message (HTML_COT2..4 of
  // E_T_RES, or of D_T_RES for the quote's language when that one is set) from HTML/, with the
  // type's attachments for it (ATTACH_C2..4, from HTML/, never deleted), the subject of
  // kQuoteSubjects with the trade name, and the quote's data as substitutions:
  //   XCOTIZACION quote number, XHUESPED guest, XLLEGADA / XSALIDA dates (dd/mm/yy), XNOCHES nights,
  //   XTIPO_RES reservation type, XHABITACIONES one table row per room (type, nights, rate per
  //   night, amount), XTOTAL the total, XMONEDA the currency symbol, XVENDEDOR and
  //   XCORREO_VENDEDOR the seller, XAGENCIA the agency.
  // Amounts are written with thousands separators and two decimals after the currency symbol.
  // Fails with kNoQuoteTemplate (nothing queued) when the type has no template for the message,
  // and with SEND_REGLAS's errors. Requires: set_tables was called; `message` is 2, 3 or 4.
  data::Result<QueuedMessage> follow_up(const OutboxPlace& outbox, std::string_view email, int message);

  // The substitution list of the first quote (what follow_up applies to the template).
  SubstitutionList substitutions();

 private:
  std::any m_owner;
  std::string m_negocio;
  std::vector<std::uint32_t> m_quotes;
  std::string m_symbol;
  int m_fax;
  int m_type;
  int m_quote_mode;
  std::string m_cc1, m_cc2;
  const QuoteTables* m_tables = nullptr;
};

}  // namespace notify

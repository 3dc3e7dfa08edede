/*
 * Sends the follow-up mails of a business's quotes and records the outcome of each step on the
 * quote row. FOLLOWUP walks steps 1 to 3 in that order, each through its own index of CENC_RES. It
 * hands each due quote to QuoteMailBuilder::follow_up and then stamps the row. follow_up_is_due
 * decides the timing by comparing texts rather than dates.
 */
#include "notify/followup/followup.h"

#include "base/date.h"
#include "base/text.h"
#include "data/record_lock.h"

namespace notify {

bool follow_up_is_due(std::string_view due_date, std::string_view due_time, std::string_view today,
                      std::string_view now) {
  // Date and time are joined first and trimmed after, so a step with both blank gives "", and ""
  // is never greater than the current text.
  const std::string due = data::ALLTRIM(std::string(due_date) + std::string(due_time));
  const std::string current = std::string(today) + std::string(now);
  // The current text is cut to the due text's length. With a due text of D plus "14:30" and a
  // current text of D plus "14:29:59", "D14:30" is compared with "D14:29", so the step is not due
  // yet.
  return due.compare(current.substr(0, std::min(due.size(), current.size()))) <= 0;
}

void FOLLOWUP(const FollowUpContext& context) {
  data::WDBTable& quotes = context.tables.CENC_RES;
  const std::string negocio = data::ALLTRIM(context.negocio);
  const std::string today = data::DTOS(context.clock.today());
  for (int step = 1; step <= 3; ++step) {
    const std::string n = std::to_string(step);
    const std::string state_field = "FOLLOW" + n;
    quotes.set_order(state_field);
    // The key is the business padded to 15 plus the state "1", so the scan covers only this
    // business's pending rows. It ends at the first row that leaves either condition.
    quotes.Seek(data::Value(data::PADR(negocio, 15) + "1"));
    while (!quotes.Eof() && data::ALLTRIM(quotes.get("NEGOCIO").text()) == negocio &&
           quotes.get(state_field).number() == 1) {
      // Changing the state moves the row within the order: note the row after it first.
      const std::uint32_t recno = quotes.RecNo();
      quotes.Skip(1);
      const std::uint32_t next = quotes.Eof() ? 0 : quotes.RecNo();
      quotes.GoTo(recno);

      const std::string stamp = data::DTOC(context.clock.today()) + " " + context.clock.time_of_day();
      const std::string email = data::ALLTRIM(quotes.get("EMAIL").text());
      // A quote without an address is set to 9 so that it leaves the pending order and is not
      // tried again.
      if (email.empty()) {
        data::RecordLock lock{quotes};
        quotes.put(state_field, data::Value(9));
        quotes.put("X_FOLLOW" + n, data::Value(stamp));
        lock.commit();
      } else {
        const data::Value due_date = quotes.get("D_FOLLOW" + n);
        const std::string due_day = data::DTOS(due_date.is_date() ? due_date.date() : data::Date{});
        if (follow_up_is_due(due_day, quotes.get("H_FOLLOW" + n).text(), today, context.clock.time_of_day())) {
          // The builder gets only this quote's record number. Step 1 sends message 2, step 2
          // message 3 and step 3 message 4.
          QuoteMailBuilder builder({}, negocio, {recno}, context.currency_symbol, 1, 0, 1);
          builder.set_tables(context.tables);
          builder.set_copies(context.cc1, context.cc2);
          const data::Result<QueuedMessage> queued = builder.follow_up(context.outbox, email, step + 1);
          // Building the mail moves CENC_RES, so the quote row is made current again before it is
          // changed.
          quotes.GoTo(recno);
          if (!queued) {
            // A failure leaves the state at 1, so the step is retried on the next cycle.
            if (context.status) context.status("Error: " + queued.error().text);
          } else {
            data::RecordLock lock{quotes};
            quotes.put(state_field, data::Value(2));
            quotes.put("X_FOLLOW" + n, data::Value(stamp));
            if (step == 3) quotes.put("ESTADO", data::Value(2));
            lock.commit();
          }
        }
      }
      if (next == 0) break;
      quotes.GoTo(next);
    }
  }
}

}  // namespace notify

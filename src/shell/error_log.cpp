/*
 * Writes an error to the shared tables or sends it to the mail server. write_error_row and
 * queue_error_mail follow the same order: keep the current work area, open the table, check every
 * field to be written, append a record, put the fields and release the lock. Their AreaScope puts
 * the previous work area back on return, including on a throw. send_error_mail instead opens its
 * own mail connection, sends and disconnects, and returns the connect's negative code without
 * trying to send.
 */
#include "shell/error_log.h"

#include <initializer_list>
#include <memory>
#include <string_view>

#include "data/record_change.h"
#include "base/runtime_error.h"
#include "data/use_table.h"
#include "base/value.h"
#include "data/wdbtable.h"

namespace shell {
namespace {

// A row is appended only once every field it needs is known to exist: an append that failed
// half-way would leave a blank row that other programs of the suite would read.
void require_fields(const data::WDBTable& table, std::string_view table_name,
                    std::initializer_list<std::string_view> fields) {
  for (std::string_view field : fields) {
    // A field position of 0 is taken as missing; every name is checked before the caller appends,
    // so a missing field throws with no row added.
    if (table.FieldPos(field) == 0) {
      throw data::RuntimeError("FieldPut", "DBFCDX", std::string(table_name) + " has no field " + std::string(field));
    }
  }
}

}  // namespace

void write_error_row(data::TableSession& session, std::any owner, const data::Date& date, const std::string& time,
                     const std::string& DESCRIP, const std::string& DETALLE) {
  // Restores the caller's current work area on every exit, including a throw from USE or from the
  // field check.
  data::AreaScope restore(session.areas(), session.areas().current());
  const std::unique_ptr<data::WDBTable> log = data::USE(session, std::move(owner), "ERROR", "ERROR");
  require_fields(*log, "ERROR", {"FECHA", "HORA", "DESCRIP", "DETALLE"});
  // Called after USE, so the new record belongs to the table just opened; every put below goes
  // into it.
  data::ADD_NEW_REC(session);
  log->put("FECHA", data::Value(date));
  log->put("HORA", data::Value(time));
  log->put("DESCRIP", data::Value(DESCRIP));
  log->put("DETALLE", data::Value(DETALLE));
  // Each put between the append and this call lands in the still-locked new row.
  data::unlock_for_modify(session, log->Area);
}

void queue_error_mail(data::TableSession& session, std::any owner, const ErrorMail& mail) {
  data::AreaScope restore(session.areas(), session.areas().current());
  const std::unique_ptr<data::WDBTable> outbox = data::USE(session, std::move(owner), "E_MSGS", "E_MSGS");
  // All nine names are checked, the two flag fields included, because each of them is written
  // below.
  require_fields(*outbox,
                 "E_MSGS", {"FECHA", "HORA", "TO_USER", "SUBJECT", "BODY", "USERNAME", "USERADDR", "ENVIADO", "LISTO"});
  data::ADD_NEW_REC(session);
  outbox->put("FECHA", data::Value(mail.date));
  outbox->put("HORA", data::Value(mail.time));
  outbox->put("TO_USER", data::Value(mail.to));
  outbox->put("SUBJECT", data::Value(mail.subject));
  outbox->put("BODY", data::Value(mail.body));
  outbox->put("USERNAME", data::Value(mail.sender_name));
  outbox->put("USERADDR", data::Value(mail.sender_address));
  // The flag values are written before the unlock, together with the rest of the row.
  outbox->put("ENVIADO", data::Value(0));
  outbox->put("LISTO", data::Value(1));
  data::unlock_for_modify(session, outbox->Area);
}

int send_error_mail(transport::MailEngineState& engine, const transport::MailAccount& account,
                    const std::filesystem::path& program_folder, const ErrorMail& mail) {
  transport::MailContext context{engine, account, program_folder, {}, {}};
  // A negative result means no connection was made; nothing is sent or disconnected then.
  const int connected = transport::CONNECTSEE(context, true, true);
  if (connected < 0) return connected;
  const int sent = transport::SENDMAILQUARVELT(context, mail.to, "", "", mail.subject, mail.body, "", "", "",
                                               std::nullopt, 1, mail.sender_address, mail.sender_name);
  // Runs whatever the send returned, so a failed send does not leave the connection open.
  transport::DISCONNECTSEE(context);
  return sent;
}

}  // namespace shell

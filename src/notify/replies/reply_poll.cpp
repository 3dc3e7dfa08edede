/*
 * Fetches replies from the programmable mailboxes and analyses them through a disk spool, so a
 * message is never only in memory between the server and the analysis. RESPONDER first drains what
 * the spool still holds. Then, for each active MAIL_P row, it connects by POP3 or IMAP, and for
 * each message it fetches it, stores it in the spool, deletes it on the server and only then
 * analyses it. analyse_entry wraps each analysis in the spool's begin, finish and failed steps.
 * Status fields 501, 505 and 506 and the trace labels report progress to the Center.
 */
#include "notify/replies/reply_poll.h"

#include <exception>
#include <optional>

#include "base/text.h"
#include "base/value.h"
#include "notify/replies/reply_text.h"
#include "transport/engine_codes.h"
#include "transport/message_reader.h"
#include "transport/see_engine.h"

namespace notify::replies {

namespace {

constexpr int kFieldStatus = 501;
constexpr int kFieldLastCode = 505;
constexpr int kFieldLastCodeAt = 506;

// Right-aligns the code in 10 characters: -5 becomes eight spaces followed by "-5".
std::string code_text(int code) { return data::PADL(std::to_string(code), 10); }

// The mailbox row of a spooled message, found again by business and user.
std::optional<Mailbox> find_mailbox(data::WDBTable& MAIL_P, const SpoolMailbox& spooled) {
  MAIL_P.set_order("MAIL_P");
  // The trimmed fields are compared again after the seek, so a row found under the padded key
  // whose trimmed values differ yields no mailbox.
  if (!MAIL_P.Seek(data::Value(data::PADR(spooled.negocio, 15) + data::PADR(spooled.casillero, 60)))) return std::nullopt;
  Mailbox mailbox = mailbox_of(MAIL_P);
  if (mailbox.negocio != spooled.negocio || mailbox.casillero != spooled.casillero) return std::nullopt;
  return mailbox;
}

// Analyses one spool entry once more; true when it is dealt with (answered or ignored).
bool analyse_entry(PollContext& c, const SpoolEntry& entry, const Mailbox* known_mailbox) {
  // An empty optional means the entry already failed twice; an error means the attempt could not
  // be begun. Neither case counts as dealt with.
  data::Result<std::optional<SpoolEntry>> begun = c.spool.begin(entry);
  if (!begun) {
    c.log("Respuestas: " + begun.error().text);
    return false;
  }
  if (!*begun) {
    c.log("Respuestas: mensaje " + entry.id + " falló dos veces; queda en FAILED");
    return false;
  }
  const SpoolEntry& attempt = **begun;
  std::string reason;
  // Any exception from reading the entry, finding the mailbox or running the analysis becomes the
  // reason below, and the entry is moved to failed.
  try {
    data::Result<std::pair<SpoolMailbox, std::string>> stored = c.spool.read(attempt);
    if (!stored) throw std::runtime_error(stored.error().text);
    std::optional<Mailbox> mailbox;
    if (known_mailbox)
      mailbox = *known_mailbox;
    else
      mailbox = find_mailbox(c.MAIL_P, stored->first);
    if (!mailbox) throw std::runtime_error("el buzón " + stored->first.casillero + " ya no existe");
    data::Result<std::string> text = transport::read_message_text(stored->second);
    ReplyResult result;
    // A message that cannot be decoded is finished as Ignored, not failed, so it is not tried
    // again.
    if (!text) {
      result = {ReplyOutcome::Ignored, "no es un mensaje: " + text.error().text};
    } else {
      // Text longer than kMaxReplyText is cut to that length before the analysis.
      if (text->size() > kMaxReplyText) text->resize(kMaxReplyText);
      result = c.analyse(*mailbox, *text);
    }
    if (result.outcome != ReplyOutcome::Answered)
      c.log("Respuestas " + mailbox->casillero + ": mensaje " + attempt.id + " sin respuesta: " + result.reason);
    // A finish that fails is only logged; the entry still counts as dealt with.
    if (auto done = c.spool.finish(attempt); !done) c.log("Respuestas: " + done.error().text);
    return true;
  } catch (const std::exception& error) {
    reason = error.what();
  }
  c.field(kFieldStatus, "Error analizando respuesta: " + reason);
  c.log("Respuestas: mensaje " + attempt.id + " (intento " + std::to_string(attempt.attempts) + "): " + reason);
  if (auto moved = c.spool.failed(attempt); !moved) c.log("Respuestas: " + moved.error().text);
  return false;
}

bool ensure_mime() {
  // Decoding needs the MIME library set up, which attaching an engine does; a spare one serves when
  // the poll has none loaded.
  transport::SeeEngine engine;
  return engine.seeAttach(1, transport::kSeeAttachValue) >= 0;
}

}  // namespace

Mailbox mailbox_of(const data::WDBTable& MAIL_P) {
  Mailbox m;
  m.negocio = data::ALLTRIM(MAIL_P.get("NEGOCIO").text());
  m.casillero = data::ALLTRIM(MAIL_P.get("CASILLERO").text());
  m.password = data::ALLTRIM(MAIL_P.get("PASSWORD").text());
  m.host = data::ALLTRIM(MAIL_P.get("HOST").text());
  m.descrip = data::ALLTRIM(MAIL_P.get("DESCRIP").text());
  m.imap = static_cast<int>(MAIL_P.get("IMAP").number());
  m.port_in = static_cast<int>(MAIL_P.get("PORT_IN").number());
  m.tipo = static_cast<int>(MAIL_P.get("TIPO").number());
  return m;
}

PollCounts drain_spool(PollContext& c) {
  PollCounts counts;
  const std::vector<SpoolEntry> entries = c.spool.pending();
  // With nothing pending, no MIME setup is attempted.
  if (entries.empty()) return counts;
  ensure_mime();
  for (const SpoolEntry& entry : entries) {
    if (analyse_entry(c, entry, nullptr))
      ++counts.analysed;
    else
      ++counts.failed;
  }
  return counts;
}

PollCounts RESPONDER(PollContext& c) {
  // The spool is drained before any connection, so messages left by an interrupted run are
  // analysed before new ones are fetched.
  PollCounts counts = drain_spool(c);
  c.MAIL_P.set_order("MAIL_P");
  for (c.MAIL_P.GoTop(); !c.MAIL_P.Eof(); c.MAIL_P.Skip()) {
    c.trace("1");
    if (c.MAIL_P.get("INACTIVO").number() == 1) continue;
    // Another mail connection of the process is open, so the remaining mailboxes wait for the next
    // poll.
    if (!c.engine.XSEECONNECTED.is_empty()) break;
    const Mailbox mailbox = mailbox_of(c.MAIL_P);
    // The row number is kept because the analysis can move MAIL_P; the loop returns to this row
    // before Skip.
    const std::uint32_t mailbox_row = c.MAIL_P.RecNo();

    // Every port is the mailbox's own (PORT_IN; 0 keeps the protocol's usual one). The tunnel fields
    // D_STUNNEL, IP_PROXY and PORT_PROXY are not used: the engine makes the TLS itself.
    transport::MailAccount account = c.account;
    // A PORT_IN of zero or less leaves the port unset.
    account.XEMAIL_POP3_PORT = mailbox.port_in > 0 ? std::optional<int>(mailbox.port_in) : std::nullopt;
    transport::MailContext mail{c.engine, account, {}, {}, c.load_engine};
    int code = 0;
    // IMAP 0 goes through CONNECTPOP3. Any other value loads the engine first: 1 sets the port and
    // connects by plain IMAP, and every other value connects by IMAP over TLS.
    if (mailbox.imap == 0) {
      code = transport::CONNECTPOP3(mail, true, true, mailbox.casillero, mailbox.password, mailbox.host);
    } else if (!transport::LOADSEE(mail, true)) {
      code = transport::kEngineNotLoaded;
    } else {
      transport::SeeEngine& engine = *c.engine.XSEE32LIB;
      if (mailbox.imap == 1) {
        engine.seeIntegerParam(0, transport::kImapPort, mailbox.port_in);
        code = engine.seeImapConnect(0, mailbox.host, mailbox.casillero, mailbox.password);
      } else {
        code = engine.seeImapConnectSSL(0, 0, mailbox.port_in, mailbox.host, mailbox.casillero, mailbox.password,
                                        std::nullopt);
      }
      // A non-negative code is the connection and is stored in XSEECONNECTED; on failure the
      // engine is freed.
      if (code >= 0) {
        c.engine.XSEECONNECTED = data::Value(code);
      } else {
        transport::FREESEE(mail);
      }
    }
    // A failed connection writes the message, the code and the time, then moves on to the next
    // mailbox.
    if (code < 0) {
      c.trace("1-1");
      c.field(kFieldStatus, "Error conectando POP3 " + mailbox.descrip);
      c.field(kFieldLastCode, code_text(code));
      c.field(kFieldLastCodeAt, c.now_text());
      c.trace("1-2");
      continue;
    }
    c.trace("2");
    c.field(kFieldStatus, "Chequeando POP3 " + mailbox.descrip);
    c.trace("3");
    transport::SeeEngine& engine = *c.engine.XSEE32LIB;
    const int count = engine.seeGetEmailCount(0);
    c.trace("4");
    bool end_poll = false;
    for (int i = 1; i <= count && !end_poll; ++i) {
      c.trace("4-1");
      engine.seeGetEmailSize(0, i);
      std::string raw;
      const int fetched = engine.seeGetEmailRaw(0, i, raw);
      c.trace("4-2");
      if (fetched < 0) {
        // Left on the server: the next poll fetches it again.
        c.field(kFieldStatus, "Error leyendo mail: " + std::to_string(fetched));
        c.field(kFieldLastCode, code_text(fetched));
        c.field(kFieldLastCodeAt, c.now_text());
        break;
      }
      ++counts.fetched;
      // The message is on disk before its server copy is deleted, so a stop at any point leaves at
      // least one copy.
      data::Result<SpoolEntry> stored = c.spool.store({mailbox.negocio, mailbox.casillero}, raw);
      if (!stored) {
        // Not on disk, so not deleted on the server either.
        c.field(kFieldStatus, "Error guardando mail: " + stored.error().text);
        c.log("Respuestas: " + stored.error().text);
        break;
      }
      if (c.on_message) c.on_message("stored");
      c.trace("4-3");
      const int deleted = engine.seeDeleteEmail(0, i);
      if (deleted < 0) {
        // The spooled copy is dropped because the server still has the message and the next poll
        // fetches it again.
        c.spool.forget(*stored);
        c.field(kFieldStatus, "Error borrando mail: " + std::to_string(deleted));
        c.field(kFieldLastCode, code_text(deleted));
        c.field(kFieldLastCodeAt, c.now_text());
        // A failed deletion ends the whole poll, not only this mailbox.
        end_poll = true;
        break;
      }
      if (c.on_message) c.on_message("deleted");
      c.trace("4-4");
      // A message the spool already knew was analysed before; only its server copy was left.
      if (stored->attempts == 0) {
        if (analyse_entry(c, *stored, &mailbox))
          ++counts.analysed;
        else
          ++counts.failed;
      }
      // The analysis can move MAIL_P, so the outer loop's order and row are restored before the
      // next message.
      c.MAIL_P.set_order("MAIL_P");
      c.MAIL_P.GoTo(mailbox_row);
      if (c.on_message) c.on_message("analysed");
      c.trace("4-5");
    }
    c.trace("5");
    // Each mailbox has its own connection, closed here before the row is restored and the loop
    // moves on.
    transport::DISCONNECTSEE(mail);
    c.MAIL_P.set_order("MAIL_P");
    c.MAIL_P.GoTo(mailbox_row);
    if (end_poll) break;
    c.field(kFieldStatus, "Idle...");
    c.trace("6");
  }
  c.trace("7");
  return counts;
}

}  // namespace notify::replies

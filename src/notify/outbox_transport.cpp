/*
 * Adapts the outbox dispatch step to the mail operations on the program's engine globals. connect
 * opens the engine connection, send is called once per row and hands its fields to
 * SENDMAILQUARVELT, and disconnect closes the connection. refused_copies reads the recipients the
 * engine refused. ProgramClock forwards the running program's XDATE() and XTIME().
 */
#include "notify/outbox_transport.h"

#include <optional>

#include "startup/clock_globals.h"

namespace notify {

int MailOperationsTransport::connect() { return transport::CONNECTSEE(m_mail, true, true); }

int MailOperationsTransport::send(const OutboxMessage& m) {
  // The header lines of the connection, with this row's Message-ID among them.
  if (!m.message_id.empty() && m_mail.engine.XSEE32LIB) {
    transport::SeeEngine& engine = *m_mail.engine.XSEE32LIB;
    engine.seeIntegerParam(0, transport::kHeaderMode, 1);
    engine.seeStringParam(0, transport::kExtraHeaderLine, "X-Priority: Normal");
    engine.seeStringParam(0, transport::kExtraHeaderLine, "X-Sender: QUARVELT Hotel Software");
    engine.seeStringParam(0, transport::kExtraHeaderLine, "Message-ID: " + m.message_id);
    engine.seeIntegerParam(0, transport::kHeaderMode, 2);
  }
  std::string attachments = m.attachments;
  // Full paths: the mail operations keep a full path whatever the attachment folder.
  for (const std::string& extra : m.extra_attachments) {
    // A comma goes in only when there is already a name: row "a.pdf" plus extra "C:\x\b.txt" gives
    // "a.pdf,C:\x\b.txt", while an empty row list gives "C:\x\b.txt".
    if (!attachments.empty()) attachments += ',';
    attachments += extra;
  }
  std::optional<std::string_view> folder;
  if (!m.attachment_folder.empty()) folder = m.attachment_folder;
  return transport::SENDMAILQUARVELT(m_mail, m.to, m.cc1, m.cc2, m.subject, m.body, m.images, "", attachments,
                                     folder, m.delete_attachments, m.sender_address, m.sender_name);
}

void MailOperationsTransport::disconnect() { transport::DISCONNECTSEE(m_mail); }

std::string MailOperationsTransport::refused_copies() const {
  // Empty when no engine is loaded.
  return m_mail.engine.XSEE32LIB ? m_mail.engine.XSEE32LIB->refused_recipients() : std::string();
}

data::Date ProgramClock::today() const { return startup::XDATE(); }

std::string ProgramClock::time_of_day() const { return startup::XTIME(); }

}  // namespace notify

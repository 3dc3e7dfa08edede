#include "notify/outbox_dispatch.h"

#include <cstdio>
#include <system_error>

#include "base/date.h"
#include "base/number_format.h"
#include "data/record_lock.h"
#include "base/text.h"
#include "notify/outbox_message_id.h"

namespace notify {

namespace {

// At most this many send attempts in one pass, so one cycle never stays long in the SMTP server.
constexpr int kMaxAttemptsPerPass = 10;
// The failure that gives a row up.
constexpr int kGiveUpAfterFailures = 5;

// Puts in_sending back to 0 and closes an open connection however the step ends, a thrown
// RuntimeError included: a flag left at 1 would stop every later cycle at its first line.
class PassGuard {
 public:
  PassGuard(const DispatchContext& context) : m_context(context) {}
  ~PassGuard() {
    if (m_connected) m_context.transport.disconnect();
    m_context.in_sending = 0;
  }
  PassGuard(const PassGuard&) = delete;
  PassGuard& operator=(const PassGuard&) = delete;
  void set_connected(bool connected) { m_connected = connected; }

 private:
  const DispatchContext& m_context;
  bool m_connected = false;
};

std::string text_of(const data::WDBTable& table, std::string_view field) {
  const data::Value value = table.get(field);
  return value.is_text() ? value.text() : std::string();
}

long number_of(const data::WDBTable& table, std::string_view field) {
  const data::Value value = table.get(field);
  return value.is_number() ? static_cast<long>(value.number()) : 0;
}

// The engine code as the outbox row and field 505 show it: decimal, right-aligned in 10.
std::string code_in_ten(int code) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d", code);
  return text;
}

std::string now_text(const data::Clock& clock) { return data::DTOC(clock.today()) + " " + clock.time_of_day(); }

void show_counters(const DispatchContext& c) {
  c.host.set_field_text(kFieldSent, data::format_picture(c.nSent, "9,999,999,999"));
  c.host.set_field_text(kFieldErrors, data::format_picture(c.nError, "9,999,999,999"));
}

// The rows counted in "Pendientes:": every row whose ENVIADO is 0, ready or not. The seek lands
// on the first of them, so sent and given-up rows are never read.
long long count_waiting(data::WDBTable& msgs) {
  long long count = 0;
  msgs.Seek(data::Value("0"));
  while (!msgs.Eof() && number_of(msgs, "ENVIADO") == 0) {
    ++count;
    msgs.Skip();
  }
  return count;
}

data::Result<std::filesystem::path> resolve_folder(const DispatchContext& c, std::string_view stored) {
  static const data::WindowsPathMap kNone;
  return (c.windows_paths ? *c.windows_paths : kNone).resolve(c.folder, stored);
}

// Where an E2_MSGS file is: a full path as it is (through the Windows table when it has a drive
// letter or a share); a relative one in the program folder (names like "TEMP\T1234567.XLSX"), else
// beside the row's own attachments.
data::Result<std::string> extra_attachment_path(const DispatchContext& c, const std::string& name,
                                                const std::filesystem::path& attachment_folder) {
  std::error_code ec;
  data::Result<std::filesystem::path> found = resolve_folder(c, name);
  if (!found) return found.error();
  std::filesystem::path path = std::filesystem::absolute(*found, ec);
  const bool is_relative = !data::is_windows_absolute(name) && name.front() != '/';
  if (is_relative && !std::filesystem::exists(path, ec)) {
    const std::filesystem::path beside = attachment_folder.empty() ? c.folder.find("HTML/" + name)
                                                                   : data::find_case_insensitive(attachment_folder, name);
    if (std::filesystem::exists(beside, ec)) path = std::filesystem::absolute(beside, ec);
  }
  return path.string();
}

// The ARCHIVO names of the E2_MSGS rows of the current outbox row. Rows without a message key
// (plain error reports) have none: a blank key would match every blank E2_MSGS row.
data::Result<std::vector<std::string>> extra_attachments(const DispatchContext& c,
                                                         const std::filesystem::path& attachment_folder) {
  std::vector<std::string> files;
  const std::string negocio = text_of(c.E_MSGS2, "NEGOCIO");
  const std::string mail = text_of(c.E_MSGS2, "MAIL");
  if (data::ALLTRIM(mail).empty()) return files;
  data::WDBTable& extras = c.E2_MSGS;
  extras.Seek(data::Value(negocio + mail));
  while (!extras.Eof() && data::exact_equals(text_of(extras, "NEGOCIO"), negocio) &&
         data::exact_equals(text_of(extras, "MAIL"), mail)) {
    const std::string name = data::ALLTRIM(text_of(extras, "ARCHIVO"));
    if (!name.empty()) {
      data::Result<std::string> path = extra_attachment_path(c, name, attachment_folder);
      if (!path) return path.error();
      files.push_back(std::move(*path));
    }
    extras.Skip();
  }
  return files;
}

// An attachment list stored with a trailing comma would name an empty file; that one comma goes,
// in the row too, so the log shows what was sent.
std::string attachments_without_trailing_comma(data::WDBTable& msgs) {
  std::string attachments = data::ALLTRIM(text_of(msgs, "HTML_ATTCH"));
  if (!attachments.empty() && attachments.back() == ',') {
    attachments.pop_back();
    data::RecordLock lock{msgs};
    msgs.put("HTML_ATTCH", data::Value(attachments));
    lock.commit();
  }
  return attachments;
}

OutboxMessage message_of_row(const DispatchContext& c, std::string attachments, std::string_view site) {
  data::WDBTable& msgs = c.E_MSGS2;
  OutboxMessage m;
  const data::Value fecha = msgs.get("FECHA");
  m.message_id = outbox_message_id(
      site, OutboxRowIdentity{msgs.RecNo(), fecha.is_date() ? fecha.date() : data::Date{}, text_of(msgs, "HORA"),
                              text_of(msgs, "MAIL")});
  m.to = data::ALLTRIM(text_of(msgs, "TO_USER"));
  m.cc1 = data::ALLTRIM(text_of(msgs, "CC1"));
  m.cc2 = data::ALLTRIM(text_of(msgs, "CC2"));
  m.subject = data::ALLTRIM(text_of(msgs, "SUBJECT"));
  const std::string body_file = data::ALLTRIM(text_of(msgs, "HTML_FILE"));
  if (!body_file.empty()) {
    m.body = "@" + body_file;
    m.images = data::ALLTRIM(text_of(msgs, "HTML_EMBED"));
  } else {
    m.body = data::ALLTRIM(text_of(msgs, "BODY"));
  }
  m.attachments = std::move(attachments);
  m.delete_attachments = static_cast<int>(number_of(msgs, "HTML_DEL_A"));
  m.sender_address = text_of(msgs, "USERADDR");
  m.sender_name = text_of(msgs, "USERNAME");
  return m;
}

// `reason`, when given, is the status text instead of the engine code's.
void record_failure(const DispatchContext& c, int code, const std::string& reason = "") {
  if (c.outcome) {
    c.outcome->has_failed = true;
    c.outcome->error = reason.empty() ? "Error in Connection: " + std::to_string(code) : reason;
  }
  data::WDBTable& msgs = c.E_MSGS2;
  {
    data::RecordLock lock{msgs};
    const long failures = number_of(msgs, "ERR_COUNT") + 1;
    msgs.put("ERR_COUNT", data::Value(failures));
    msgs.put("ERR_TEXT", data::Value(code_in_ten(code)));
    if (failures >= kGiveUpAfterFailures) msgs.put("ENVIADO", data::Value(2));
    lock.commit();
  }
  if (!reason.empty()) {
    c.host.set_field_text(kFieldStatus, reason);
  } else if (!c.host.is_main_iconic()) {
    c.host.set_field_text(kFieldStatus, "Error in Connection: " + std::to_string(code));
  }
  ++c.nError;
  c.host.set_field_text(kFieldLastCode, code_in_ten(code));
  c.host.set_field_text(kFieldLastCodeAt, now_text(c.clock));
}

// `refused` names the copy recipients the server refused; the others got the message, so the row
// is sent all the same and the refusal is only recorded.
void record_success(const DispatchContext& c, const std::string& refused) {
  data::WDBTable& msgs = c.E_MSGS2;
  data::RecordLock lock{msgs};
  msgs.put("ENVIADO", data::Value(1));
  msgs.put("F_ENVIO", data::Value(c.clock.today()));
  msgs.put("H_ENVIO", data::Value(c.clock.time_of_day()));
  if (!refused.empty()) msgs.put("ERR_TEXT", data::Value("Refused: " + refused));
  lock.commit();
}

void show_sending(const DispatchContext& c) {
  if (c.host.is_main_iconic()) {
    c.host.set_main_title("Sending...");
  } else {
    const data::WDBTable& msgs = c.E_MSGS2;
    const data::Value fecha = msgs.get("FECHA");
    c.host.set_field_text(kFieldStatus, "Sending: " + data::ALLTRIM(text_of(msgs, "SUBJECT")) + " " +
                                            data::DTOC(fecha.is_date() ? fecha.date() : data::Date{}) + " " +
                                            text_of(msgs, "HORA") + " " + text_of(msgs, "TO_USER"));
  }
  c.host.repaint();
}

}  // namespace

void dispatch_outbox(const DispatchContext& c) {
  PassGuard guard{c};
  data::WDBTable& msgs = c.E_MSGS2;

  const long long waiting = count_waiting(msgs);
  if (c.outcome) c.outcome->waiting = waiting;
  c.host.set_field_text(kFieldPending, data::format_picture(static_cast<double>(waiting), "999,999,999"));
  if (waiting == 0) return;

  const auto is_stopping = [&c] { return c.stop != nullptr && c.stop->is_requested(); };
  if (is_stopping()) return;
  c.host.trace("8");
  const int connected = c.transport.connect();
  if (connected < 0) {
    c.host.set_field_text(kFieldStatus, "Error conectando SMTP!: " + data::ALLTRIM(c.XEMAILHOST) + " " +
                                            data::ALLTRIM(c.XEMAILADDR));
    c.host.set_field_text(kFieldLastCode, code_in_ten(connected));
    c.host.set_field_text(kFieldLastCodeAt, now_text(c.clock));
    if (c.outcome) {
      c.outcome->has_failed = true;
      c.outcome->error = "Error conectando SMTP!: " + data::ALLTRIM(c.XEMAILHOST) + " (" + std::to_string(connected) + ")";
    }
    return;
  }
  guard.set_connected(true);

  c.host.trace("9");
  c.host.set_field_text(kFieldPending, data::format_picture(static_cast<double>(waiting), "999,999,999"));
  const std::string site = site_tag(c.folder.root());
  int attempts = 0;
  long long sent = 0;
  while (true) {
    // Every round seeks again: a failed row keeps its place at the head of the ready rows.
    msgs.Seek(data::Value("01"));
    c.host.heartbeat();
    if (msgs.Eof() || number_of(msgs, "ENVIADO") != 0 || number_of(msgs, "LISTO") != 1) break;

    show_sending(c);
    // The row's folders as this machine sees them; one that cannot be found fails the row.
    const std::string stored_folder = data::ALLTRIM(text_of(msgs, "HTML_D_ATT"));
    data::Result<std::filesystem::path> attachment_folder =
        stored_folder.empty() ? data::Result<std::filesystem::path>(std::filesystem::path())
                              : resolve_folder(c, stored_folder);
    data::Result<std::vector<std::string>> extras =
        attachment_folder ? extra_attachments(c, *attachment_folder)
                          : data::Result<std::vector<std::string>>(attachment_folder.error());
    if (!extras) {
      ++attempts;
      record_failure(c, extras.error().code, extras.error().text);
      break;
    }
    c.host.multitask(1000);

    if (is_stopping()) break;
    c.host.trace("9-1");
    OutboxMessage message = message_of_row(c, attachments_without_trailing_comma(msgs), site);
    if (!attachment_folder->empty()) message.attachment_folder = attachment_folder->string();
    message.extra_attachments = std::move(*extras);
    const int result = c.transport.send(message);
    c.host.trace("9-2");
    ++attempts;

    if (result < 0 && is_stopping()) break;  // Cut short by the stop: the row waits as it was.
    if (result < 0) {
      // The batch stops here: the rows behind a failing one wait for the next cycle.
      record_failure(c, result);
      break;
    }
    record_success(c, c.transport.refused_copies());
    ++sent;
    if (c.outcome) {
      c.outcome->sent = static_cast<int>(sent);
      c.outcome->waiting = waiting - sent;
    }
    c.host.set_field_text(kFieldPending, data::format_picture(static_cast<double>(waiting - sent), "999,999,999"));
    c.host.repaint();
    ++c.nSent;
    if (!c.host.is_main_iconic()) {
      c.host.set_field_text(kFieldStatus, "Idle...");
      c.host.repaint();
    } else {
      c.host.set_main_title("Idle...");
    }
    show_counters(c);
    if (attempts >= kMaxAttemptsPerPass || is_stopping()) break;
  }

  if (c.host.is_main_iconic()) {
    c.host.set_main_title("Idle...");
  } else {
    c.host.set_main_title("Mail-Server Quarvelt");
    c.host.set_field_text(kFieldStatus, "Esperando...");
  }
  c.host.trace("10");
  guard.set_connected(false);
  c.transport.disconnect();
  c.host.trace("11");
  c.in_sending = 0;
  show_counters(c);
}

DirectSend ENVIA_MAIL(const DispatchContext& c, std::uint32_t recno) {
  DirectSend outcome;
  PassGuard guard{c};
  if (c.transport.connect() < 0) {
    outcome.messages.push_back("Error conectando SMTP");
    return outcome;
  }
  guard.set_connected(true);
  data::WDBTable& msgs = c.E_MSGS2;
  msgs.GoTo(recno);
  if (msgs.Eof()) {
    outcome.messages.push_back("Error enviando mail");
  } else {
    outcome.messages.push_back("Enviando email a: " + data::ALLTRIM(text_of(msgs, "TO_USER")));
    const std::string stored_folder = data::ALLTRIM(text_of(msgs, "HTML_D_ATT"));
    data::Result<std::filesystem::path> attachment_folder =
        stored_folder.empty() ? data::Result<std::filesystem::path>(std::filesystem::path())
                              : resolve_folder(c, stored_folder);
    data::Result<std::vector<std::string>> extras =
        attachment_folder ? extra_attachments(c, *attachment_folder)
                          : data::Result<std::vector<std::string>>(attachment_folder.error());
    if (!extras) {
      record_failure(c, extras.error().code, extras.error().text);
      outcome.messages.push_back("Error enviando mail");
    } else {
      OutboxMessage message =
          message_of_row(c, attachments_without_trailing_comma(msgs), site_tag(c.folder.root()));
      if (!attachment_folder->empty()) message.attachment_folder = attachment_folder->string();
      message.extra_attachments = std::move(*extras);
      const int result = c.transport.send(message);
      if (result < 0) {
        record_failure(c, result);
        outcome.messages.push_back("Error enviando mail");
      } else {
        record_success(c, c.transport.refused_copies());
        ++c.nSent;
        outcome.sent = true;
        outcome.messages.push_back("email enviado correctamente...");
      }
    }
  }
  guard.set_connected(false);
  c.transport.disconnect();
  c.in_sending = 0;
  return outcome;
}

}  // namespace notify

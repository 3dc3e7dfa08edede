/*
 * Connects the Center's notification cycle to the approval kinds. Each run_*_kind builds one
 * ApprovalRun from the process settings, the Center's business and hotel name, the site clock and
 * a callback that writes the Center's status field, then hands it to one CHECK_ routine.
 * CenterOutbox turns the kinds' mail requests into the Center's own queue calls: template mails go
 * through SEND_REGLAS as a RulesMail, and text mails go through SEND_NOTIFICATION as a
 * Notification. Only the error of a failed queueing is passed back. Purchase and personnel runs
 * first load or create the site secret; when that fails, the kind still runs, with a null secret
 * and the reason in the status field.
 */
#include "notify/approvals_step.h"

#include <filesystem>
#include <optional>

#include "base/text.h"
#include "notify/approvals/approval_kinds.h"
#include "notify/mailserver.h"
#include "notify/outbox_dispatch.h"
#include "notify/outbox_queue.h"
#include "notify/valid_email.h"
#include "startup/clock_globals.h"
#include "startup/settings.h"

namespace notify {

namespace {

// The Center's outbox as the approval kinds see it.
class CenterOutbox final : public approvals::ApprovalOutbox {
 public:
  CenterOutbox(OutboxPlace place, const data::ProgramFolder& folder)
      : m_place(std::move(place)), m_folder(folder) {}

  bool VALID_EMAIL(std::string_view address) const override { return notify::VALID_EMAIL(address); }

  bool has_template(std::string_view name) const override {
    // The error_code overload keeps a filesystem failure from throwing, so an unreadable path
    // counts as no template.
    std::error_code ignored;
    return std::filesystem::is_regular_file(m_folder.find("HTML/" + std::string(name)), ignored);
  }

  data::Result<void> queue_template(const approvals::TemplateMail& mail) override {
    RulesMail rules;
    rules.negocio = mail.negocio;
    rules.hotel = mail.hotel;
    rules.to = mail.to;
    rules.subject = mail.subject;
    rules.usuario = mail.usuario;
    for (const auto& [placeholder, value] : mail.pairs) rules.pairs.push_back({placeholder, value});
    rules.template_name = mail.template_name;
    // Images are set only when the mail has some; otherwise rules.images keeps whatever RulesMail
    // starts with.
    if (!mail.images.empty()) rules.images = mail.images;
    rules.cr_tipo = mail.cr_tipo;
    data::Result<QueuedMessage> queued = SEND_REGLAS(m_place, rules);
    if (!queued) return queued.error();
    return {};
  }

  data::Result<void> queue_text(const approvals::TextMail& mail) override {
    Notification notification;
    notification.negocio = mail.negocio;
    notification.hotel = mail.hotel;
    notification.recipients = {mail.to};
    notification.subject = mail.subject;
    notification.usuario = mail.usuario;
    // Text i and title i go to slot i of the notification, so the two lists stay paired by
    // position.
    for (std::size_t i = 0; i < mail.textos.size(); ++i) {
      notification.textos[i] = mail.textos[i];
      notification.titulos[i] = mail.titulos[i];
    }
    data::Result<QueuedMessage> queued = SEND_NOTIFICATION(m_place, notification);
    if (!queued) return queued.error();
    return {};
  }

 private:
  OutboxPlace m_place;
  const data::ProgramFolder& m_folder;
};

std::string hotel_name(MAILSERVER& center) {
  // The NEGOCIOS seek key is the trimmed business padded to 15 characters, e.g. "H1" followed by
  // 13 spaces. When no row matches, the hotel name is empty.
  const std::string negocio = data::PADR(data::ALLTRIM(center.Negocio.text()), 15);
  return center.NEGOCIOS->Seek(data::Value(negocio)) ? center.NEGOCIOS->get("DESCRIP").text() : "";
}

template <typename Kind>
void run_kind(MAILSERVER& center, data::TableSession& session, bool needs_key, Kind kind) {
  const startup::Settings& settings = startup::settings();
  CenterOutbox outbox(OutboxPlace(session, settings.program_folder, settings.XEMAILNAME, settings.XEMAILADDR),
                      settings.program_folder);
  // Stays empty for requisition reminders, so their run gets a null secret pointer.
  std::optional<approvals::SiteSecret> secret;
  if (needs_key) {
    data::Result<approvals::SiteSecret> loaded =
        approvals::SiteSecret::load_or_create(settings.program_folder.root());
    if (loaded)
      secret = std::move(*loaded);
    else
      center.set_field_text(kFieldStatus, "Error: " + loaded.error().text);
  }
  // The run holds the outbox and the secret by address, and both live in this frame, so kind(run)
  // must finish before run_kind returns.
  approvals::ApprovalRun run{
      session,
      center.Negocio.text(),
      hotel_name(center),
      settings.XEMAILADDR,
      startup::XDATE(),
      startup::XTIME(),
      secret ? &*secret : nullptr,
      outbox,
      [&center](const std::string& text) { center.set_field_text(kFieldStatus, text); }};
  kind(run);
}

}  // namespace

void run_requisition_kind(MAILSERVER& center, data::TableSession& session) {
  run_kind(center, session, false, [](approvals::ApprovalRun& run) { approvals::CHECK_REQS(run); });
}

void run_purchase_kind(MAILSERVER& center, data::TableSession& session) {
  run_kind(center, session, true, [](approvals::ApprovalRun& run) { approvals::CHECK_COMPRAS(run); });
}

void run_personnel_kind(MAILSERVER& center, data::TableSession& session) {
  run_kind(center, session, true, [](approvals::ApprovalRun& run) { approvals::CHECK_ACCIONES(run); });
}

}  // namespace notify

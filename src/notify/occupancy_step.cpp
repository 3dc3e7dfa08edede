/*
 * Connects the occupancy check to the Center. CenterOutbox turns TemplateMail into RulesMail for
 * SEND_REGLAS and FileMail into Notification for SEND_NOTIFICATION, all on one OutboxPlace.
 * run_occupancy_kind builds an OccupancyRun from the Center's open tables, the settings and the
 * clock, then runs DO_CHECK once.
 */
#include "notify/occupancy_step.h"

#include "base/text.h"
#include "notify/mailserver.h"
#include "notify/occupancy/occupancy_check.h"
#include "notify/outbox_dispatch.h"
#include "notify/outbox_queue.h"
#include "notify/valid_email.h"
#include "startup/clock_globals.h"
#include "startup/settings.h"

namespace notify {

namespace {

// The Center's outbox as the occupancy mails see it.
class CenterOutbox final : public occupancy::OccupancyOutbox {
 public:
  CenterOutbox(OutboxPlace place, MAILSERVER& center) : m_place(std::move(place)), m_center(center) {}

  bool VALID_EMAIL(std::string_view address) const override { return notify::VALID_EMAIL(address); }

  data::Result<void> queue_template(const occupancy::TemplateMail& mail) override {
    RulesMail rules;
    rules.negocio = mail.negocio;
    rules.hotel = mail.hotel;
    rules.to = mail.to;
    rules.subject = mail.subject;
    rules.usuario = mail.usuario;
    rules.titulo1 = mail.titulo1;
    rules.titulo2 = mail.titulo2;
    rules.rotulo1 = mail.rotulo1;
    rules.rotulo2 = mail.rotulo2;
    for (const occupancy::Placeholder& pair : mail.pairs)
      rules.pairs.push_back({pair.placeholder, pair.value});
    rules.template_name = mail.template_name;
    // Empty images leave RulesMail's own value in place.
    if (!mail.images.empty()) rules.images = mail.images;
    rules.cr_tipo = mail.cr_tipo;
    data::Result<QueuedMessage> queued = SEND_REGLAS(m_place, rules);
    if (!queued) return queued.error();
    // A template error goes to the status field, but the mail still counts as queued, because the
    // call answers success.
    if (queued->template_error) {
      m_center.set_field_text(kFieldStatus, "Error: " + queued->template_error->text);
    }
    return {};
  }

  data::Result<void> queue_file(const occupancy::FileMail& mail) override {
    Notification notification;
    notification.negocio = mail.negocio;
    notification.hotel = mail.hotel;
    // Each notification goes to one recipient only.
    notification.recipients = {mail.to};
    notification.subject = mail.subject;
    notification.usuario = mail.usuario;
    notification.textos[0] = mail.texto1;
    notification.textos[1] = mail.texto2;
    notification.titulos[0] = mail.titulo1;
    notification.titulos[1] = mail.titulo2;
    notification.attachments = mail.attachment;
    notification.attachment_folder = mail.attachment_folder;
    notification.delete_attachments = mail.delete_after;
    data::Result<QueuedMessage> queued = SEND_NOTIFICATION(m_place, notification);
    if (!queued) return queued.error();
    return {};
  }

 private:
  OutboxPlace m_place;
  MAILSERVER& m_center;
};

}  // namespace

void run_occupancy_kind(MAILSERVER& center, data::TableSession& session) {
  const startup::Settings& settings = startup::settings();
  CenterOutbox outbox(OutboxPlace(session, settings.program_folder, settings.XEMAILNAME, settings.XEMAILADDR),
                      center);
  // A local temp setting finds TEMP inside the configured folder regardless of case; otherwise
  // TEMP is found under the program folder.
  const std::filesystem::path temp_folder =
      settings.XTEMPPATH.is_local == 1 ? data::find_case_insensitive(settings.XTEMPPATH.folder, "TEMP")
                                       : settings.program_folder.find("TEMP");
  // DEFMAIL is placed on its first row, the settings row that DO_CHECK reads CLASE_HOT from.
  center.DEFMAIL->GoTop();
  occupancy::OccupancyRun run{
      session,
      *center.DEFMAIL,
      *center.STAT_TIP,
      *center.NEGOCIOS,
      *center.CLAS_ROM,
      *center.TIPO_ROM,
      *center.F_HOTEL,
      *center.F_HOTEL4,
      center.Negocio.text(),
      startup::XDATE(),
      center.Last_Time,
      temp_folder,
      settings.program_folder.find("MAIL/MAIL_T.DAY"),
      outbox,
      [&center](const std::string& text) { center.set_field_text(kFieldStatus, text); },
      reports::XlsStamp::current()};
  // The outcome counters are not used here.
  occupancy::DO_CHECK(run);
}

}  // namespace notify

/*
 * Runs three of the Center's notification kinds. Each function reads the program settings and
 * builds the run its kind expects from the Center's business, today's date from startup::XDATE(),
 * and a callback that writes status texts into the Center's status field; two of the runs also
 * take the Center's Last_Time. It then hands that run to the kind's own routine. The minimum-stock
 * and tours kinds queue their file mails through StockOutbox, which turns each one into a generic
 * notification queued with SEND_NOTIFICATION at an outbox place built from the settings. The menus
 * kind has no outbox: it posts each message of its outcome to the status field.
 */
#include "notify/file_mail_steps.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "base/text.h"
#include "notify/mailserver.h"
#include "notify/notify_steps.h"
#include "notify/outbox_dispatch.h"
#include "notify/outbox_queue.h"
#include "notify/stock/min_max.h"
#include "notify/tours/menus.h"
#include "notify/tours/tours_mail.h"
#include "reports/tours_report.h"
#include "notify/valid_email.h"
#include "startup/clock_globals.h"
#include "startup/settings.h"

namespace notify {

namespace {

// The Center's outbox as the minimum-stock mail sees it: the generic notification with a file.
class StockOutbox final : public occupancy::OccupancyOutbox {
 public:
  explicit StockOutbox(OutboxPlace place) : m_place(std::move(place)) {}

  bool VALID_EMAIL(std::string_view address) const override { return notify::VALID_EMAIL(address); }

  // Template mails are refused with code -1, so only file mails can pass through this outbox.
  data::Result<void> queue_template(const occupancy::TemplateMail&) override {
    return data::Error{-1, "no template mail in this kind"};
  }

  // The two texts and two titles go into slots 0 and 1, and the attachment, its folder and the
  // delete flag are copied as they stand. A queuing error is passed back; the queued message
  // itself is dropped.
  data::Result<void> queue_file(const occupancy::FileMail& mail) override {
    Notification notification;
    notification.negocio = mail.negocio;
    notification.hotel = mail.hotel;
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
};

}  // namespace

// When XTEMPPATH.is_local is 1, "TEMP" is searched case-insensitively under XTEMPPATH's folder;
// otherwise it is found under the program folder.
static std::filesystem::path temp_folder_of(const startup::Settings& settings) {
  return settings.XTEMPPATH.is_local == 1 ? data::find_case_insensitive(settings.XTEMPPATH.folder, "TEMP")
                                          : settings.program_folder.find("TEMP");
}

void run_min_max_kind(MAILSERVER& center, data::TableSession& session) {
  const startup::Settings& settings = startup::settings();
  StockOutbox outbox(OutboxPlace(session, settings.program_folder, settings.XEMAILNAME, settings.XEMAILADDR));
  // This is the same choice temp_folder_of makes, written inline, so the two must be kept in step.
  const std::filesystem::path temp_folder =
      settings.XTEMPPATH.is_local == 1 ? data::find_case_insensitive(settings.XTEMPPATH.folder, "TEMP")
                                       : settings.program_folder.find("TEMP");
  // The status lambda holds the Center by reference, so the run must not outlive `center`.
  stock::MinMaxRun run{session,
                       center.Negocio.text(),
                       startup::XDATE(),
                       center.Last_Time,
                       temp_folder,
                       settings.program_folder.find("MAIL/SEND"),
                       settings.program_folder.find("MAIL/MAIL_MM.DAY"),
                       outbox,
                       [&center](const std::string& text) { center.set_field_text(kFieldStatus, text); },
                       reports::XlsStamp::current(),
                       data::ALLTRIM(settings.XLOGOFILE)};
  stock::DO_MIN_MAX(run);
}

void run_tours_kind(MAILSERVER& center, data::TableSession& session) {
  const startup::Settings& settings = startup::settings();
  StockOutbox outbox(OutboxPlace(session, settings.program_folder, settings.XEMAILNAME, settings.XEMAILADDR));
  const std::filesystem::path temp_folder = temp_folder_of(settings);
  const std::string negocio = center.Negocio.text();
  const data::Date today = startup::XDATE();
  tours::ToursMailRun run{session,
                          negocio,
                          today,
                          center.Last_Time,
                          temp_folder,
                          settings.program_folder.find("MAIL/MAIL_R.DAY"),
                          outbox,
                          [&center](const std::string& text) { center.set_field_text(kFieldStatus, text); },
                          [&session, negocio, today, temp_folder] {
                            // The steady-clock count in milliseconds is masked to 31 bits so that
                            // it fits a non-negative int32. For example, a count of 0x100000005
                            // becomes 5.
                            const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch());
                            reports::PrintEnvironment env = reports::PrintEnvironment::current();
                            // The report is written into the same temp folder the run was given.
                            env.temp_folder = temp_folder;
                            return reports::REP_ITOURS(session, negocio, today,
                                                       static_cast<std::int32_t>(ticks.count() & 0x7fffffff), env);
                          }};
  tours::DO_CHECK_TOURS(run);
}

void run_menus_kind(MAILSERVER& center, data::TableSession& session) {
  const startup::Settings& settings = startup::settings();
  std::string login;
  // The login comes from the effective user's password entry. When there is no entry, or its name
  // is empty, the USER variable is used; if both are missing, the login stays "".
  if (const passwd* pw = ::getpwuid(::geteuid())) login = pw->pw_name;
  if (login.empty() && std::getenv("USER")) login = std::getenv("USER");
  // The time is read once so that the seconds of the day and the time text describe the same
  // instant.
  const std::string time_text = startup::XTIME();
  tours::MenuRun run{session,
                     center.Negocio.text(),
                     startup::XDATE(),
                     seconds_of_day(time_text),
                     time_text,
                     settings.XUSER_ABREVIA,
                     login,
                     reports::XlsStamp::current().computer,
                     [&center](const std::string& text) { center.set_field_text(kFieldStatus, text); },
                     reports::PrintEnvironment::current()};
  const tours::MenuOutcome outcome = tours::LOAD_MENUS_TOURS(run);
  // Each message overwrites the field in turn, so the field ends showing the last one.
  for (const std::string& message : outcome.messages) center.set_field_text(kFieldStatus, "Comanda: " + message);
}

}  // namespace notify

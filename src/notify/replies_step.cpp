/*
 * Wires the Center's tables, settings and outbox into the reply poll and runs it once.
 * run_reply_poll first decides whether there is anything to poll, then opens the spool. It hands
 * RESPONDER a context whose analysis callback builds one ReplyContext per message. For the length
 * of that callback, BusinessSwitch makes the Center's business and its NEGOCIOS position those of
 * the message's mailbox. The approval key is read lazily, at most once per poll, and is shared by
 * every later message.
 */
#include "notify/replies_step.h"

#include <fstream>
#include <optional>

#include "base/text.h"
#include "data/private_profile.h"
#include "notify/mailserver.h"
#include "notify/outbox_queue.h"
#include "notify/replies/reply_poll.h"
#include "startup/clock_globals.h"
#include "startup/config_files.h"
#include "startup/settings.h"

namespace notify {

namespace {

// The Center's business, switched to a mailbox's for one message and switched back on every exit.
class BusinessSwitch {
 public:
  // Seeking NEGOCIOS here lets the callback read the mailbox's hotel name from the current record.
  BusinessSwitch(MAILSERVER& center, const std::string& negocio) : m_center(center), m_saved(center.Negocio) {
    m_center.Negocio = data::Value(data::PADR(negocio, 15));
    m_center.NEGOCIOS->Seek(m_center.Negocio);
  }
  // Restoring in the destructor puts the business and the NEGOCIOS position back even when the
  // analysis throws.
  ~BusinessSwitch() {
    m_center.Negocio = m_saved;
    m_center.NEGOCIOS->Seek(m_saved);
  }
  // Copies are deleted so that only one object restores the saved business.
  BusinessSwitch(const BusinessSwitch&) = delete;
  BusinessSwitch& operator=(const BusinessSwitch&) = delete;

 private:
  MAILSERVER& m_center;
  data::Value m_saved;
};

}  // namespace

void run_reply_poll(MAILSERVER& center, CenterServices& services) {
  const startup::Settings& settings = startup::settings();
  const std::filesystem::path folder = settings.program_folder.root() / "REPLIES";
  const auto echo = [&services](std::string_view line) {
    if (services.status_echo) services.status_echo(line);
  };
  const auto log = [&](std::string_view line) {
    // The log file is opened and closed for each line in append mode, and each line is prefixed
    // with the date and time.
    std::ofstream(folder / "REPLIES.LOG", std::ios::app)
        << data::DTOS(startup::XDATE()) << " " << startup::XTIME() << " " << line << "\n";
    echo(line);
  };
  // A site without reply mailboxes and without messages left from earlier runs gets no spool folder.
  bool has_mailbox = false;
  center.MAIL_P->set_order("MAIL_P");
  // The scan stops at the first mailbox whose INACTIVO is not 1.
  for (center.MAIL_P->GoTop(); !has_mailbox && !center.MAIL_P->Eof(); center.MAIL_P->Skip())
    has_mailbox = center.MAIL_P->get("INACTIVO").number() != 1;
  std::error_code ec;
  // There is nothing to poll when there is no program folder, or when there is no active mailbox
  // and no spool folder left from before.
  if (settings.program_folder.root().empty() || (!has_mailbox && !std::filesystem::exists(folder, ec))) return;
  data::Result<replies::ReplySpool> spool = replies::ReplySpool::open(folder);
  if (!spool) {
    // Without the spool no message may be fetched: it would be deleted with nowhere to keep it.
    center.set_field_text(kFieldStatus, "Error: " + spool.error().text);
    echo("Respuestas: " + spool.error().text);
    return;
  }
  const OutboxPlace outbox{services.session, settings.program_folder, settings.XEMAILNAME, settings.XEMAILADDR};
  std::optional<approvals::SiteSecret> secret;
  bool secret_read = false;
  const std::filesystem::path ini = startup::own_ini_file(settings.program_folder);

  replies::PollContext poll{
      services.engine,
      services.account,
      services.load_engine,
      *center.MAIL_P,
      *spool,
      [&center](int id, const std::string& text) { center.set_field_text(id, text); },
      [&center](std::string_view label) { center.trace(label); },
      [] { return data::DTOC(startup::XDATE()) + " " + startup::XTIME(); },
      [&](const replies::Mailbox& mailbox, std::string_view text) {
        const BusinessSwitch business(center, mailbox.negocio);
        // secret_read is set before loading, so a failing load is logged once and later messages
        // go on with a null key.
        if (!secret_read) {
          secret_read = true;
          data::Result<approvals::SiteSecret> loaded =
              approvals::SiteSecret::load_or_create(settings.program_folder.root());
          if (loaded) {
            secret.emplace(*loaded);
          } else {
            log("Respuestas: sin clave de aprobaciones: " + loaded.error().text);
          }
        }
        // NEGOCIOS was positioned by the switch above; a business missing from that table gives an
        // empty hotel.
        const std::string hotel = center.NEGOCIOS->Found() ? data::ALLTRIM(center.NEGOCIOS->get("DESCRIP").text()) : "";
        // The listed senders come from the RESPONDER section of the site's own settings file,
        // keyed by the mailbox's user. They are empty when the file has no entry.
        replies::ReplyContext context{
            services.session,
            mailbox.negocio,
            hotel,
            mailbox.casillero,
            outbox,
            startup::XDATE(),
            startup::XTIME(),
            *center.DEFMAIL,
            *center.STAT_TIP,
            *center.CLAS_ROM,
            *center.MAIL_T,
            replies::PointsTables{*center.xAGE_RES, *center.DOCUMENT, *center.AB_E_PTO, *center.AB_D_PTO,
                                  *center.xAB_D_PTO, *center.CONC_PTO, *center.TMP_PTO, *center.TMP_PTO2},
            secret ? &*secret : nullptr,
            data::read_profile_string(ini, "RESPONDER", mailbox.casillero, ""),
            log};
        return replies::ANALIZA_TEXTOS(context, text, mailbox.tipo);
      },
      log,
      {}};
  // RESPONDER drives the whole poll through `poll`. The callbacks capture locals of this function,
  // which stay alive until it returns.
  replies::RESPONDER(poll);
}

}  // namespace notify

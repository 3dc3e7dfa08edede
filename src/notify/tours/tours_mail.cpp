/*
 * Queues the tours income report by mail for the business's MAIL_R recipients that are due. A
 * first pass starts each row's day until it meets a due row, then saves the day-starts record;
 * with no due row the table is closed and the run ends. A second pass, from the business's first
 * row, gives each due recipient with a valid address a report file of its own and queues it
 * through run.outbox. The row is marked sent only after its mail is queued, so a failed report or
 * mail leaves it due for the next run.
 */
#include "notify/tours/tours_mail.h"

#include <system_error>

#include "base/text.h"
#include "data/use_table.h"
#include "notify/occupancy/weekly_schedule.h"

namespace notify::tours {

namespace {

// Ends a walk at end of table or at the first row of another business; both sides are trimmed, so
// the padding of the key does not matter.
bool of_business(const data::WDBTable& table, const std::string& negocio) {
  return !table.Eof() && data::ALLTRIM(table.get("NEGOCIO").text()) == data::ALLTRIM(negocio);
}

}  // namespace

ToursMailOutcome DO_CHECK_TOURS(ToursMailRun& run) {
  ToursMailOutcome outcome;
  const std::string negocio = data::PADR(data::ALLTRIM(run.negocio), 15);
  const auto status = [&run](const std::string& text) {
    if (run.status) run.status(text);
  };
  auto mail_r = data::USE(run.session, {}, "MAIL_R", "MAIL_R");
  {
    occupancy::DayStarts starts(run.day_starts_file);
    mail_r->Seek(data::Value(negocio));
    for (; of_business(*mail_r, negocio); mail_r->Skip()) {
      occupancy::start_day(*mail_r, starts, run.today);
      if (occupancy::row_is_due(*mail_r, run.today, run.now)) {
        outcome.due = true;
        break;
      }
    }
    if (data::Result<void> saved = starts.save(); !saved) status("Error: " + saved.error().text);
  }
  if (!outcome.due) {
    data::KILLTABLA(mail_r.get());
    return outcome;
  }
  status("Calculando Estadísticas de Ocupación...");
  mail_r->Seek(data::Value(negocio));
  for (; of_business(*mail_r, negocio); mail_r->Skip()) {
    if (!occupancy::row_is_due(*mail_r, run.today, run.now)) continue;
    const std::string to = data::ALLTRIM(mail_r->get("DESTINO").text());
    if (!run.outbox.VALID_EMAIL(to)) continue;
    const data::Result<std::string> file = run.report();
    if (!file) {
      status("Error: " + file.error().text);
      continue;
    }
    occupancy::FileMail mail;
    mail.negocio = negocio;
    mail.to = to;
    mail.subject = "QUARVELT Software ENVIO AUTOMATICO DE ARCHIVO";
    mail.usuario = to;
    mail.texto1 = "Archivo " + *file;
    mail.texto2 = "Informe Ingresos Tours";
    mail.titulo1 = "ENVIO AUTOMATICO";
    mail.titulo2 = "Descripción:";
    mail.attachment = *file;
    mail.attachment_folder = run.temp_folder.string() + "/";
    mail.delete_after = 1;
    if (data::Result<void> queued = run.outbox.queue_file(mail); !queued) {
      status("Error: " + queued.error().text);
      std::error_code ignored;
      // The report file is deleted when its mail cannot be queued; the row is not marked, so a
      // later run tries it again.
      std::filesystem::remove(run.temp_folder / *file, ignored);
      continue;
    }
    ++outcome.queued;
    occupancy::mark_sent(*mail_r, run.now);
  }
  data::KILLTABLA(mail_r.get());
  return outcome;
}

}  // namespace notify::tours

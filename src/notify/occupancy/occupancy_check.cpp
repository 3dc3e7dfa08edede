/*
 * Runs one occupancy notification cycle for one business over its MAIL_T recipient rows. Run::go
 * opens its own MAIL_T handle and reads the room class, hotel name and logo. It then walks the
 * business's rows in up to three passes, each starting from a seek on the padded business code.
 * first_scan starts each row's day and looks for a due row with a valid address. send_forecasts
 * computes the forecast once and queues it, plus a spreadsheet for INFORME1 rows. send_alerts
 * queues capacity alerts when CALC_TOPES reports new rows. go closes the handle before returning
 * the counters in m_outcome.
 */
#include "notify/occupancy/occupancy_check.h"

#include <optional>
#include <vector>

#include "base/text.h"
#include "data/use_table.h"
#include "notify/occupancy/calc_topes.h"
#include "notify/occupancy/occupancy_figures.h"
#include "notify/occupancy/weekly_schedule.h"
#include "reports/income_report.h"

namespace notify::occupancy {

namespace {

// A table past its end, or one without the field (FieldPos answers 0), gives empty text, so a
// missing CLASE_HOT or LOGO column reads as blank.
std::string field_text(const data::WDBTable& table, std::string_view field) {
  if (table.Eof() || table.FieldPos(field) == 0) return "";
  return table.get(field).text();
}

// Whether the current MAIL_T row belongs to the business (codes compared whole, so "HOTEL1" is not
// "HOTEL10").
bool of_business(const data::WDBTable& mail_t, const std::string& negocio) {
  // The walks stop at the first row that fails this test, so they rely on one business's rows
  // following each other after the seek.
  return !mail_t.Eof() && data::ALLTRIM(mail_t.get("NEGOCIO").text()) == data::ALLTRIM(negocio);
}

// The days of the income report: from the first of yesterday's month to yesterday.
std::vector<reports::IncomeDay> income_days(OccupancyFigures& figures, const data::Date& today) {
  // On the first of a month, yesterday is the last day of the previous month, so that whole month
  // is reported; on the 15th, days 1 to 14 are reported.
  const data::Date yesterday = today - 1;
  std::vector<reports::IncomeDay> days;
  for (data::Date d = data::Date::from_ymd(yesterday.year(), yesterday.month(), 1); d <= yesterday;
       d = d + 1) {
    const DayFigures& day = figures.day(d);
    // Rooms available are TOTAL minus BLOQUEADO; a day without a class-total row gives 0 for both.
    days.push_back({d, day.TOTAL - day.BLOQUEADO, day.sale.rooms, day.sale.revenue});
  }
  return days;
}

class Run {
 public:
  // The business code is trimmed and padded to the key width, so it matches the key prefixes
  // sought in MAIL_T, NEGOCIOS and CLAS_ROM.
  explicit Run(OccupancyRun& run)
      : m_run(run), m_negocio(data::PADR(data::ALLTRIM(run.negocio), kNegocioWidth)) {}

  OccupancyOutcome go() {
    // A handle of its own lets the walks move MAIL_T without disturbing the Center's tables; it is
    // closed in go before returning.
    m_mail_t = data::USE(m_run.session, {}, "MAIL_T", "MAIL_T");
    m_clase_hot = data::PADR(data::ALLTRIM(field_text(m_run.DEFMAIL, "CLASE_HOT")), kClaseWidth);
    m_hotel_name = m_run.NEGOCIOS.Seek(data::Value(m_negocio)) ? m_run.NEGOCIOS.get("DESCRIP").text() : "";
    // Found() reports the NEGOCIOS seek made on the line above, so these two lines must stay in
    // this order.
    m_logo = m_run.NEGOCIOS.Found() ? field_text(m_run.NEGOCIOS, "LOGO") : "";

    // The forecast is computed only when some row is due; alerts do not depend on this answer.
    const bool anything_due = first_scan();
    if (anything_due) send_forecasts();
    if (m_alert_recipient) send_alerts();
    data::KILLTABLA(m_mail_t.get());
    return m_outcome;
  }

 private:
  // Starts the day of each row it reaches and stops at the first due row with a valid address.
  bool first_scan() {
    DayStarts starts(m_run.day_starts_file);
    bool due = false;
    // The seek places MAIL_T on the business's first row, and of_business ends the walk at its
    // last row.
    m_mail_t->Seek(data::Value(m_negocio));
    for (; of_business(*m_mail_t, m_negocio); m_mail_t->Skip()) {
      // Only rows reached before the break can set the flag.
      if (m_mail_t->get("GEN_TOPE1").number() == 1) m_alert_recipient = true;
      // The day is started before the due check, so a row reset to LAST_TIME 0 for a new day is
      // judged against that 0.
      start_day(*m_mail_t, starts, m_run.today);
      if (row_is_due(*m_mail_t, m_run.today, m_run.now) &&
          m_run.outbox.VALID_EMAIL(m_mail_t->get("DESTINO").text())) {
        due = true;
        // The remaining rows are neither started nor flagged in this cycle; send_forecasts still
        // checks every row of the business for dueness.
        break;
      }
    }
    // The starts file is saved even after a break; a failed save only produces a status line and
    // does not change the answer.
    if (data::Result<void> saved = starts.save(); !saved) status("Error: " + saved.error().text);
    return due;
  }

  void send_forecasts() {
    status("Calculando Estadísticas de Ocupación...");
    std::optional<OccupancyFigures> figures;
    // Constructing the figures switches STAT_TIP to order STAT_TIP9 and opens reservation handles,
    // which close when `figures` leaves this function.
    figures.emplace(m_run.session, m_run.STAT_TIP, m_negocio, m_clase_hot);
    // Computed once, this list is shared by every recipient of the walk below.
    const PlaceholderList forecast = CALC_STAT1(*figures, m_run.today);
    m_outcome.forecast_computed = true;
    const int ctrl_tipo2 = figures->CTRL_TIPO2();
    // Computed on the first INFORME1 recipient and reused for the rest, so a walk without one
    // never reads the month.
    std::optional<std::vector<reports::IncomeDay>> income;

    m_mail_t->Seek(data::Value(m_negocio));
    for (; of_business(*m_mail_t, m_negocio); m_mail_t->Skip()) {
      if (!row_is_due(*m_mail_t, m_run.today, m_run.now)) continue;
      const std::string to = m_mail_t->get("DESTINO").text();
      if (!m_run.outbox.VALID_EMAIL(to)) continue;
      // The CLAS_ROM key is the padded business code followed by the padded class.
      const std::string class_name = m_run.CLAS_ROM.Seek(data::Value(m_negocio + m_clase_hot))
                                         ? m_run.CLAS_ROM.get("DESCRIP").text()
                                         : "";
      TemplateMail mail;
      mail.negocio = m_negocio;
      mail.hotel = m_hotel_name;
      mail.to = to;
      mail.subject = "Pronóstico Ocupación";
      mail.usuario = m_mail_t->get("NOMBRE").text();
      mail.titulo1 = "Reporte:";
      mail.titulo2 = "Clase: ";
      mail.rotulo1 = "PRONOSTICO DE OCUPACION";
      mail.rotulo2 = class_name;
      mail.pairs = forecast;
      mail.template_name = ctrl_tipo2 == 1 || ctrl_tipo2 == 2 ? "STAT_HTA.HTM" : "STAT_HOT.HTM";
      if (data::Result<void> queued = m_run.outbox.queue_template(mail); !queued) {
        status("Error: " + queued.error().text);
        continue;  // LAST_TIME stays: the next cycle tries this recipient again.
      }
      ++m_outcome.forecasts_queued;
      // The spreadsheet is sent only after the forecast was queued; whatever happens to it, the
      // row's LAST_TIME still moves to now below.
      if (m_mail_t->get("INFORME1").number() == 1 && !data::ALLTRIM(to).empty()) {
        if (!income) income = income_days(*figures, m_run.today);
        send_report(to, class_name, *income);
      }
      // Because is_due needs last_time < t, setting LAST_TIME to now stops the times already
      // passed from firing again today.
      mark_sent(*m_mail_t, m_run.now);
    }
  }

  // Each recipient gets a file of its own: the outbox deletes an attachment after delivering it.
  void send_report(const std::string& to, const std::string& class_name,
                   const std::vector<reports::IncomeDay>& days) {
    std::error_code made;
    // Errors here are ignored; a folder that cannot be made surfaces as a failure of
    // write_income_report.
    std::filesystem::create_directories(m_run.temp_folder, made);
    std::vector<std::string> warnings;
    const data::Result<std::string> file = reports::write_income_report(
        m_run.temp_folder, {data::ALLTRIM(m_hotel_name), data::ALLTRIM(class_name), m_logo}, days,
        m_run.stamp, &warnings);
    for (const std::string& warning : warnings) status("Aviso: " + warning);
    if (!file) {
      status("Error: " + file.error().text);
      return;
    }
    FileMail mail;
    mail.negocio = m_negocio;
    mail.hotel = m_hotel_name;
    mail.to = to;
    mail.subject = "QUARVELT Software ENVIO AUTOMATICO DE ARCHIVO";
    mail.usuario = to;
    mail.texto1 = "Archivo " + *file;
    mail.texto2 = "Informe Ocupación e Ingresos";
    mail.titulo1 = "ENVIO AUTOMATICO";
    mail.titulo2 = "Descripción:";
    mail.attachment = *file;
    // FileMail expects the folder to end in a separator.
    mail.attachment_folder = m_run.temp_folder.string() + "/";
    mail.delete_after = 1;
    if (data::Result<void> queued = m_run.outbox.queue_file(mail); !queued) {
      status("Error: " + queued.error().text);
      std::error_code ignored;
      // No mail was queued to delete the file, so it is removed here.
      std::filesystem::remove(m_run.temp_folder / *file, ignored);
      return;
    }
    ++m_outcome.reports_queued;
  }

  void send_alerts() {
    // CALC_TOPES marks the rows it reports, so `reported` is true only when some row is new since
    // the last cycle.
    const CapacityAlert alert =
        CALC_TOPES({m_run.STAT_TIP, m_run.F_HOTEL, m_run.F_HOTEL4, m_run.CLAS_ROM, m_run.TIPO_ROM}, m_negocio,
                   m_hotel_name, m_clase_hot);
    if (!alert.reported) return;
    m_mail_t->Seek(data::Value(m_negocio));
    for (; of_business(*m_mail_t, m_negocio); m_mail_t->Skip()) {
      const std::string to = m_mail_t->get("DESTINO").text();
      // Alerts ignore the send-time schedule: every GEN_TOPE1 row with a valid address gets one.
      if (m_mail_t->get("GEN_TOPE1").number() != 1 || !m_run.outbox.VALID_EMAIL(to)) continue;
      TemplateMail mail;
      mail.negocio = m_negocio;
      mail.hotel = m_hotel_name;
      mail.to = to;
      mail.subject = "Alerta de Tope de Ocupación";
      mail.usuario = m_mail_t->get("NOMBRE").text();
      mail.titulo1 = "";
      mail.titulo2 = "Clase: ";
      mail.rotulo1 = "ALERTA DE TOPE DE OCUPACION";
      mail.rotulo2 = "??";
      mail.pairs = alert.list;
      mail.template_name = "TOPE1.HTM";
      mail.images = "COMPRA1.GIF,COMPRA2.GIF";
      mail.cr_tipo = 1;
      if (data::Result<void> queued = m_run.outbox.queue_template(mail); !queued) {
        status("Error: " + queued.error().text);
        continue;
      }
      ++m_outcome.alerts_queued;
    }
  }

  void status(const std::string& text) const {
    // The status callback is optional; without one, status lines are dropped.
    if (m_run.status) m_run.status(text);
  }

  OccupancyRun& m_run;
  std::string m_negocio;
  std::string m_clase_hot;
  std::string m_hotel_name;
  std::string m_logo;
  bool m_alert_recipient = false;
  std::unique_ptr<data::WDBTable> m_mail_t;
  OccupancyOutcome m_outcome;
};

}  // namespace

// Each call builds a fresh Run, so no state passes from one cycle to the next.
OccupancyOutcome DO_CHECK(OccupancyRun& run) { return Run(run).go(); }

}  // namespace notify::occupancy

/*
 * Runs two notification kinds for one business: requisition reminders and purchase approval
 * requests. Each kind walks its stage table in business order, skips stages whose first
 * notification time is zero, and seeks the first waiting document of the stage. stage_gate then
 * uses the time that document reached the stage to decide whether the stage is handled this cycle,
 * and handled stages are stamped. Requisitions mails each matching user whose wait has passed.
 * Purchases first collects the due approvers, then queues one template mail per waiting purchase
 * and approver, restamping each purchase under its record lock.
 */
#include "notify/approvals/approval_kinds.h"

#include <cctype>
#include <memory>
#include <optional>

#include "base/number_format.h"
#include "base/text.h"
#include "data/clock.h"
#include "data/record_lock.h"
#include "data/use_table.h"
#include "notify/approvals/kind_support.h"
#include "notify/approvals/purchase_lines.h"
#include "notify/approvals/reply_check.h"
#include "notify/approvals/stage_gate.h"

namespace notify::approvals {

namespace {

// Checked once before the stage walk and then named in each request, so a missing template turns
// off sending before any purchase is locked.
constexpr std::string_view kPurchaseTemplate = "COMPRA1.HTM";

// The first document waiting at a stage: when it reached the stage (or was last requested) and how
// many requests it has had there.
struct FirstDocument {
  data::Date fecha;
  std::string hora;
  double num_envio = 0;
  std::string depto;
  std::string movimiento;
  std::string descrip;
};

// go() opens ENC_REQ, USR_REQ and DEPARTS into the member pointers that remind() reads, so
// remind() depends on go() having run first.
class Requisitions {
 public:
  explicit Requisitions(ApprovalRun& run)
      : m_run(run), m_negocio(data::PADR(data::ALLTRIM(run.negocio), kNegocioWidth)), m_tables(run.session) {}

  ApprovalOutcome go() {
    data::WDBTable& stages = m_tables.use("ETAP_REQ", "ETAP_R1");
    m_enc_req = &m_tables.use("ENC_REQ", "ENC_REQ11");
    m_usr_req = &m_tables.use("USR_REQ", "USR_REQ");
    m_departs = &m_tables.use("DEPARTS", "DEPARTS");
    if (!first_of_business(stages, m_negocio)) return m_outcome;
    for (; of_business(stages, m_negocio); stages.Skip()) {
      ++m_outcome.rows_read;
      const StageTimes times = stage_times(stages);
      // A zero first notification time turns the stage off: it is neither gated nor stamped.
      if (times.notificar1 == 0) continue;
      const std::string stage = stages.get("CODIGO").text();
      ++m_outcome.rows_read;
      // A stage with no waiting requisition is skipped, and its row is not stamped.
      if (!m_enc_req->Seek(data::Value(m_negocio + data::PADR(stage, kStageWidth)))) continue;
      const FirstDocument first{m_enc_req->get("FECHA_ETAP").date(),
                                m_enc_req->get("HORA_ETAP").text(),
                                0,
                                m_enc_req->get("DEPTO").text(),
                                m_enc_req->get("MOVIMIENTO").text(),
                                m_enc_req->get("DESCRIP").text()};
      if (stage_gate(times, first.fecha, first.hora, m_run.today, m_run.now) != Gate::Open) continue;
      ++m_outcome.stages_open;
      remind(stage, data::ALLTRIM(stages.get("DESCRIP").text()), times, first);
      // The stage is stamped after its reminders, whether or not any was queued.
      stamp_stage(stages, m_run);
    }
    return m_outcome;
  }

 private:
  void remind(const std::string& stage, const std::string& stage_name, const StageTimes& times,
              const FirstDocument& first) {
    // waited is compared below with wait * 60, where wait is in minutes, so it counts seconds.
    // Example: a tiempo1 of 30 minutes and an ESPERA of 15 make 2700 seconds; a document waiting
    // 3000 seconds is due, and the mail shows 50 mins.
    const std::int64_t waited = data::N_DT_DIFF(first.fecha, first.hora, m_run.today, m_run.now);
    const std::string department =
        m_departs->Seek(data::Value(m_negocio + data::PADR(first.depto, kStageWidth)))
            ? data::ALLTRIM(m_departs->get("DESCRIP").text())
            : "";
    // Every user of the business is read once per open stage; a user is reminded only when its
    // stage list names this stage and its department list names the first document's department.
    if (!first_of_business(*m_usr_req, m_negocio)) return;
    for (; of_business(*m_usr_req, m_negocio); m_usr_req->Skip()) {
      ++m_outcome.rows_read;
      if (!code_in_list(m_usr_req->get("ETAPAS_REQ").text(), stage)) continue;
      if (!code_in_list(m_usr_req->get("NOTIFICA").text(), first.depto)) continue;
      const std::int64_t wait =
          tiempo1_minutes(times) + static_cast<std::int64_t>(m_usr_req->get("ESPERA").number());
      if (waited < wait * 60) continue;
      const std::string to = m_usr_req->get("EMAIL").text();
      if (!m_run.outbox.VALID_EMAIL(to)) continue;
      TextMail mail;
      mail.negocio = m_negocio;
      mail.hotel = m_run.hotel;
      mail.to = data::ALLTRIM(to);
      mail.usuario = data::ALLTRIM(m_usr_req->get("NOMBRE").text());
      mail.subject = "REQUISICIONES PENDIENTES";
      mail.textos = {
          "Hay Requisiciones Pendientes en la Etapa: " + stage_name,
          "Tiempo Espera: " + data::format_picture(static_cast<double>(waited / 60), "9,999,999") + " mins",
          department, data::ALLTRIM(first.movimiento) + " " + data::ALLTRIM(first.descrip)};
      mail.titulos = {"Mensaje:", "Nota: ", "Departamento: ", "Requisición: "};
      // A failed queue costs only this user: it is reported and counted as skipped, and the walk
      // goes on.
      if (data::Result<void> queued = m_run.outbox.queue_text(mail); !queued) {
        report(m_run, "Error: " + queued.error().text);
        ++m_outcome.skipped;
        continue;
      }
      ++m_outcome.reminders;
    }
  }

  ApprovalRun& m_run;
  std::string m_negocio;
  OpenTables m_tables;
  data::WDBTable* m_enc_req = nullptr;
  data::WDBTable* m_usr_req = nullptr;
  data::WDBTable* m_departs = nullptr;
  ApprovalOutcome m_outcome;
};

// An approver found due for a stage, with the mailbox its answers go to.
struct DueApprover {
  std::string email;
  std::string mail_to;
};

// go() sets m_can_send, m_invalid_address and the table pointers, which the private methods then
// read; m_invalid_address starts false again for each open stage.
class Purchases {
 public:
  explicit Purchases(ApprovalRun& run)
      : m_run(run), m_negocio(data::PADR(data::ALLTRIM(run.negocio), kNegocioWidth)), m_tables(run.session) {}

  ApprovalOutcome go() {
    data::WDBTable& stages = m_tables.use("ETAPAS_C", "ETAPAS_C1");
    m_enc_com = &m_tables.use("ENC_COM", "ENC_COM20");
    m_det_com = &m_tables.use("DET_COM", "DET_COM1");
    m_notifica = &m_tables.use("NOTIFICA", "NOTIFICA");
    m_mail_p = &m_tables.use("MAIL_P", "MAIL_P");
    m_provee = &m_tables.use("PROVEE", "PROVEE");
    // Without the site key no checksum can be computed for the answer links, so sending stays off
    // for the whole run.
    m_can_send = m_run.secret != nullptr;
    if (m_can_send && !m_run.outbox.has_template(kPurchaseTemplate)) {
      report(m_run, "Error: falta la plantilla " + std::string(kPurchaseTemplate) +
                        " en HTML; no se envían solicitudes de aprobación de compras");
      m_can_send = false;
    }
    if (!first_of_business(stages, m_negocio)) return m_outcome;
    for (; of_business(stages, m_negocio); stages.Skip()) {
      ++m_outcome.rows_read;
      const StageTimes times = stage_times(stages);
      if (times.notificar1 == 0) continue;
      const std::string stage = data::PADR(stages.get("CODIGO").text(), kStageWidth);
      ++m_outcome.rows_read;
      // The first purchase of the stage is found with the same key request_all uses; its NUM_ENVIO
      // counts the requests already made at this stage.
      if (!m_enc_com->Seek(data::Value(stage_key(stage)))) continue;
      const FirstDocument first{m_enc_com->get("FECHA_ETAP").date(),
                                m_enc_com->get("HORA_ETAP").text(),
                                m_enc_com->get("NUM_ENVIO").number(),
                                "",
                                "",
                                ""};
      if (stage_gate(times, first.fecha, first.hora, m_run.today, m_run.now) != Gate::Open) continue;
      ++m_outcome.stages_open;
      m_invalid_address = false;
      // Taken before the requests, so the stamp test below can tell whether this stage's pass
      // queued anything. Example: if one due approver has a bad address and another gets a
      // request, the stage is still stamped.
      const int requests_before = m_outcome.requests;
      if (m_can_send) {
        // Every approver is judged against the first purchase as it stood when the pass began, so the
        // requests sent to one approver do not hold back the others of the same stage.
        const std::vector<DueApprover> due = due_approvers(stage, times, first);
        for (const DueApprover& approver : due) request_all(stage, stages.get("DESCRIP").text(), approver);
      }
      // A pass whose only due approvers had unusable addresses sent nothing: the stage row stays as it
      // was, so a corrected address is asked at the next cycle.
      if (!(m_invalid_address && m_outcome.requests == requests_before)) stamp_stage(stages, m_run);
    }
    return m_outcome;
  }

 private:
  // The trailing "1" pairs with the COMP_CORP == 1 test that ends request_all's walk.
  std::string stage_key(const std::string& stage) const { return m_negocio + stage + "1"; }

  std::vector<DueApprover> due_approvers(const std::string& stage, const StageTimes& times,
                                         const FirstDocument& first) {
    std::vector<DueApprover> due;
    const std::int64_t waited = data::N_DT_DIFF(first.fecha, first.hora, m_run.today, m_run.now);
    if (!first_of_business(*m_notifica, m_negocio)) return due;
    for (; of_business(*m_notifica, m_negocio); m_notifica->Skip()) {
      ++m_outcome.rows_read;
      const std::string email = data::ALLTRIM(m_notifica->get("EMAIL").text());
      const std::string prog_mail = data::ALLTRIM(m_notifica->get("PROG_MAIL").text());
      // A row without an approver address, without a reply mailbox name, or not listing this stage
      // is passed over without a status line.
      if (email.empty() || prog_mail.empty() || !code_in_list(m_notifica->get("ETAPAS_2").text(), stage))
        continue;
      const std::int64_t wait =
          tiempo1_minutes(times) + static_cast<std::int64_t>(m_notifica->get("ESPERA").number());
      if (!approver_due(waited, wait, first.num_envio)) continue;
      // A rejected address gets no status line; it only marks the pass, so go() can leave the
      // stage unstamped when nothing else was sent.
      if (!m_run.outbox.VALID_EMAIL(email)) {
        m_invalid_address = true;
        continue;
      }
      std::string mail_to;
      ++m_outcome.rows_read;
      // The reply mailbox is looked up by its name padded to 60; a missing row and a row with a
      // blank EMAIL are treated alike.
      if (m_mail_p->Seek(data::Value(m_negocio + data::PADR(prog_mail, 60))))
        mail_to = data::ALLTRIM(m_mail_p->get("EMAIL").text());
      if (mail_to.empty()) {
        report(m_run, "Aprobador " + email + ": no hay buzón de respuestas \"" + prog_mail +
                          "\" con dirección; no se le envían solicitudes");
        ++m_outcome.skipped;
        continue;
      }
      due.push_back({email, mail_to});
    }
    return due;
  }

  // Seeks afresh for each approver, because the previous approver's walk left the cursor past the
  // stage's purchases. The walk ends at the first row of another business or stage, or with
  // COMP_CORP other than 1, and rejected purchases are passed over.
  void request_all(const std::string& stage, const std::string& stage_name, const DueApprover& approver) {
    const std::string key = stage_key(stage);
    if (!m_enc_com->Seek(data::Value(key))) return;
    for (; !m_enc_com->Eof() &&
           m_enc_com->get("NEGOCIO").text() + m_enc_com->get("ETAPA").text() == m_negocio + stage &&
           m_enc_com->get("COMP_CORP").number() == 1;
         m_enc_com->Skip()) {
      ++m_outcome.rows_read;
      if (m_enc_com->get("RECHAZADO").number() == 1) continue;
      request(stage, stage_name, approver);
    }
  }

  // The supplier's payment term: by the supplier code where the purchase has one, else by name.
  std::optional<double> plazo() {
    // A FieldPos of 0 means the table has no such field. A nonblank code that is not found gives
    // no term, with no fallback to the name; the name scan takes the first supplier whose trimmed
    // name matches exactly.
    if (m_enc_com->FieldPos("COD_PROV") != 0) {
      const std::string code = data::ALLTRIM(m_enc_com->get("COD_PROV").text());
      if (!code.empty()) {
        ++m_outcome.rows_read;
        return m_provee->Seek(data::Value(m_negocio + data::PADR(code, 15)))
                   ? std::optional<double>(m_provee->get("PLAZO").number())
                   : std::nullopt;
      }
    }
    const std::string name = data::ALLTRIM(m_enc_com->get("NOM_PROV").text());
    if (name.empty() || !first_of_business(*m_provee, m_negocio)) return std::nullopt;
    for (; of_business(*m_provee, m_negocio); m_provee->Skip(), ++m_outcome.rows_read)
      if (data::ALLTRIM(m_provee->get("NOMBRE").text()) == name) return m_provee->get("PLAZO").number();
    return std::nullopt;
  }

  void request(const std::string& stage, const std::string& stage_name, const DueApprover& approver) {
    data::WDBTable& enc_com = *m_enc_com;
    const std::string movimiento = data::ALLTRIM(enc_com.get("MOVIMIENTO").text());
    // The lines are read before the lock is taken; rows_read adds one for each line and one more.
    const PurchaseLines lines = read_purchase_lines(*m_det_com, m_negocio, movimiento);
    m_outcome.rows_read += static_cast<std::uint64_t>(lines.count) + 1;
    if (!lines.fault.empty() || lines.count == 0) {
      report(m_run, "Compra " + movimiento + ": " + (lines.fault.empty() ? "no tiene líneas" : lines.fault) +
                        "; no se pide su aprobación");
      ++m_outcome.skipped;
      return;
    }
    const std::string header =
        purchase_header(enc_com.get("NOM_PROV").text(), plazo(), enc_com.get("REQ_CONTA").number());
    // A failed lock is reported and skipped without waiting; the purchase keeps its stamps and is
    // asked again next cycle.
    if (!enc_com.RLock()) {
      report(m_run, "Compra " + movimiento + ": bloqueada por otro programa; se pide en el próximo ciclo");
      ++m_outcome.skipped;
      return;
    }
    data::RecordLock lock{enc_com};  // Already held: this only makes the change scoped.
    // Read again under the lock: another program may have moved or rejected it meanwhile.
    if (enc_com.get("ETAPA").text() != stage || enc_com.get("RECHAZADO").number() == 1) return;
    // The token binds business, kind, purchase, stage, approver and the position taken from
    // HIST_AUTO; the same checksum goes into the template both as plain text and, through
    // link_text, for the links.
    const TokenSubject subject{m_negocio,      DocumentKind::Purchase,
                               movimiento,     stage,
                               approver.email, history_position(enc_com.get("HIST_AUTO").text())};
    const std::string descrip = data::ALLTRIM(enc_com.get("DESCRIP").text());
    TemplateMail mail;
    mail.negocio = m_negocio;
    mail.hotel = m_run.hotel;
    mail.to = approver.email;
    mail.subject = "Solicitud de Aprobación Compra: " + descrip;
    mail.usuario = m_run.sender;
    mail.pairs = {{"XMAIL_TO", approver.mail_to},
                  {"XMONITOR", approver.email},
                  {"XNUM_REF", movimiento},
                  {"XCOMPRA", movimiento},
                  {"XDESCRIP", descrip},
                  {"XMONTO", amount_text(lines.total)},
                  {"XNEGOCIO", data::ALLTRIM(m_negocio)},
                  {"XCHECKSUM", CALC_CHECKSUM(*m_run.secret, subject)},
                  {"XETAPA", data::UPPER(data::ALLTRIM(stage_name))},
                  {"XCOD_E", data::UPPER(data::ALLTRIM(stage))},
                  {"XDETALLE", header + lines.text},
                  // The same values written for the answer links of the template (mailto: subject and
                  // body), whatever characters a code or an address holds.
                  {"LNK_MAIL_TO", link_text(approver.mail_to)},
                  {"LNK_MONITOR", link_text(approver.email)},
                  {"LNK_NUM_REF", link_text(movimiento)},
                  {"LNK_COD_E", link_text(data::UPPER(data::ALLTRIM(stage)))},
                  {"LNK_CHECKSUM", link_text(CALC_CHECKSUM(*m_run.secret, subject))}};
    mail.template_name = std::string(kPurchaseTemplate);
    mail.images = "COMPRA1.GIF,COMPRA2.GIF";
    mail.cr_tipo = 1;
    if (data::Result<void> queued = m_run.outbox.queue_template(mail); !queued) {
      report(m_run, "Compra " + movimiento + ": " + queued.error().text);
      ++m_outcome.skipped;
      return;  // The lock goes without a change: the next pass asks again.
    }
    // The restamp happens only after a successful queue. NUM_ENVIO rises by one, and the stage
    // time becomes this run's date and time, which the next cycle's gate and due checks read from
    // the first purchase.
    enc_com.put("NUM_ENVIO", data::Value(enc_com.get("NUM_ENVIO").number() + 1));
    enc_com.put("FECHA_ETAP", data::Value(m_run.today));
    enc_com.put("HORA_ETAP", data::Value(m_run.now));
    // The request counter rises only here, once the changes are committed under the lock.
    lock.commit();
    ++m_outcome.requests;
  }

  ApprovalRun& m_run;
  std::string m_negocio;
  OpenTables m_tables;
  bool m_can_send = false;
  bool m_invalid_address = false;  // This stage's pass skipped a due approver for the address.
  data::WDBTable* m_enc_com = nullptr;
  data::WDBTable* m_det_com = nullptr;
  data::WDBTable* m_notifica = nullptr;
  data::WDBTable* m_mail_p = nullptr;
  data::WDBTable* m_provee = nullptr;
  ApprovalOutcome m_outcome;
};

}  // namespace

// Each run builds a fresh object, so table handles and counters never carry over from one run to
// the next.
ApprovalOutcome CHECK_REQS(ApprovalRun& run) { return Requisitions(run).go(); }

ApprovalOutcome CHECK_COMPRAS(ApprovalRun& run) { return Purchases(run).go(); }

}  // namespace notify::approvals

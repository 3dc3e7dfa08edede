// Notification kind 5: approval requests for the personnel actions waiting at each stage.
#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "data/clock.h"
#include "data/record_lock.h"
#include "notify/approvals/action_description.h"
#include "notify/approvals/approval_kinds.h"
#include "notify/approvals/kind_support.h"
#include "notify/approvals/reply_check.h"
#include "notify/approvals/stage_gate.h"

namespace notify::approvals {

namespace {

// When the outbox lacks this template, no action request is sent during the whole run.
constexpr std::string_view kActionTemplate = "ACCION1.HTM";

// An approver found due for a stage: the departments it approves and the mailbox its answers go to.
struct ActionApprover {
  // Where the mail goes; it is also the approver signed into each token.
  std::string email;
  // The reply mailbox from MAIL_P that the answer links address.
  std::string mail_to;
  // NOTIF_AC's DEPTOS bracket list, matched against each action's DEPTO by code_in_list.
  std::string deptos;
};

// Sends one business's personnel-action approval requests. go() walks the business's stages, finds
// the approvers due at each open stage and mails each of them every waiting action of their
// departments. The table pointers are set by go(), so the private methods work only after it has
// opened the tables. m_outcome collects the counts of the whole pass.
class PersonnelActions {
 public:
  // Padded to 15 so that concatenated keys match the stored ones: "ABC" becomes "ABC" plus 12
  // blanks, and a stage code follows.
  explicit PersonnelActions(ApprovalRun& run)
      : m_run(run),
        m_negocio(data::PADR(data::ALLTRIM(run.negocio), kNegocioWidth)),
        m_tables(run.session),
        m_description(run.session, m_negocio, run.today) {}

  ApprovalOutcome go() {
    // Each table opens in its own work area and closes when m_tables is destroyed with this
    // object.
    data::WDBTable& stages = m_tables.use("ETAP_PLA", "ETAP_PLA");
    m_acciones = &m_tables.use("ACCIONES", "ACCIONES6");
    m_notif_ac = &m_tables.use("NOTIF_AC", "NOTIF_AC");
    m_mail_p = &m_tables.use("MAIL_P", "MAIL_P");
    m_types = &m_tables.use("TIP_ACC2", "TIP_ACC");
    // Without a site key no token can be made, so nothing is sent; open stages are still counted
    // and stamped.
    m_can_send = m_run.secret != nullptr;
    if (m_can_send && !m_run.outbox.has_template(kActionTemplate)) {
      report(m_run, "Error: falta la plantilla " + std::string(kActionTemplate) +
                        " en HTML; no se envían solicitudes de aprobación de acciones de personal");
      m_can_send = false;
    }
    // A business with no stage rows returns the empty outcome.
    if (!first_of_business(stages, m_negocio)) return m_outcome;
    for (; of_business(stages, m_negocio); stages.Skip()) {
      ++m_outcome.rows_read;
      const StageTimes times = stage_times(stages);
      // A stage whose notificar1 time is zero is never notified.
      if (times.notificar1 == 0) continue;
      // Padded to 4 so that the 19-character key NEGOCIO + ETAPA_PLA finds the stage's first
      // waiting action on order ACCIONES6.
      const std::string stage = data::PADR(stages.get("CODIGO").text(), kStageWidth);
      ++m_outcome.rows_read;
      // A stage with no waiting actions is skipped and not stamped.
      if (!m_acciones->Seek(data::Value(m_negocio + stage))) continue;
      const data::Date first_fecha = m_acciones->get("FECHA_ETAP").date();
      const std::string first_hora = m_acciones->get("HORA_ETAP").text();
      const double first_num_envio = m_acciones->get("NUM_ENVIO").number();
      // The gate is given the first action's last stamp; only Open goes on.
      if (stage_gate(times, first_fecha, first_hora, m_run.today, m_run.now) != Gate::Open) continue;
      ++m_outcome.stages_open;
      // Reset for each stage, so an unusable address affects only the stage where it was found.
      m_invalid_address = false;
      // Lets the stamping step below see whether this stage sent anything.
      const int requests_before = m_outcome.requests;
      if (m_can_send) {
        // Every approver is judged against the stage's first action as it stood when the pass began,
        // so the requests sent to one approver do not hold back the others of the same stage.
        const std::int64_t waited = data::N_DT_DIFF(first_fecha, first_hora, m_run.today, m_run.now);
        const std::vector<ActionApprover> due = due_approvers(stage, times, waited, first_num_envio);
        for (const ActionApprover& approver : due) request_all(stage, stages.get("DESCRIP").text(), approver);
      }
      // A pass whose only due approvers had unusable addresses sent nothing: the stage row stays as it
      // was, so a corrected address is asked at the next cycle.
      if (!(m_invalid_address && m_outcome.requests == requests_before)) stamp_stage(stages, m_run);
    }
    return m_outcome;
  }

 private:
  // Lists the NOTIF_AC rows of the business whose wait, the stage's first time plus their ESPERA,
  // approver_due accepts for `waited` and the send count. A due approver with an invalid address
  // only raises m_invalid_address. One whose mailbox has no address is reported and counted as
  // skipped, which does not hold back the stage stamp.
  std::vector<ActionApprover> due_approvers(const std::string& stage, const StageTimes& times,
                                            std::int64_t waited, double num_envio) {
    std::vector<ActionApprover> due;
    if (!first_of_business(*m_notif_ac, m_negocio)) return due;
    for (; of_business(*m_notif_ac, m_negocio); m_notif_ac->Skip()) {
      ++m_outcome.rows_read;
      const std::string email = data::ALLTRIM(m_notif_ac->get("EMAIL").text());
      const std::string prog_mail = data::ALLTRIM(m_notif_ac->get("PROG_MAIL").text());
      // Rows with no address, no reply mailbox name or without this stage in ETAPAS_2 do not
      // approve the stage.
      if (email.empty() || prog_mail.empty() || !code_in_list(m_notif_ac->get("ETAPAS_2").text(), stage))
        continue;
      const std::int64_t wait =
          tiempo1_minutes(times) + static_cast<std::int64_t>(m_notif_ac->get("ESPERA").number());
      if (!approver_due(waited, wait, num_envio)) continue;
      if (!m_run.outbox.VALID_EMAIL(email)) {
        m_invalid_address = true;
        continue;
      }
      std::string mail_to;
      ++m_outcome.rows_read;
      // MAIL_P is keyed by business plus the mailbox name padded to 60.
      if (m_mail_p->Seek(data::Value(m_negocio + data::PADR(prog_mail, 60))))
        mail_to = data::ALLTRIM(m_mail_p->get("EMAIL").text());
      if (mail_to.empty()) {
        report(m_run, "Aprobador " + email + ": no hay buzón de respuestas \"" + prog_mail +
                          "\" con dirección; no se le envían solicitudes");
        ++m_outcome.skipped;
        continue;
      }
      due.push_back({email, mail_to, m_notif_ac->get("DEPTOS").text()});
    }
    return due;
  }

  // Requests each action of the stage that lies in the approver's departments, so an approver gets
  // one mail per matching action.
  void request_all(const std::string& stage, const std::string& stage_name, const ActionApprover& approver) {
    const std::string key = m_negocio + stage;
    if (!m_acciones->Seek(data::Value(key))) return;
    for (;
         !m_acciones->Eof() && m_acciones->get("NEGOCIO").text() + m_acciones->get("ETAPA_PLA").text() == key;
         m_acciones->Skip()) {
      ++m_outcome.rows_read;
      if (!code_in_list(approver.deptos, m_acciones->get("DEPTO").text())) continue;
      request(stage, stage_name, approver);
    }
  }

  // Queues one action's mail while holding its record lock, then raises NUM_ENVIO and restamps the
  // action. A missing type, a lock held elsewhere or a queue failure skips the action and leaves
  // its row unchanged, so a later pass asks again.
  void request(const std::string& stage, const std::string& stage_name, const ActionApprover& approver) {
    data::WDBTable& accion = *m_acciones;
    const std::string codigo = data::ALLTRIM(accion.get("CODIGO").text());
    ++m_outcome.rows_read;
    // TIP_ACC is keyed by business plus the type code padded to 4.
    if (!m_types->Seek(
            data::Value(m_negocio + data::PADR(data::ALLTRIM(accion.get("TIPO").text()), kStageWidth)))) {
      report(m_run, "Acción " + codigo + ": no existe su tipo de acción \"" +
                        data::ALLTRIM(accion.get("TIPO").text()) + "\"; no se pide su aprobación");
      ++m_outcome.skipped;
      return;
    }
    const std::string tipo = data::ALLTRIM(m_types->get("DESCRIP").text());
    // A lock held by another program is not waited for.
    if (!accion.RLock()) {
      report(m_run, "Acción " + codigo + ": bloqueada por otro programa; se pide en el próximo ciclo");
      ++m_outcome.skipped;
      return;
    }
    data::RecordLock lock{accion};  // Already held: this only makes the change scoped.
    // Read again under the lock: another program may have moved it meanwhile.
    if (accion.get("ETAPA_PLA").text() != stage) return;
    const std::string nombre = data::ALLTRIM(accion.get("NOMBRE").text());
    // The token signs the stage and history count as they stand under the lock. Once the action
    // moves, its history grows and this token no longer verifies.
    const TokenSubject subject{m_negocio,      DocumentKind::PersonnelAction,
                               codigo,         stage,
                               approver.email, history_position(accion.get("HIST_AUTO").text())};
    const std::string token = CALC_CHECKSUM(*m_run.secret, subject);
    // The stage in the trimmed capital form the reply is checked in.
    const std::string code_e = data::UPPER(data::ALLTRIM(stage));
    TemplateMail mail;
    mail.negocio = m_negocio;
    mail.hotel = m_run.hotel;
    mail.to = approver.email;
    mail.subject = "Solicitud de Aprobación Acción de Personal: " + nombre;
    mail.usuario = m_run.sender;
    // X values go into the HTML, with free text passed through html_text.
    mail.pairs = {{"XMAIL_TO", approver.mail_to},
                  {"XMONITOR", approver.email},
                  {"XNUM_REF", codigo},
                  {"XACCION", codigo},
                  {"XNOMBRE", html_text(nombre)},
                  {"XTIPO", html_text(tipo)},
                  {"XNEGOCIO", data::ALLTRIM(m_negocio)},
                  {"XCHECKSUM", token},
                  {"XETAPA", html_text(data::UPPER(data::ALLTRIM(stage_name)))},
                  {"XCOD_E", code_e},
                  {"XDETALLE", m_description.PRINT_AC("", accion)},
                  // The same values written for the answer links of the template (mailto: subject and
                  // body), whatever characters a code or an address holds.
                  {"LNK_MAIL_TO", link_text(approver.mail_to)},
                  {"LNK_MONITOR", link_text(approver.email)},
                  {"LNK_NUM_REF", link_text(codigo)},
                  {"LNK_COD_E", link_text(code_e)},
                  {"LNK_CHECKSUM", link_text(token)}};
    mail.template_name = std::string(kActionTemplate);
    mail.images = "COMPRA1.GIF,COMPRA2.GIF";
    mail.cr_tipo = 1;
    if (data::Result<void> queued = m_run.outbox.queue_template(mail); !queued) {
      report(m_run, "Acción " + codigo + ": " + queued.error().text);
      ++m_outcome.skipped;
      return;  // The lock goes without a change: the next pass asks again.
    }
    // The raised NUM_ENVIO is the send count approver_due sees on the next pass, and the new stamp
    // records when this action was last asked.
    accion.put("NUM_ENVIO", data::Value(accion.get("NUM_ENVIO").number() + 1));
    accion.put("FECHA_ETAP", data::Value(m_run.today));
    accion.put("HORA_ETAP", data::Value(m_run.now));
    // The three changes are written here, and only then is the request counted.
    lock.commit();
    ++m_outcome.requests;
  }

  ApprovalRun& m_run;
  std::string m_negocio;
  OpenTables m_tables;
  ActionDescription m_description;
  bool m_can_send = false;
  bool m_invalid_address = false;  // This stage's pass skipped a due approver for the address.
  data::WDBTable* m_acciones = nullptr;
  data::WDBTable* m_notif_ac = nullptr;
  data::WDBTable* m_mail_p = nullptr;
  data::WDBTable* m_types = nullptr;
  ApprovalOutcome m_outcome;
};

}  // namespace

// A fresh object on each call, so no state carries over between runs.
ApprovalOutcome CHECK_ACCIONES(ApprovalRun& run) { return PersonnelActions(run).go(); }

}  // namespace notify::approvals

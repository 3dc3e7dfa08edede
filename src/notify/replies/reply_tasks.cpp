/*
 * Works out and answers one fetched reply for one task. ANALIZA_TEXTOS uppercases the reply text,
 * finds its sender and hands both to an Analysis, which dispatches by task number to the forecast,
 * points, sales, approval or survey reading. Each reading first checks that the keywords it needs
 * are present (otherwise Ignored), then that the sender may have the answer (otherwise Refused).
 * It then reads or changes tables through the shared ReplyContext and queues answer mails into its
 * outbox. A queuing failure throws instead of returning a result. The survey reading also numbers
 * and writes the answer set.
 */
#include "notify/replies/reply_tasks.h"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/text.h"
#include "base/value.h"
#include "data/record_lock.h"
#include "data/use_table.h"
#include "notify/approvals/reply_check.h"
#include "notify/approvals/stage_moves.h"
#include "notify/occupancy/calc_stat1.h"
#include "notify/occupancy/occupancy_figures.h"
#include "notify/replies/reply_text.h"
#include "notify/replies/sales_of_day.h"
#include "notify/valid_email.h"

namespace notify::replies {

namespace {

using data::Value;

// Key fields are compared after padding to this width; a composite key is the padded business
// followed by a padded code.
constexpr long kKeyWidth = 15;

// Trims first, so " AB " and "AB" give the same padded key.
std::string pad(std::string_view text, long width = kKeyWidth) { return data::PADR(data::ALLTRIM(text), width); }

ReplyResult ignored(std::string reason) { return {ReplyOutcome::Ignored, std::move(reason)}; }
ReplyResult refused(std::string reason) { return {ReplyOutcome::Refused, std::move(reason)}; }
ReplyResult answered() { return {ReplyOutcome::Answered, {}}; }

// Each task's reading and answer, over one message.
class Analysis {
 public:
  // The text is expected already uppercased by ANALIZA_TEXTOS; the business is padded once here
  // for every seek.
  Analysis(ReplyContext& context, std::string upper_text, std::string sender)
      : c(context), m_text(std::move(upper_text)), m_sender(std::move(sender)), m_negocio(pad(context.negocio)) {}

  ReplyResult forecast();
  ReplyResult points();
  ReplyResult sales();
  ReplyResult approval(approvals::DocumentKind kind);
  ReplyResult survey();

 private:
  // A keyword counts as present when CHECK_FOR_VALID reports a non-zero length for it in the
  // uppercased text.
  bool has(std::string_view keyword) const { return CHECK_FOR_VALID(keyword, m_text).length > 0; }
  bool sender_listed() const { return address_listed(c.listed_senders, m_sender); }

  // Braced arguments shorter than six fill the rest of each array with empty strings, so {"x"}
  // gives one text and five blanks.
  data::Result<QueuedMessage> notify_text(const std::string& to, const std::string& subject,
                                          const std::string& usuario, std::array<std::string, 6> textos,
                                          std::array<std::string, 6> titulos) {
    Notification mail;
    mail.negocio = c.negocio;
    mail.hotel = c.hotel;
    mail.recipients = {to};
    mail.subject = subject;
    mail.usuario = usuario;
    mail.textos = std::move(textos);
    mail.titulos = std::move(titulos);
    return SEND_NOTIFICATION(c.outbox, mail);
  }

  // Turns a failed queue into an exception, so a reply whose answer could not be queued never
  // returns Answered.
  ReplyResult queued(const data::Result<QueuedMessage>& result) {
    if (!result) throw std::runtime_error("no se pudo encolar la respuesta: " + result.error().text);
    return answered();
  }

  ReplyContext& c;
  std::string m_text;
  std::string m_sender;
  std::string m_negocio;  // Padded to the key width.
};

ReplyResult Analysis::forecast() {
  if (!has("FORECAST")) return ignored("sin FORECAST");
  // The forecast goes to whom the site already mails it, or to whom the settings list for this mailbox.
  bool allowed = sender_listed();
  // Walks the MAIL_T rows whose NEGOCIO is this business and stops at the first DESTINO equal to
  // the sender, or as soon as the settings list already allowed it.
  for (c.MAIL_T.Seek(Value(m_negocio), true);
       !allowed && !c.MAIL_T.Eof() && c.MAIL_T.get("NEGOCIO").text() == m_negocio; c.MAIL_T.Skip()) {
    allowed = data::LOWER(data::ALLTRIM(c.MAIL_T.get("DESTINO").text())) == m_sender;
  }
  if (!allowed) return refused("pronóstico pedido por un remitente desconocido: " + m_sender);
  // The class comes from the first DEFMAIL row and is padded to the occupancy class width before
  // use in keys.
  c.DEFMAIL.GoTop();
  const std::string clase = pad(c.DEFMAIL.get("CLASE_HOT").text(), occupancy::kClaseWidth);
  occupancy::OccupancyFigures figures(c.session, c.STAT_TIP, m_negocio, clase);
  const occupancy::PlaceholderList forecast = occupancy::CALC_STAT1(figures, c.today);
  RulesMail mail;
  mail.negocio = c.negocio;
  mail.hotel = c.hotel;
  mail.to = m_sender;
  mail.subject = "Pronóstico Ocupación";
  mail.usuario = m_sender;
  mail.titulo1 = "Reporte:";
  mail.titulo2 = "Clase: ";
  mail.rotulo1 = "PRONOSTICO DE OCUPACION";
  // Without a CLAS_ROM row for business plus class the second label is left blank.
  mail.rotulo2 = c.CLAS_ROM.Seek(Value(m_negocio + clase)) ? c.CLAS_ROM.get("DESCRIP").text() : "";
  for (const occupancy::Placeholder& pair : forecast) mail.pairs.push_back({pair.placeholder, pair.value});
  mail.template_name = "STAT_HOT.HTM";
  return queued(SEND_REGLAS(c.outbox, mail));
}

ReplyResult Analysis::points() {
  // No POINTS gives nullopt and the reply is ignored; a POINTS marker with a blank key gives an
  // empty string and an error answer.
  const std::optional<std::string> key = points_key(m_text);
  if (!key) return ignored("sin POINTS");
  const auto error_mail = [&](const std::string& text) {
    return queued(notify_text(m_sender, "CONSULTA DE PUNTOS  (ERROR)", "",
                              {"Estimado(a) Cliente" + text + "\r" + ".Favor revisarla nuevamente"},
                              {"Error Registrado:"}));
  };
  // An error answer tells nothing about any client, so anybody may have it.
  if (key->empty()) return error_mail(" La clave digitada esta en blanco. ");
  // The order must be set before the seek, which looks up business plus client key. A key longer
  // than 15 characters is turned away before any seek.
  c.points.AGE_RES.set_order("AGE_RES4");
  if (key->size() > static_cast<std::size_t>(kKeyWidth) ||
      !c.points.AGE_RES.Seek(Value(m_negocio + data::PADR(*key, kKeyWidth))))
    return error_mail(" La clave digitada es incorrecta. ");
  // A balance goes only to the client's own address.
  const bool has_address = c.points.AGE_RES.FieldPos("EMAIL") > 0;
  const std::string on_file = has_address ? data::LOWER(data::ALLTRIM(c.points.AGE_RES.get("EMAIL").text())) : "";
  if (on_file.empty() || on_file != m_sender)
    return refused("puntos pedidos por un remitente que no es el del cliente: " + m_sender);
  // GET_PUNTOS fills TMP_PTO2, and only its first row is read for the name and balance.
  GET_PUNTOS(c.points, c.negocio, *key, c.today);
  c.points.TMP_PTO2.GoTop();
  const std::string name = data::ALLTRIM(c.points.TMP_PTO2.get("NOMBRE").text());
  const double balance = c.points.TMP_PTO2.get("SALDO_PTOS").number();
  // The balance is truncated toward zero, so 1234.9 points are reported as 1234.
  return queued(notify_text(
      m_sender, "CONSULTA DE PUNTOS", name,
      {"Estimado(a)  " + name + "\r\n",
       "Según nuestros registros, Ud. tiene acumulado un total de " +
           std::to_string(static_cast<long long>(std::trunc(balance))) + "   Puntos canjeables.",
       " Fecha de Corte : " + data::DTOC(c.today)},
      {}));
}

ReplyResult Analysis::sales() {
  if (!has("VENTAS")) return ignored("sin VENTAS");
  if (!sender_listed()) return refused("ventas pedidas por un remitente desconocido: " + m_sender);
  const std::vector<SalesRow> rows = CALC_VENTAS(c.session, c.negocio, c.today);
  RulesMail mail;
  mail.negocio = c.negocio;
  mail.hotel = c.hotel;
  mail.to = m_sender;
  mail.subject = "Ventas del Día";
  mail.usuario = m_sender;
  mail.titulo1 = "Reporte:";
  mail.titulo2 = "VENTAS DEL DIA: " + data::DTOC(c.today);
  for (auto& [key, value] : sales_pairs(rows)) mail.pairs.push_back({key, value});
  mail.template_name = "VENTAS.HTM";
  return queued(SEND_REGLAS(c.outbox, mail));
}

ReplyResult Analysis::approval(approvals::DocumentKind kind) {
  // Each of the five markers must appear; the first one missing is named in the reason.
  for (const char* keyword : {"CHECKSUM", "MONITOR", "NUMREF", "CODETAP1", "STATUS"})
    if (!has(keyword)) return ignored(std::string("sin ") + keyword);
  approvals::ReplyMarkers markers{c.negocio,
                                  kind,
                                  marker_value("CHECKSUM", m_text),
                                  data::LOWER(marker_value("MONITOR", m_text)),
                                  marker_value("NUMREF", m_text),
                                  marker_value("CODETAP1", m_text)};
  // Only "1" (move forward) and "0" (move back) are accepted further down.
  const std::string status = marker_value("STATUS", m_text);
  // An empty marker would match the first document or any stage: such a reply names nothing.
  for (const std::string* value : std::initializer_list<const std::string*>{&markers.checksum, &markers.monitor, &markers.numref, &markers.codetap1, &status})
    if (value->empty()) return ignored("marcador vacío");
  if (status != "1" && status != "0") return ignored("STATUS desconocido: " + status);

  const bool purchase = kind == approvals::DocumentKind::Purchase;
  const std::any owner;
  std::unique_ptr<data::WDBTable> documents, approvers;
  // Purchases use ENC_COM and NOTIFICA, personnel actions use ACCIONES with index ACCIONES13 and
  // NOTIF_AC.
  if (purchase) {
    documents = data::USE(c.session, owner, "ENC_COM", "ENC_COM");
    approvers = data::USE(c.session, owner, "NOTIFICA", "NOTIFICA");
  } else {
    documents = data::USE(c.session, owner, "ACCIONES", "ACCIONES13");
    approvers = data::USE(c.session, owner, "NOTIF_AC", "NOTIF_AC");
  }
  std::string name;  // The employee of a personnel action, for its answers.
  // The seek may land on a neighbouring key, so the CODIGO is compared again before the name is
  // taken.
  if (!purchase && documents->Seek(Value(m_negocio + pad(markers.numref))) &&
      data::ALLTRIM(documents->get("CODIGO").text()) == markers.numref)
    name = data::ALLTRIM(documents->get("NOMBRE").text());
  // Both books are built over the same tables; book refers to the one matching the document kind.
  approvals::PurchaseBook purchase_book(*documents, *approvers);
  approvals::ActionBook action_book(*documents, *approvers);
  approvals::ApprovalBook& book = purchase ? static_cast<approvals::ApprovalBook&>(purchase_book) : action_book;

  // Without a secret the verdict stays BadToken, so every approval is refused.
  approvals::ReplyVerdict verdict = approvals::ReplyVerdict::BadToken;
  if (c.secret) verdict = approvals::verify_reply(*c.secret, markers, book);
  // A valid token is not enough: the reply must also come from the address named in MONITOR.
  const bool from_approver = m_sender == markers.monitor;
  const std::string& number = markers.numref;
  const auto not_processed = [&] {
    if (purchase)
      return notify_text(markers.monitor, "Autorización no Procesada", "",
                         {"COMPRA EN ETAPA INVALIDA: " + number}, {"Acción:"});
    return notify_text(markers.monitor, "Autorización no Procesada: " + name, "",
                       {"ACCION EN ETAPA INVALIDA: " + number + " " + name}, {"Acción:"});
  };
  // The reason is the verdict's text, or the sender mismatch when the token itself was valid.
  if (verdict != approvals::ReplyVerdict::Valid || !from_approver) {
    std::string reason = std::string(approvals::verdict_text(verdict));
    if (verdict == approvals::ReplyVerdict::Valid) reason = "el remitente no es el aprobador: " + m_sender;
    if (c.log) c.log("Autorización rechazada " + number + ": " + reason);
    // The named approver hears of it only when that address really approves the stage named, so a
    // forger cannot make the server mail anybody else.
    const bool known_approver = verdict != approvals::ReplyVerdict::UnknownDocument &&
                                VALID_EMAIL(markers.monitor) && book.approves(markers, markers.codetap1, markers.monitor);
    if (known_approver) queued(not_processed());
    return refused(reason);
  }
  approvals::PurchaseMoves moves{c.session, c.negocio, c.today, c.now};
  bool moved = false;
  if (purchase) {
    // STATUS "1" moves the document to its next stage, "0" to its previous one, each for the stage
    // and approver named in the markers.
    moved = status == "1" ? approvals::NEXT_ETAPA_COMPRA(moves, number, markers.codetap1, markers.monitor)
                          : approvals::PREV_ETAPA_COMPRA(moves, number, markers.codetap1, markers.monitor);
  } else {
    moved = status == "1" ? approvals::NEXT_ETAPA_ACCION(moves, number, markers.codetap1, markers.monitor)
                          : approvals::PREV_ETAPA_ACCION(moves, number, markers.codetap1, markers.monitor);
  }
  // A move that did not happen is still Answered: the approver is told the document was at an
  // invalid stage.
  if (!moved) return queued(not_processed());
  if (purchase) {
    if (status == "1")
      return queued(notify_text(markers.monitor, "Compra Autorizada", "", {"COMPRA AUTORIZADA: " + number}, {":"}));
    return queued(notify_text(markers.monitor, "Compra Rechazada", "", {"COMPRA RECHAZADA: " + number}, {"Acción:"}));
  }
  if (status == "1")
    return queued(notify_text(markers.monitor, "Acción de Personal Autorizada: " + name, "",
                              {"ACCION AUTORIZADA: " + number + " " + name}, {"Acción:"}));
  return queued(notify_text(markers.monitor, "Acción de Personal Rechazada: " + name, "",
                            {"ACCION RECHAZADA: " + number + " " + name}, {"Acción:"}));
}

// One stored answer line of a survey.
struct DetailRow {
  std::string codigo, respuesta, desc_resp, observa;
  double opcion = 0, puntaje = 0, resultado = 0, nota = 0;
  int valid_col = 0;
};

// One alert or information request a rule raised.
struct RuleHit {
  std::string recipient, text, survey, attachment;
};

// For example 30 of 40 gives 75; a zero whole gives 0 rather than dividing.
double ratio(double part, double whole) { return whole == 0 ? 0 : part / whole * 100; }

// A number that fits a field of width 10 with 2 decimals, or 0.
double field_number(double value) { return std::fabs(value) < 1e7 ? value : 0; }

ReplyResult Analysis::survey() {
  const std::vector<SurveyLine> lines = survey_lines(m_text);
  if (lines.empty()) return ignored("encuesta sin líneas");
  const auto value_of = [&](std::string_view name) { return FIND_DATO_ENCUESTA(lines, name); };
  // The business named inside the answer is padded the same way as m_negocio so the two compare
  // equal.
  const std::string answer_business = pad(value_of("XNEGOCIO"));
  // Items, rules and recipients are the mailbox's business's: an answer naming another is not ours.
  if (answer_business != m_negocio) return refused("encuesta de otro negocio: " + data::ALLTRIM(answer_business));
  const std::string reserva = data::ALLTRIM(value_of("XRESERVA")), room = data::ALLTRIM(value_of("XROOM")),
                    encuesta = data::ALLTRIM(value_of("XENCUESTA")), survey_type = data::ALLTRIM(value_of("SURVEY_TYPE")),
                    survey_cons = data::ALLTRIM(value_of("SURVEY_CONS")), empleado = data::ALLTRIM(value_of("XEMPLEADO")),
                    descrip = data::ALLTRIM(value_of("XDESCRIPGLOBAL")),
                    destinatario = data::LOWER(data::ALLTRIM(value_of("XDESTINATARIO")));
  const std::any owner;
  auto f_frm = data::USE(c.session, owner, "F_FRM", "F_FRM");
  // The F_FRM row is needed because it holds the answer-set counter.
  if (!f_frm->Seek(Value(m_negocio))) return refused("F_FRM sin fila para el negocio " + c.negocio);
  auto itm_frm = data::USE(c.session, owner, "ITM_FRM", "ITM_FRM2");
  auto itm_frm2 = data::USE(c.session, owner, "ITM_FRM2", "ITM_FRM2");
  auto notif_fm = data::USE(c.session, owner, "NOTIF_FM", "NOTIF_FM");
  auto enc_frm = data::USE(c.session, owner, "ENC_FRM", "ENC_FRM");
  auto enc_rfrm = data::USE(c.session, owner, "ENC_RFRM", "ENC_RFRM1");
  auto det_rfrm = data::USE(c.session, owner, "DET_RFRM", "DET_RFRM3");

  // The whole set is worked out first and written afterwards, so a bad line leaves nothing behind.
  double points_total = 0, result_total = 0;
  std::string summary;
  std::vector<DetailRow> details;
  std::vector<RuleHit> alerts, requests;
  // Every line becomes a detail row, even when it matched no item.
  for (const SurveyLine& line : lines) {
    DetailRow row;
    row.codigo = line.key;
    row.respuesta = line.value;
    row.opcion = field_number(answer_number(line.value));
    const std::string item_code = data::ALLTRIM(line.key);
    // A line like "Q1_OBS" becomes the observation of the rows already read for item Q1; an
    // observation line before its item finds no row to attach to.
    if (const std::size_t obs = item_code.find("_OBS"); obs != std::string::npos) {
      const std::string item = pad(item_code.substr(0, obs));
      for (DetailRow& earlier : details)
        if (pad(earlier.codigo) == item) earlier.observa = line.value;
    } else if (item_code.size() <= static_cast<std::size_t>(kKeyWidth) && !item_code.empty() &&
               itm_frm->Seek(Value(m_negocio + pad(item_code))) &&
               data::ALLTRIM(itm_frm->get("CODIGO").text()) == item_code) {
      const double weight = itm_frm->get("PUNTAJE").number();
      points_total += weight;
      const AnswerInfo info = GET_INFO_RESPUESTA(itm_frm->get("T_ITEMS").text(), line.value);
      const double score = answer_score(weight, static_cast<int>(info.options.size()), info.chosen);
      row.puntaje = weight;
      row.resultado = score;
      // The note is the score as a percentage of the weight: weight 10 and score 7.5 give 75.
      row.nota = weight == 0 ? 0 : score / weight * 100;
      row.desc_resp = info.description;
      row.valid_col = 1;
      result_total += score;
      const std::string item_text = data::ALLTRIM(itm_frm->get("DESCRIP").text());
      summary += item_text + ": " + info.description + "<br>";
      std::vector<std::string> numbers;
      for (const int n : info.chosen) numbers.push_back(std::to_string(n));
      // Walks the ITM_FRM2 rules of this item until the business or code changes. A rule fires
      // when DO_MATCH matches the chosen option numbers against its RESPUESTAS; TIPO 1 makes it an
      // information request, anything else an alert.
      for (itm_frm2->Seek(Value(m_negocio + pad(item_code))); !itm_frm2->Eof(); itm_frm2->Skip()) {
        if (itm_frm2->get("NEGOCIO").text() != m_negocio || data::ALLTRIM(itm_frm2->get("CODIGO").text()) != item_code)
          break;
        if (numbers.empty() || !DO_MATCH(numbers, GET_VECTOR(itm_frm2->get("RESPUESTAS").text()))) continue;
        RuleHit hit{itm_frm2->get("C_NOTIFICA").text(), item_text + ": " + info.description, encuesta,
                    data::ALLTRIM(itm_frm2->get("ATTACHMENT").text())};
        (itm_frm2->get("TIPO").number() == 1 ? requests : alerts).push_back(std::move(hit));
      }
    }
    details.push_back(std::move(row));
  }

  // The answer-set counter is shared with the suite's survey screens: taken under the record lock.
  std::string set_number;
  {
    data::RecordLock lock{*f_frm};
    // The counter is incremented and saved before any row is written; 41 becomes 42, written as
    // "42" left-padded with zeros to 15 characters.
    const double next = f_frm->get("CONSECUTIV").number() + 1;
    f_frm->put("CONSECUTIV", Value(next));
    lock.commit();
    set_number = data::PADL(std::to_string(static_cast<long long>(next)), kKeyWidth, '0');
  }
  // Checked before this set's own header is written, so an earlier set with the same SURVEY_CONS
  // marks this one VALIDO 0.
  const bool repeated = !survey_cons.empty() && enc_rfrm->Seek(Value(m_negocio + pad(survey_cons)));
  for (const DetailRow& row : details) {
    // Each detail row is added under its own new-record lock and committed before the next.
    data::RecordLock lock{*det_rfrm, data::LockTarget::NewRecord};
    det_rfrm->put("NEGOCIO", Value(m_negocio));
    det_rfrm->put("CONSECUTIV", Value(set_number));
    det_rfrm->put("FECHA", Value(c.today));
    det_rfrm->put("HORA", Value(c.now));
    det_rfrm->put("COD_RES", Value(reserva));
    det_rfrm->put("ROOM", Value(room));
    det_rfrm->put("ENCUESTA", Value(encuesta));
    // The stored code is cut to the key width.
    det_rfrm->put("CODIGO", Value(data::LEFT(row.codigo, kKeyWidth)));
    det_rfrm->put("RESPUESTA", Value(row.respuesta));
    det_rfrm->put("OPCION", Value(row.opcion));
    det_rfrm->put("SURVEYTYPE", Value(survey_type));
    det_rfrm->put("SURVEYCONS", Value(survey_cons));
    det_rfrm->put("EMPLEADO", Value(empleado));
    det_rfrm->put("PUNTAJE", Value(field_number(row.puntaje)));
    det_rfrm->put("RESULTADO", Value(field_number(row.resultado)));
    det_rfrm->put("NOTA", Value(row.nota));
    det_rfrm->put("DESC_RESP", Value(row.desc_resp));
    det_rfrm->put("VALID_COL", Value(row.valid_col));
    det_rfrm->put("OBSERVA", Value(row.observa));
    lock.commit();
  }
  // The set's header comes last: a set exists for the suite's screens once its header does.
  {
    data::RecordLock lock{*enc_rfrm, data::LockTarget::NewRecord};
    enc_rfrm->put("NEGOCIO", Value(m_negocio));
    enc_rfrm->put("CONSECUTIV", Value(set_number));
    enc_rfrm->put("FECHA", Value(c.today));
    enc_rfrm->put("HORA", Value(c.now));
    enc_rfrm->put("COD_RES", Value(reserva));
    enc_rfrm->put("ENCUESTA", Value(encuesta));
    enc_rfrm->put("SURVEYTYPE", Value(survey_type));
    enc_rfrm->put("SURVEYCONS", Value(survey_cons));
    enc_rfrm->put("VALIDO", Value(repeated ? 0 : 1));
    enc_rfrm->put("ROOM", Value(room));
    enc_rfrm->put("EMPLEADO", Value(empleado));
    enc_rfrm->put("PUNTAJE", Value(field_number(points_total)));
    enc_rfrm->put("RESULTADO", Value(field_number(result_total)));
    enc_rfrm->put("NOTA", Value(ratio(result_total, points_total)));
    enc_rfrm->put("DESCRIP", Value(descrip));
    enc_rfrm->put("RESPUESTAS", Value(summary));
    lock.commit();
  }

  // These substitutions go into every mail below. The third title names the reservation when there
  // is one, else the employee, else stays blank.
  SubstitutionList pairs{{"XDETALLE1", summary}};
  if (!reserva.empty()) {
    pairs.push_back({"XTITULO3", "RESERVACION: "});
    pairs.push_back({"XROTULO3", reserva});
  } else if (!empleado.empty()) {
    pairs.push_back({"XTITULO3", "EMPLOYEE: "});
    pairs.push_back({"XROTULO3", empleado});
  } else {
    pairs.push_back({"XTITULO3", ""});
    pairs.push_back({"XROTULO3", ""});
  }
  pairs.push_back({"XTITULO4", room.empty() ? "" : "ROOM: "});
  pairs.push_back({"XROTULO4", room});
  const auto survey_name = [&](const std::string& code) {
    // Survey codes are padded to 4; an unknown code gives an empty name.
    return enc_frm->Seek(Value(m_negocio + pad(code, 4))) ? enc_frm->get("DESCRIP").text() : std::string();
  };
  // One alert mail per fired rule. A rule whose recipient code has no NOTIF_FM row or an empty
  // EMAIL sends nothing.
  for (const RuleHit& alert : alerts) {
    if (!notif_fm->Seek(Value(m_negocio + pad(alert.recipient, 4)))) continue;
    const std::string to = data::ALLTRIM(notif_fm->get("EMAIL").text());
    if (to.empty()) continue;
    RulesMail mail;
    mail.negocio = c.negocio;
    mail.hotel = c.hotel;
    mail.to = to;
    mail.subject = "ALERTA DE ENCUESTA";
    mail.usuario = to;
    mail.titulo1 = "ELEMENTO CRITICO: ";
    mail.titulo2 = "ENCUESTA: ";
    mail.rotulo1 = alert.text;
    mail.rotulo2 = survey_name(alert.survey);
    mail.pairs = pairs;
    mail.template_name = "R_SURVEY.HTM";
    queued(SEND_REGLAS(c.outbox, mail));
  }
  // The request mail is sent whenever the answer names a recipient, even if no rule asked for
  // anything. Only requests with an attachment add to the comma-separated list.
  if (!destinatario.empty()) {
    std::string attachments;
    for (const RuleHit& request : requests) {
      if (request.attachment.empty()) continue;
      if (!attachments.empty()) attachments += ",";
      attachments += request.attachment;
    }
    RulesMail mail;
    mail.negocio = c.negocio;
    mail.hotel = c.hotel;
    mail.to = destinatario;
    mail.subject = "INFORMATION REQUEST DELIVERY";
    mail.usuario = destinatario;
    mail.titulo1 = "REQUEST: ";
    mail.titulo2 = "ENCUESTA: ";
    mail.rotulo1 = "...";
    mail.rotulo2 = survey_name(encuesta);
    mail.pairs = pairs;
    mail.template_name = "R_REQUEST.HTM";
    mail.attachments = attachments;
    mail.images = "";
    queued(SEND_REGLAS(c.outbox, mail));
  }
  // Closes the seven tables this reading opened.
  for (auto* handle : {&f_frm, &itm_frm, &itm_frm2, &notif_fm, &enc_frm, &enc_rfrm, &det_rfrm})
    data::KILLTABLA(handle->get());
  return answered();
}

}  // namespace

ReplyResult ANALIZA_TEXTOS(ReplyContext& context, std::string_view text, int task) {
  // The text is cut to kMaxReplyText before uppercasing, so markers beyond that length are never
  // seen.
  std::string upper = data::UPPER(text.substr(0, std::min(text.size(), kMaxReplyText)));
  const std::optional<std::string> sender = sender_of(upper);
  if (!sender) return ignored("sin remitente");
  Analysis analysis(context, std::move(upper), *sender);
  switch (task) {
    case kForecast:
      return analysis.forecast();
    case kPoints:
      return analysis.points();
    case kSales:
      return analysis.sales();
    case kPurchaseApproval:
      return analysis.approval(approvals::DocumentKind::Purchase);
    case kActionApproval:
      return analysis.approval(approvals::DocumentKind::PersonnelAction);
    case kSurvey:
      return analysis.survey();
    default:
      // A task number none of the cases handle is ignored, not refused.
      return ignored("tarea desconocida " + std::to_string(task));
  }
}

}  // namespace notify::replies

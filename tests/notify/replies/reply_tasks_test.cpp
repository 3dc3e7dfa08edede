// The six reply tasks over one message each: what they answer, to whom, what they refuse, and what
// they change in the tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify/approvals/approval_token.h"
#include "notify/replies/sales_of_day.h"
#include "reply_site.h"

namespace notify::replies {
namespace {

using testing::Answer;
using testing::message_from;
using testing::ReplySite;
using data::Value;

// Tests whether part occurs anywhere in text; an empty part always matches, since find of an empty
// string returns 0.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A client with key CLAVE1 and one document of 100 points, of which 30 were used.
void add_points_client(ReplySite& site) {
  site.add("AGE_RES", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("CL1")}, {"NOMBRE", Value("Ana Soto")},
                       {"CLAVE", Value("CLAVE1")}, {"EMAIL", Value("ana@cliente.test")}});
  site.add("CONC_PTO", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("USO")}, {"TIPO", Value(1)}});
  // The stored balance of 70 is the 100 registered points less the 30 spent by movement M-1 below;
  // the expected answer quotes 70.
  site.add("DOCUMENT", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value("F-1")}, {"AGE_RES", Value("CL1")},
                        {"FECHA", notify_test::day(2026, 12, 1)}, {"REG_PTOS", Value(100)}, {"SALDO_PTOS", Value(70)}});
  // The movement header uses concept USO, added just above, and the detail row that follows links
  // the same movement M-1 to document F-1.
  site.add("AB_E_PTO", {{"NEGOCIO", Value("HOTEL1")}, {"MOVIMIENTO", Value("M-1")}, {"AGE_RES", Value("CL1")},
                        {"FECHA", notify_test::day(2026, 12, 2)}, {"CONCEPTO", Value("USO")}});
  site.add("AB_D_PTO", {{"NEGOCIO", Value("HOTEL1")}, {"MOVIMIENTO", Value("M-1")}, {"DOCUMENTO", Value("F-1")},
                        {"FECHA", notify_test::day(2026, 12, 2)}, {"PUNTOS", Value(30)}});
}

TEST(PointsTask, AnswersTheBalanceOnlyToTheClientsOwnAddress) {
  struct Case {
    const char* sender;
    const char* line;
    ReplyOutcome outcome;
    const char* subject;  // "" when nothing is queued.
    const char* text;
  };
  const Case kCases[] = {
      {"ana@cliente.test", "POINTS: CLAVE1", ReplyOutcome::Answered, "CONSULTA DE PUNTOS",
       "Ud. tiene acumulado un total de 70   Puntos canjeables."},
      // An empty key and an unknown key get the error texts, whoever asks: they reveal nothing.
      {"otro@x.test", "POINTS:", ReplyOutcome::Answered, "CONSULTA DE PUNTOS  (ERROR)",
       " La clave digitada esta en blanco. "},
      {"otro@x.test", "POINTS: NOEXISTE", ReplyOutcome::Answered, "CONSULTA DE PUNTOS  (ERROR)",
       " La clave digitada es incorrecta. "},
      // A key longer than any key matches no client.
      {"otro@x.test", "POINTS: CLAVE1XXXXXXXXXXXXXXXXXXXXX", ReplyOutcome::Answered, "CONSULTA DE PUNTOS  (ERROR)",
       " La clave digitada es incorrecta. "},
      // Somebody else asking for a client's balance gets nothing.
      {"otro@x.test", "POINTS: CLAVE1", ReplyOutcome::Refused, "", ""},
      // No POINTS line at all.
      {"ana@cliente.test", "PUNTOS CLAVE1", ReplyOutcome::Ignored, "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    // Each case gets a fresh site, so answers() holds only what this one analysis queued.
    ReplySite site;
    add_points_client(site);
    const ReplyResult result = site.analyse(message_from(c.sender, c.line), kPoints);
    EXPECT_EQ(result.outcome, c.outcome) << result.reason;
    const std::vector<Answer> answers = site.answers();
    // An empty subject means the case expects no queued mail, whatever the outcome, so the address
    // and body checks are skipped.
    if (std::string(c.subject).empty()) {
      EXPECT_TRUE(answers.empty());
      continue;
    }
    ASSERT_EQ(answers.size(), 1u);
    // Error answers go back to the sender just as the balance does.
    EXPECT_EQ(answers[0].to, c.sender);
    EXPECT_EQ(answers[0].subject, c.subject);
    EXPECT_TRUE(contains(answers[0].body, c.text)) << answers[0].body;
  }
}

TEST(SalesTask, ReportsTheFirstTenConceptsToListedSendersOnly) {
  ReplySite site;
  for (int i = 1; i <= 12; ++i) {
    // Zero-pads the code to two digits (1 gives "01", 12 gives "12"), matching the two-digit key
    // names such as XCONCEPT01 and XMONTO10.
    const std::string code = (i < 10 ? "0" : "") + std::to_string(i);
    site.add("CONCEPT1", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value(code)},
                          {"DESCRIP", Value("Concepto " + code)}, {"TIPO", Value(1)}, {"IMP_CIERRE", Value(1)}});
    // Amounts grow with i, so concept 10 has BRUTO 1000 and MONTO 1130, which the pairs show as
    // "1,130.00".
    site.add("DOCUMENT", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value("D" + code)},
                          {"FECHA", notify_test::day(2026, 12, 14)}, {"CONCEPTO", Value(code)},
                          {"BRUTO", Value(100 * i)}, {"MONTO", Value(113 * i)}, {"ANULADO", Value("")}});
  }
  // A cancelled document and one of another day add nothing.
  site.add("DOCUMENT", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value("DX")}, {"FECHA", notify_test::day(2026, 12, 14)},
                        {"CONCEPTO", Value("01")}, {"BRUTO", Value(5000)}, {"ANULADO", Value("ANULADO-1")}});
  site.add("DOCUMENT", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value("DY")}, {"FECHA", notify_test::day(2026, 12, 13)},
                        {"CONCEPTO", Value("01")}, {"BRUTO", Value(7000)}});
  // The detail row of D01 gives the first sales row its discount of 10 and tax of 13, which the
  // checks on rows[0] expect.
  site.add("DET_DOC", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value("D01")}, {"CANTIDAD", Value(2)},
                       {"PRECIO", Value(50)}, {"DESCUENTO", Value(10)}, {"IMPUESTO", Value(13)}});

  const std::vector<SalesRow> rows = CALC_VENTAS(site.session, "HOTEL1", site.today);
  ASSERT_EQ(rows.size(), 32u);
  EXPECT_DOUBLE_EQ(rows[0].bruto, 100);
  EXPECT_DOUBLE_EQ(rows[0].descuento, 10);
  EXPECT_DOUBLE_EQ(rows[0].impuesto, 13);
  // With 54 pairs, XCONCEPT01 at index 4 and XCONCEPT10 at 13 put the ten concept names at 4 to
  // 13, the gross amounts from 14, and XMONTO10 last at 53.
  const auto pairs = sales_pairs(rows);
  ASSERT_EQ(pairs.size(), 54u);
  EXPECT_EQ(pairs[4].first, "XCONCEPT01");
  EXPECT_EQ(pairs[13].first, "XCONCEPT10");
  EXPECT_EQ(pairs[13].second, "Concepto 10");
  EXPECT_EQ(pairs[14].first, "XBRUTO01");
  // Values come padded, so they are trimmed before comparing with the formatted amount.
  EXPECT_EQ(data::ALLTRIM(pairs[14].second), "100.00");
  EXPECT_EQ(pairs[53].first, "XMONTO10");
  EXPECT_EQ(data::ALLTRIM(pairs[53].second), "1,130.00");
  // No value names concept 11 or 12: only ten concepts reach the pairs.
  for (const auto& [key, value] : pairs) EXPECT_TRUE(!contains(value, "Concepto 11") && !contains(value, "Concepto 12"));

  // The third argument lists who may ask; the unlisted sender is refused and queues nothing, so
  // only one answer is expected.
  EXPECT_EQ(site.analyse(message_from("gerente@hotel.test", "VENTAS"), kSales, "gerente@hotel.test").outcome,
            ReplyOutcome::Answered);
  EXPECT_EQ(site.analyse(message_from("otro@x.test", "VENTAS"), kSales, "gerente@hotel.test").outcome,
            ReplyOutcome::Refused);
  const std::vector<Answer> answers = site.answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].subject, "Ventas del Día");
  EXPECT_TRUE(contains(answers[0].body, "Concepto 10"));
  EXPECT_FALSE(contains(answers[0].body, "Concepto 11"));
}

TEST(ForecastTask, AnswersTheSitesForecastRecipientsAndListedSenders) {
  ReplySite site;
  // The stored recipient is mixed case yet the lowercase sender below is answered, so the match
  // ignores case.
  site.add("MAIL_T", {{"NEGOCIO", Value("HOTEL1")}, {"DESTINO", Value("Gerente@Hotel.test")}});
  site.add("CLAS_ROM", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("STD")}, {"DESCRIP", Value("Estándar")}});
  EXPECT_EQ(site.analyse(message_from("gerente@hotel.test", "FORECAST"), kForecast).outcome, ReplyOutcome::Answered);
  // A lowercase keyword inside other words still counts, and this sender is accepted only through
  // the listed senders.
  EXPECT_EQ(site.analyse(message_from("amigo@x.test", "forecast please"), kForecast, "amigo@x.test").outcome,
            ReplyOutcome::Answered);
  EXPECT_EQ(site.analyse(message_from("extrano@x.test", "FORECAST"), kForecast).outcome, ReplyOutcome::Refused);
  // A body without the FORECAST keyword is ignored even from an accepted sender.
  EXPECT_EQ(site.analyse(message_from("gerente@hotel.test", "PRONOSTICO"), kForecast).outcome, ReplyOutcome::Ignored);
  // A message with no From line is ignored before any keyword check.
  EXPECT_EQ(site.analyse("Subject: FORECAST\n\nFORECAST", kForecast).outcome, ReplyOutcome::Ignored);
  const std::vector<Answer> answers = site.answers();
  // Only the two answered analyses queue mail, in the order they ran.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].to, "gerente@hotel.test");
  EXPECT_EQ(answers[0].subject, "Pronóstico Ocupación");
  EXPECT_TRUE(contains(answers[0].body, "PRONOSTICO DE OCUPACION"));
  EXPECT_EQ(answers[1].to, "amigo@x.test");
}

}  // namespace
}  // namespace notify::replies

namespace notify::replies {
namespace {

using testing::Answer;
using testing::ReplySite;
using data::Value;

// A survey of HOTEL1: item Q1 of weight 10 with four options, whose answer 4 raises an alert for
// recipient GER and whose answer 3 asks for the brochure; item Q2 of weight 0.
void add_survey(ReplySite& site) {
  // The counter starts at 41; the stored set is expected to take 42, written as "000000000000042",
  // and the row to hold 42 afterwards.
  site.add("F_FRM", {{"NEGOCIO", Value("HOTEL1")}, {"CONSECUTIV", Value(41)}});
  // With weight 10 and four options, answer 1 is expected to score 10 and answer 4 to score 2.5.
  site.add("ITM_FRM", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("Q1")}, {"DESCRIP", Value("Limpieza")},
                       {"PUNTAJE", Value(10)}, {"T_ITEMS", Value("[Excelente][Buena][Regular][Mala]")}});
  site.add("ITM_FRM", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("Q2")}, {"DESCRIP", Value("Comentario")},
                       {"PUNTAJE", Value(0)}, {"T_ITEMS", Value("[Si][No]")}});
  site.add("ITM_FRM2", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("Q1")}, {"RESPUESTAS", Value("4")},
                        {"TIPO", Value(0)}, {"C_NOTIFICA", Value("GER")}});
  site.add("ITM_FRM2", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("Q1")}, {"RESPUESTAS", Value("3")},
                        {"TIPO", Value(1)}, {"ATTACHMENT", Value("FOLLETO.PDF")}});
  site.add("NOTIF_FM", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("GER")}, {"EMAIL", Value("gerente@hotel.test")}});
  site.add("ENC_FRM", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("E1")}, {"DESCRIP", Value("Salida")}});
}

// Builds an HTML survey reply whose keyed lines are split by <br/>; the caller's answer lines come
// last, just before </body>.
std::string survey_mail(const std::string& business, const std::string& cons, const std::string& answers) {
  return "From: encuestas@web.test\n\n<html><head><style>p{}</style></head><body><b>XNEGOCIO " + business +
         "<br/>XRESERVA R-77<br/>XROOM 101<br/>XENCUESTA E1<br/>SURVEY_CONS " + cons +
         "<br/>XDESTINATARIO Huesped@Cliente.test<br/>" + answers + "</body></html>";
}

// One ENC_RFRM row as read back, with VALIDO narrowed to int.
struct StoredSet {
  double puntaje, resultado, nota;
  int valido;
  std::string consecutiv;
};

// Walks ENC_RFRM from top to end; the repeat test relies on the second stored set coming second.
std::vector<StoredSet> stored_sets(ReplySite& site) {
  std::vector<StoredSet> sets;
  auto enc = data::USE(site.session, {}, "ENC_RFRM");
  for (enc->GoTop(); !enc->Eof(); enc->Skip())
    sets.push_back({enc->get("PUNTAJE").number(), enc->get("RESULTADO").number(), enc->get("NOTA").number(),
                    static_cast<int>(enc->get("VALIDO").number()), enc->get("CONSECUTIV").text()});
  return sets;
}

// Counts DET_RFRM rows, so a refusal can be shown to leave no detail rows behind.
std::uint32_t detail_count(ReplySite& site) {
  auto det = data::USE(site.session, {}, "DET_RFRM");
  std::uint32_t n = 0;
  for (det->GoTop(); !det->Eof(); det->Skip()) ++n;
  return n;
}

TEST(SurveyTask, StoresScoresAndAlertsEachAnswerSet) {
  struct Case {
    const char* answer;
    double resultado;
    std::size_t alerts;  // Mails to the alert recipient.
  };
  // "1,4" picks two options for 2.5 each, 5 in all, and still alerts because 4 is among them; 999
  // and -1 choose nothing yet the set is stored.
  const Case kCases[] = {
      {"1", 10, 0},
      {"4", 2.5, 1},
      {"1,4", 5, 1},
      {"999", 0, 0},
      {"-1", 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answer);
    ReplySite site;
    add_survey(site);
    const ReplyResult result =
        site.analyse(survey_mail("HOTEL1", "S-1", std::string("Q1 ") + c.answer + "<br/>Q1_OBS muy bien<br/>"), kSurvey);
    EXPECT_EQ(result.outcome, ReplyOutcome::Answered) << result.reason;
    const std::vector<StoredSet> sets = stored_sets(site);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].consecutiv, "000000000000042");
    EXPECT_EQ(sets[0].valido, 1);
    EXPECT_DOUBLE_EQ(sets[0].puntaje, 10);
    EXPECT_DOUBLE_EQ(sets[0].resultado, c.resultado);
    // The expected NOTA is ten times RESULTADO, e.g. 2.5 gives 25.
    EXPECT_DOUBLE_EQ(sets[0].nota, c.resultado * 10);
    std::size_t alerts = 0;
    for (const Answer& answer : site.answers())
      if (answer.subject == "ALERTA DE ENCUESTA" && answer.to == "gerente@hotel.test") ++alerts;
    EXPECT_EQ(alerts, c.alerts);
    // One set per case advances the counter once, from 41 to 42.
    EXPECT_EQ(site.read("F_FRM", 1, "CONSECUTIV").number(), 42);
  }
}

TEST(SurveyTask, CommentsRepeatsAndRequestsLandWhereTheyBelong) {
  ReplySite site;
  add_survey(site);
  ASSERT_EQ(site.analyse(survey_mail("HOTEL1", "S-1", "Q1 3<br/>Q1_OBS muy bien<br/>Q2 1<br/>"), kSurvey).outcome,
            ReplyOutcome::Answered);
  // The comment went to Q1's detail row of the set, in capitals like the whole text.
  auto det = data::USE(site.session, {}, "DET_RFRM", "DET_RFRM3");
  // The seek key joins the business padded to 15, the 15-digit set number and the item code padded
  // to 15.
  ASSERT_TRUE(det->Seek(Value(data::PADR("HOTEL1", 15) + "000000000000042" + data::PADR("Q1", 15))));
  // Capitals because the whole text is uppercased before it is stored.
  EXPECT_EQ(data::ALLTRIM(det->get("OBSERVA").text()), "MUY BIEN");
  // Answer 3 scoring 5 fits (4 − answer + 1) × 10 / 4, like 1 giving 10 and 4 giving 2.5.
  EXPECT_DOUBLE_EQ(det->get("RESULTADO").number(), 5);
  EXPECT_EQ(det->get("VALID_COL").number(), 1);
  // A weight-0 item scores 0 without dividing by it.
  ASSERT_TRUE(det->Seek(Value(data::PADR("HOTEL1", 15) + "000000000000042" + data::PADR("Q2", 15))));
  EXPECT_DOUBLE_EQ(det->get("NOTA").number(), 0);
  // The answer 3 asked for the brochure: one request mail to the guest with it attached.
  std::vector<Answer> answers = site.answers();
  // Answer 3 fires only the brochure rule, not the alert on answer 4, so one mail is queued.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].subject, "INFORMATION REQUEST DELIVERY");
  EXPECT_EQ(answers[0].to, "huesped@cliente.test");

  // The same survey send answered again: stored with VALIDO 0, still scored.
  ASSERT_EQ(site.analyse(survey_mail("HOTEL1", "S-1", "Q1 4<br/>"), kSurvey).outcome, ReplyOutcome::Answered);
  const std::vector<StoredSet> sets = stored_sets(site);
  ASSERT_EQ(sets.size(), 2u);
  // The second reply to S-1 is marked not valid but keeps its score of 2.5 for answer 4.
  EXPECT_EQ(sets[1].valido, 0);
  EXPECT_DOUBLE_EQ(sets[1].resultado, 2.5);
}

TEST(SurveyTask, RefusesWhatWouldStoreAHalfOrForeignSet) {
  struct Case {
    const char* name;
    bool with_counter;
    std::string mail;
    ReplyOutcome outcome;
  };
  const std::string long_key(200, 'K');
  const Case kCases[] = {
      {"another business named in the body", true, survey_mail("HOTEL2", "S-1", "Q1 1<br/>"), ReplyOutcome::Refused},
      {"no counter row for the business", false, survey_mail("HOTEL1", "S-1", "Q1 1<br/>"), ReplyOutcome::Refused},
      {"no <BODY>", true, "From: a@b.test\n\nXNEGOCIO HOTEL1<br/>Q1 1<br/>", ReplyOutcome::Ignored},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ReplySite site;
    add_survey(site);
    // Without the counter row the business has no set number to give, and the analysis must
    // refuse.
    if (!c.with_counter) {
      auto f_frm = data::USE(site.session, {}, "F_FRM");
      f_frm->GoTop();
      data::RecordLock lock{*f_frm};
      f_frm->Delete();
      lock.commit();
    }
    // Each refused or ignored mail must leave both survey tables empty.
    EXPECT_EQ(site.analyse(c.mail, kSurvey).outcome, c.outcome);
    EXPECT_TRUE(stored_sets(site).empty());
    EXPECT_EQ(detail_count(site), 0u);
  }
  // A key of 200 characters names no item and is stored cut to the field.
  ReplySite site;
  add_survey(site);
  EXPECT_EQ(site.analyse(survey_mail("HOTEL1", "S-2", long_key + " 1<br/>Q1 1<br/>"), kSurvey).outcome,
            ReplyOutcome::Answered);
  const std::vector<StoredSet> sets = stored_sets(site);
  ASSERT_EQ(sets.size(), 1u);
  // The 200-character key matches no item, so only Q1 1 scores, giving 10.
  EXPECT_DOUBLE_EQ(sets[0].resultado, 10);
}

}  // namespace
}  // namespace notify::replies

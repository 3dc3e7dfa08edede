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

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A client with key CLAVE1 and one document of 100 points, of which 30 were used.
void add_points_client(ReplySite& site) {
  site.add("AGE_RES", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("CL1")}, {"NOMBRE", Value("Ana Soto")},
                       {"CLAVE", Value("CLAVE1")}, {"EMAIL", Value("ana@cliente.test")}});
  site.add("CONC_PTO", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("USO")}, {"TIPO", Value(1)}});
  site.add("DOCUMENT", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value("F-1")}, {"AGE_RES", Value("CL1")},
                        {"FECHA", notify_test::day(2026, 12, 1)}, {"REG_PTOS", Value(100)}, {"SALDO_PTOS", Value(70)}});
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
    ReplySite site;
    add_points_client(site);
    const ReplyResult result = site.analyse(message_from(c.sender, c.line), kPoints);
    EXPECT_EQ(result.outcome, c.outcome) << result.reason;
    const std::vector<Answer> answers = site.answers();
    if (std::string(c.subject).empty()) {
      EXPECT_TRUE(answers.empty());
      continue;
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].to, c.sender);
    EXPECT_EQ(answers[0].subject, c.subject);
    EXPECT_TRUE(contains(answers[0].body, c.text)) << answers[0].body;
  }
}

TEST(SalesTask, ReportsTheFirstTenConceptsToListedSendersOnly) {
  ReplySite site;
  for (int i = 1; i <= 12; ++i) {
    const std::string code = (i < 10 ? "0" : "") + std::to_string(i);
    site.add("CONCEPT1", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value(code)},
                          {"DESCRIP", Value("Concepto " + code)}, {"TIPO", Value(1)}, {"IMP_CIERRE", Value(1)}});
    site.add("DOCUMENT", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value("D" + code)},
                          {"FECHA", notify_test::day(2026, 12, 14)}, {"CONCEPTO", Value(code)},
                          {"BRUTO", Value(100 * i)}, {"MONTO", Value(113 * i)}, {"ANULADO", Value("")}});
  }
  // A cancelled document and one of another day add nothing.
  site.add("DOCUMENT", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value("DX")}, {"FECHA", notify_test::day(2026, 12, 14)},
                        {"CONCEPTO", Value("01")}, {"BRUTO", Value(5000)}, {"ANULADO", Value("ANULADO-1")}});
  site.add("DOCUMENT", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value("DY")}, {"FECHA", notify_test::day(2026, 12, 13)},
                        {"CONCEPTO", Value("01")}, {"BRUTO", Value(7000)}});
  site.add("DET_DOC", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value("D01")}, {"CANTIDAD", Value(2)},
                       {"PRECIO", Value(50)}, {"DESCUENTO", Value(10)}, {"IMPUESTO", Value(13)}});

  const std::vector<SalesRow> rows = CALC_VENTAS(site.session, "HOTEL1", site.today);
  ASSERT_EQ(rows.size(), 32u);
  EXPECT_DOUBLE_EQ(rows[0].bruto, 100);
  EXPECT_DOUBLE_EQ(rows[0].descuento, 10);
  EXPECT_DOUBLE_EQ(rows[0].impuesto, 13);
  const auto pairs = sales_pairs(rows);
  ASSERT_EQ(pairs.size(), 54u);
  EXPECT_EQ(pairs[4].first, "XCONCEPT01");
  EXPECT_EQ(pairs[13].first, "XCONCEPT10");
  EXPECT_EQ(pairs[13].second, "Concepto 10");
  EXPECT_EQ(pairs[14].first, "XBRUTO01");
  EXPECT_EQ(data::ALLTRIM(pairs[14].second), "100.00");
  EXPECT_EQ(pairs[53].first, "XMONTO10");
  EXPECT_EQ(data::ALLTRIM(pairs[53].second), "1,130.00");
  for (const auto& [key, value] : pairs) EXPECT_TRUE(!contains(value, "Concepto 11") && !contains(value, "Concepto 12"));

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
  site.add("MAIL_T", {{"NEGOCIO", Value("HOTEL1")}, {"DESTINO", Value("Gerente@Hotel.test")}});
  site.add("CLAS_ROM", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("STD")}, {"DESCRIP", Value("Estándar")}});
  EXPECT_EQ(site.analyse(message_from("gerente@hotel.test", "FORECAST"), kForecast).outcome, ReplyOutcome::Answered);
  EXPECT_EQ(site.analyse(message_from("amigo@x.test", "forecast please"), kForecast, "amigo@x.test").outcome,
            ReplyOutcome::Answered);
  EXPECT_EQ(site.analyse(message_from("extrano@x.test", "FORECAST"), kForecast).outcome, ReplyOutcome::Refused);
  EXPECT_EQ(site.analyse(message_from("gerente@hotel.test", "PRONOSTICO"), kForecast).outcome, ReplyOutcome::Ignored);
  EXPECT_EQ(site.analyse("Subject: FORECAST\n\nFORECAST", kForecast).outcome, ReplyOutcome::Ignored);
  const std::vector<Answer> answers = site.answers();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].to, "gerente@hotel.test");
  EXPECT_EQ(answers[0].subject, "Pronóstico Ocupación");
  EXPECT_TRUE(contains(answers[0].body, "PRONOSTICO DE OCUPACION"));
  EXPECT_EQ(answers[1].to, "amigo@x.test");
}

}  // namespace
}  // namespace notify::replies

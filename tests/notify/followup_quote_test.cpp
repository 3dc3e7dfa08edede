// The follow-up mails of reservation quotes: the three steps, their due times, and the mails the
// quote mail builder queues, sent through the mail sandbox and read back from the guest's mailbox.
#include <gtest/gtest.h>

#include <fstream>

#include "../transport/transport_fixtures.h"
#include "notify/followup/followup.h"
#include "notify/outbox_transport.h"
#include "outbox_test_support.h"
#include "transport/message_reader.h"

namespace notify {
namespace {

using testing::append_row;
using testing::CenterState;
using testing::field_number;
using testing::field_text;
using testing::OutboxSite;
using testing::Row;
using transport_test::fresh_user;
using transport_test::raw_messages;
using transport_test::servers;

// The due time is compared over its own length: due "14:30" against now "14:29:59" compares
// "14:30" with "14:29", not due; against "14:30:00" it compares "14:30" with "14:30", due. The
// impossible "25:99" is never reached on its own day, since "23:59" sorts below it, but any later
// date makes it due.
TEST(FollowUpDue, ComparesDateAndTimeOverTheDueTextsLength) {
  struct Case {
    const char *date, *time, *today, *now;
    bool due;
  };
  const Case kCases[] = {
      {"20261211", "14:30", "20261211", "14:29:59", false},  // A minute early.
      {"20261211", "14:30", "20261211", "14:30:00", true},   // The first cycle at 14:30:00.
      {"20261211", "14:30:00", "20261211", "14:30:00", true},
      {"20261210", "23:00", "20261211", "08:00:00", true},  // Overdue since yesterday.
      {"20261212", "", "20261211", "23:59:59", false},      // Tomorrow, any time.
      {"        ", "", "20261211", "00:00:00", true},       // No date and no time: at once.
      {"20261211", "25:99", "20261211", "23:59:59", false}, // No such time: not on its own day ...
      {"20261211", "25:99", "20261212", "00:00:00", true},  // ... but from the next day on.
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time + " at " + c.today + " " + c.now);
    EXPECT_EQ(follow_up_is_due(c.date, c.time, c.today, c.now), c.due);
  }
}

class FollowUp : public ::testing::Test {
 public:
  // Seeds business H01 with two room types, a seller, an agency and the COT reservation type, with
  // three templates and an attachment for its first mail.
  FollowUp() {
    append_row(*NEGOCIOS, Row().set("CODIGO", "H01").set("DESCRIP", "Hotel Peñón"));
    append_row(*TIPO_ROM, Row().set("NEGOCIO", "H01").set("CODIGO", "DBL").set("DESCRIP", "Doble Superior"));
    append_row(*TIPO_ROM, Row().set("NEGOCIO", "H01").set("CODIGO", "STE").set("DESCRIP", "Suite Añil"));
    append_row(*VENDEDOR,
               Row().set("NEGOCIO", "H01").set("CODIGO", "V1").set("NOMBRE", "Marta Ibáñez").set("EMAIL", "ventas@h.test"));
    append_row(*AGENCIAS, Row().set("NEGOCIO", "H01").set("CODIGO", "AG7").set("NOMBRE", "Viajes Sol"));
    append_row(*E_T_RES, Row()
                             .set("NEGOCIO", "H01")
                             .set("CODIGO", "COT")
                             .set("DESCRIP", "Cotización web")
                             .set("HTML_COT2", "COT2.HTM")
                             .set("HTML_COT3", "COT3.HTM")
                             .set("HTML_COT4", "COT4.HTM")
                             .set("ATTACH_C2", "Tarifas.pdf"));
    // An English override of the first reminder only; the other steps fall back to the type's own
    // templates.
    append_row(*D_T_RES, Row().set("NEGOCIO", "H01").set("CODIGO", "COT").set("IDIOMA", "EN").set("HTML_COT2",
                                                                                                   "COT2_EN.HTM"));
    // Templates and the attachment are written into the site's HTML folder, where the follow-up
    // step finds them.
    const auto write = [this](const char* name, const std::string& text) {
      std::ofstream(site.root() / "HTML" / name, std::ios::binary) << text;
    };
    // Placeholders the first two mails fill from the quote, its rooms, seller, agency and type.
    const std::string rooms = "<table>XHABITACIONES</table><p>Total XTOTAL, XNOCHES noches del XLLEGADA al "
                              "XSALIDA (XTIPO_RES). XVENDEDOR XCORREO_VENDEDOR, XAGENCIA. XCOTIZACION</p>";
    write("COT2.HTM", "<p>Recordatorio para XHUESPED de XHOTEL.</p>" + rooms);
    write("COT3.HTM", "<p>Segundo recordatorio para XHUESPED.</p>" + rooms);
    write("COT4.HTM", "<p>Gracias XHUESPED por su interés en XHOTEL.</p>");
    write("COT2_EN.HTM", "<p>Reminder for XHUESPED from XHOTEL.</p>" + rooms);
    write("Tarifas.pdf", "%PDF-1.4 tarifas");
  }

  // The quote is pending on all three steps (FOLLOW1 to FOLLOW3 at 1) and open (ESTADO 1), with no
  // due dates set, so each step is due at once.
  std::uint32_t add_quote(const std::string& code, const std::string& email, const std::string& language = "") {
    const std::uint32_t recno = append_row(*CENC_RES, Row()
                                                          .set("NEGOCIO", "H01")
                                                          .set("CODIGO", code)
                                                          .set("EMAIL", email)
                                                          .set("NOMBRE", "José Núñez")
                                                          .set("F_LLEGADA", data::Date::from_ymd(2027, 1, 10))
                                                          .set("F_SALIDA", data::Date::from_ymd(2027, 1, 13))
                                                          .set("TIPO_RES", "COT")
                                                          .set("IDIOMA", language)
                                                          .set("VENDEDOR", "V1")
                                                          .set("AGENCIA", "AG7")
                                                          .set("FOLLOW1", 1)
                                                          .set("FOLLOW2", 1)
                                                          .set("FOLLOW3", 1)
                                                          .set("ESTADO", 1));
    // Two rooms: 3 nights of 150.00 + 50.00 and of 1,000.00.
    append_row(*CDET_RS1, Row().set("NEGOCIO", "H01").set("COD_RES", code).set("CODIGO", "DBL").set("P_ADULT_R", 150.0)
                              .set("P_NINHO_R", 50.0));
    // These rows give the nightly prices of 200.00 and 1,000.00; over the three nights the first
    // mail shows 600.00, 3,000.00 and a total of 3,600.00.
    append_row(*CDET_RS1, Row().set("NEGOCIO", "H01").set("COD_RES", code).set("CODIGO", "STE").set("P_ADULT_R", 1000.0));
    return recno;
  }

  // Sets the due date and time of step n together under one record lock.
  void set_step(std::uint32_t recno, int step, data::Date date, const std::string& time) {
    CENC_RES->GoTo(recno);
    data::RecordLock lock{*CENC_RES};
    CENC_RES->put("D_FOLLOW" + std::to_string(step), data::Value(date));
    CENC_RES->put("H_FOLLOW" + std::to_string(step), data::Value(time));
    lock.commit();
  }

  // Runs one cycle for business H01 with "US$" as the currency sign the mails show; status lines
  // collect in status.
  void run() {
    OutboxPlace place{site.f.session, data::ProgramFolder(site.root()), "Reservas", "reservas@localhost"};
    place.clock = &site.clock;
    FOLLOWUP(FollowUpContext{QuoteTables{*CENC_RES, *VENDEDOR, *ENC_RACK, *E_T_RES, *AGENCIAS, *D_T_RES, *MONEDAS,
                                         *IDIOMAS, *CDET_RS1, *TIPO_ROM, *CDET_RS2, *F_HOTEL, *NEGOCIOS},
                             place, site.clock, "H01", "US$", "", "",
                             [this](const std::string& text) { status.push_back(text); }});
  }

  // Sends the outbox through the sandbox and gives the texts of what `user` received, in order.
  std::vector<std::string> delivered(const std::string& user) {
    transport::MailAccount account;
    account.XEMAILHOST = "127.0.0.1";
    account.XEMAILADDR = "reservas@localhost";
    account.XEMAIL_SMTP_PORT = servers().port("SMTP_PORT");
    account.ca_file = servers().ca_file();
    transport::MailEngineState engine;
    transport::MailContext mail{engine, account, site.root(), {}, {}};
    MailOperationsTransport smtp{mail};
    CenterState center{site};
    center.dispatch(smtp);
    std::vector<std::string> texts;
    for (const std::string& raw : raw_messages(user)) {
      // A message that cannot be read becomes an empty text, so the count still holds.
      texts.push_back(transport::read_message_text(raw).value_or(std::string()));
      // The marker shows whether the raw message carried Tarifas.pdf as an attachment, matched
      // without regard to case.
      texts.back() += data::LOWER(raw).find("filename=tarifas.pdf") != std::string::npos ? "\n[tarifas.pdf]" : "";
    }
    return texts;
  }

  // The site's tables, made before the handles below open them.
  struct QuoteSite : OutboxSite {
    // Members initialise in declaration order, so site, with these tables, is complete before the
    // handle members below call site.open.
    QuoteSite() {
      for (const char* table : {"CENC_RES", "VENDEDOR", "ENC_RACK", "E_T_RES", "AGENCIAS", "D_T_RES", "MONEDAS",
                                "IDIOMAS", "CDET_RS1", "TIPO_ROM", "CDET_RS2", "F_HOTEL", "NEGOCIOS"}) {
        data::testing::create_indexed_table(f.session, table, f.folder / "BASES");
      }
    }
  };
  QuoteSite site;
  // CENC_RES is opened on its FOLLOW1 index, CDET_RS1 and CDET_RS2 on DET_RES1 and DET_RES2, the
  // others on their own names.
  std::unique_ptr<data::WDBTable> CENC_RES = site.open("CENC_RES", "FOLLOW1"), VENDEDOR = site.open("VENDEDOR", "VENDEDOR"),
      ENC_RACK = site.open("ENC_RACK", "ENC_RACK"), E_T_RES = site.open("E_T_RES", "E_T_RES"),
      AGENCIAS = site.open("AGENCIAS", "AGENCIAS"), D_T_RES = site.open("D_T_RES", "D_T_RES"),
      MONEDAS = site.open("MONEDAS", "MONEDAS"), IDIOMAS = site.open("IDIOMAS", "IDIOMAS"),
      CDET_RS1 = site.open("CDET_RS1", "DET_RES1"), TIPO_ROM = site.open("TIPO_ROM", "TIPO_ROM"),
      CDET_RS2 = site.open("CDET_RS2", "DET_RES2"), F_HOTEL = site.open("F_HOTEL", "F_HOTEL"),
      NEGOCIOS = site.open("NEGOCIOS", "NEGOCIOS");
  std::vector<std::string> status;
};

TEST_F(FollowUp, AQuoteWhoseThreeStepsAreDueGetsAllThreeMailsInOneCycleAndIsClosed) {
  const std::string guest = fresh_user();
  const std::uint32_t quote = add_quote("Q-100", guest + "@localhost");
  run();
  for (int step = 1; step <= 3; ++step) {
    // 2 marks a step sent; X_FOLLOWn stamps the site clock's time of sending.
    EXPECT_EQ(field_number(*CENC_RES, quote, ("FOLLOW" + std::to_string(step)).c_str()), 2) << step;
    EXPECT_EQ(field_text(*CENC_RES, quote, ("X_FOLLOW" + std::to_string(step)).c_str()), "11/12/26 10:00:00");
  }
  // With all three steps sent the quote is closed, ESTADO 2.
  EXPECT_EQ(field_number(*CENC_RES, quote, "ESTADO"), 2);
  EXPECT_TRUE(status.empty());

  const std::vector<std::string> texts = delivered(guest);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find("Subject: QUOTE REMINDER: Hotel Peñón"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("Recordatorio para José Núñez de Hotel Peñón."), std::string::npos);
  EXPECT_NE(texts[0].find("<tr><td>Doble Superior</td><td>3</td><td>US$ 200.00</td><td>US$ 600.00</td></tr>"),
            std::string::npos);
  EXPECT_NE(texts[0].find("<tr><td>Suite Añil</td><td>3</td><td>US$ 1,000.00</td><td>US$ 3,000.00</td></tr>"),
            std::string::npos);
  EXPECT_NE(texts[0].find("Total US$ 3,600.00, 3 noches del 10/01/27 al 13/01/27 (Cotización web). Marta Ibáñez "
                          "ventas@h.test, Viajes Sol. Q-100"),
            std::string::npos);
  EXPECT_NE(texts[0].find("[tarifas.pdf]"), std::string::npos);  // The type's attachment of that mail.
  EXPECT_NE(texts[1].find("Subject: QUOTE REMINDER #2: Hotel Peñón"), std::string::npos);
  // Only the first mail carries the type's attachment, the one named by ATTACH_C2.
  EXPECT_EQ(texts[1].find("[tarifas.pdf]"), std::string::npos);
  EXPECT_NE(texts[2].find("Subject: THANK YOU FOR YOUR INTEREST Hotel Peñón"), std::string::npos);
  EXPECT_NE(texts[2].find("Gracias José Núñez por su interés en Hotel Peñón."), std::string::npos);
  // The template and the attachments stay in HTML/ for the next quote.
  EXPECT_TRUE(std::filesystem::exists(site.root() / "HTML/Tarifas.pdf"));
  // "Reintentar" runs the same minute again: the closed quote queues nothing more.
  run();
  // Still three: the closed quote queued nothing on the second run.
  EXPECT_EQ(delivered(guest).size(), 3u);
  EXPECT_TRUE(status.empty());
}

TEST_F(FollowUp, AStepDueAtHalfPastTwoIsSentByTheFirstCycleAtOrAfterIt) {
  const std::string guest = fresh_user();
  const std::uint32_t quote = add_quote("Q-200", guest + "@localhost", "EN");
  const data::Date today = site.clock.today();
  set_step(quote, 1, today, "14:30");
  set_step(quote, 2, today + 1, "09:00");
  set_step(quote, 3, today, "25:99");  // No such time: waits for the next day.
  // One second before 14:30, so the first step is not yet due.
  site.clock.set(today, "14:29:59");
  run();
  EXPECT_EQ(field_number(*CENC_RES, quote, "FOLLOW1"), 1);
  site.clock.set(today, "14:30:00");
  run();
  EXPECT_EQ(field_number(*CENC_RES, quote, "FOLLOW1"), 2);
  EXPECT_EQ(field_text(*CENC_RES, quote, "X_FOLLOW1"), "11/12/26 14:30:00");
  EXPECT_EQ(field_number(*CENC_RES, quote, "FOLLOW2"), 1);
  EXPECT_EQ(field_number(*CENC_RES, quote, "FOLLOW3"), 1);
  // ESTADO stays 1 while any step is pending.
  EXPECT_EQ(field_number(*CENC_RES, quote, "ESTADO"), 1);
  run();  // Safe to run again: nothing more is due, nothing is sent twice.
  site.clock.set(today + 1, "09:00:00");
  // At 09:00 the next day the second step is due, and the third, whose impossible time waits only
  // for a later date, goes with it.
  run();
  EXPECT_EQ(field_number(*CENC_RES, quote, "FOLLOW2"), 2);
  EXPECT_EQ(field_number(*CENC_RES, quote, "FOLLOW3"), 2);
  EXPECT_EQ(field_number(*CENC_RES, quote, "ESTADO"), 2);

  const std::vector<std::string> texts = delivered(guest);
  ASSERT_EQ(texts.size(), 3u);
  // The guest's language has its own first reminder; the others fall back to the type's.
  EXPECT_NE(texts[0].find("Reminder for José Núñez from Hotel Peñón."), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("Segundo recordatorio para José Núñez."), std::string::npos);
}

TEST_F(FollowUp, AQuoteWithoutAddressIsMarkedImpossibleAndOneWithoutTemplateWaits) {
  // A blank address: every step is marked 9, with a time stamp on the first, and the quote stays
  // open.
  const std::uint32_t no_address = add_quote("Q-300", "   ");
  const std::uint32_t no_template = add_quote("Q-301", "x@localhost");
  CENC_RES->GoTo(no_template);
  {
    data::RecordLock lock{*CENC_RES};
    // An unknown type has no templates, so this quote's steps stay pending for a later cycle.
    CENC_RES->put("TIPO_RES", data::Value("XXX"));
    lock.commit();
  }
  // A quote of another business is not this Center's.
  const std::uint32_t other = append_row(*CENC_RES, Row().set("NEGOCIO", "H02").set("CODIGO", "Q-9").set("FOLLOW1", 1));
  run();
  for (const char* step : {"FOLLOW1", "FOLLOW2", "FOLLOW3"}) {
    EXPECT_EQ(field_number(*CENC_RES, no_address, step), 9) << step;
    EXPECT_EQ(field_number(*CENC_RES, no_template, step), 1) << step;
  }
  EXPECT_EQ(field_text(*CENC_RES, no_address, "X_FOLLOW1"), "11/12/26 10:00:00");
  EXPECT_EQ(field_number(*CENC_RES, no_address, "ESTADO"), 1);
  // The other business's quote is left untouched.
  EXPECT_EQ(field_number(*CENC_RES, other, "FOLLOW1"), 1);
  // Three status lines, the first naming the missing HTML_COT2 template.
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[0], "Error: The reservation type \"XXX\" of quote Q-301 has no template HTML_COT2");
  // Nothing is queued: neither quote produced a mail.
  EXPECT_EQ(site.open("E_MSGS", "E_MSGS4")->LastRec(), 0u);
}

}  // namespace
}  // namespace notify

/*
 * Checks the queueing side of the outbox: SEND_NOTIFICATION and SEND_REGLAS each fill in an HTML
 * template, write the result as a body file under MAIL/SEND and append one ready row to E_MSGS,
 * while claim_generated_file chooses the body's name. Each test builds a fresh OutboxSite whose
 * manual clock reads 11/12/2026 10:00:00, so dates, times and message keys come out the same on
 * every run. The fixture writes two templates into HTML before each test. Rows are read back
 * through a second handle on E_MSGS, opened with order E_MSGS1, using the shared helpers that trim
 * text and truncate numbers.
 */
#include "notify/outbox_queue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "base/number_format.h"
#include "notify/outbox_files.h"
#include "outbox_test_support.h"

namespace notify {
namespace {

using testing::field_number;
using testing::field_text;
using testing::OutboxSite;

// Reads in binary so that comparisons see accented characters and markup byte for byte, as the
// queueing code wrote them.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class OutboxQueue : public ::testing::Test {
 protected:
  // NOTIFICA.HTM uses only the notification placeholders. RESERVA.HTM names a relative logo.jpg,
  // which SEND_REGLAS has to turn into a cid reference, and puts XNOCHES1 before XNOCHES, so the
  // order in which pairs are replaced shows in the result.
  OutboxQueue() {
    std::ofstream(site.root() / "HTML/NOTIFICA.HTM", std::ios::binary)
        << "<h1>XHOTEL</h1><p>XUSUARIO XFECHA</p><p>XTITULO1: XTEXTO1</p><p>XTITULO6: XTEXTO6</p>"
           "<p>XDETALLE0 XDETALLE1</p><img src=\"cid:message-root.1\">";
    std::ofstream(site.root() / "HTML/RESERVA.HTM", std::ios::binary)
        << "<img src=\"logo.jpg\"><p>Estimado XUSUARIO: XNOCHES1 noches, XNOCHES XTITULO1 XROTULO2</p>";
  }
  // Built fresh on each call. Pointing clock at the site's manual clock fixes FECHA, HORA and the
  // date part of the key.
  OutboxPlace place() {
    OutboxPlace p{site.f.session, data::ProgramFolder(site.root()), "Hotel Añil", "hotel@hotel.test"};
    p.clock = &site.clock;
    return p;
  }
  std::filesystem::path body(const QueuedMessage& queued) { return site.root() / "MAIL/SEND" / queued.body_file; }

  OutboxSite site;
  // Queueing returns record numbers, so the tests GoTo them on this handle to check the stored
  // fields.
  std::unique_ptr<data::WDBTable> msgs = site.open("E_MSGS", "E_MSGS1");
};

// E2_MSGS rows find their message by this key, so two rows queued in the same millisecond must not
// share it, and a key of asterisks (a tick count too wide for STR) would match every such row.
TEST_F(OutboxQueue, EveryRowGetsItsOwnMessageKeyOfTheSameWidthAndForm) {
  std::set<std::string> keys;
  for (int i = 0; i < 5; ++i) {
    Notification mail;
    mail.negocio = "H01";
    mail.recipients = {"gerente@hotel.test"};
    mail.subject = "Aviso " + std::to_string(i);
    data::Result<QueuedMessage> queued = SEND_NOTIFICATION(place(), mail);
    ASSERT_TRUE(queued) << queued.error().text;
    msgs->GoTo(queued->recno);
    const std::string key = msgs->get("MAIL").text();
    SCOPED_TRACE(key);
    // The key is the date followed by the record number right-aligned in 10 characters. Record 3,
    // for example, gives 20261211, nine spaces and 3. A digit after the spaces rules out a key of
    // asterisks.
    EXPECT_TRUE(std::regex_match(key, std::regex("20261211 *[1-9][0-9]*"))) << key;
    // 18 characters are the 8 digits of the date plus the 10-wide number.
    EXPECT_EQ(key.size(), 18u);
    keys.insert(key);
  }
  // The manual clock never moves, so five distinct keys show that the record number, not the time,
  // keeps them apart.
  EXPECT_EQ(keys.size(), 5u);
}

TEST_F(OutboxQueue, SendNotificationWritesTheBodyAndAReadyRowCreatingTheMailFolders) {
  // With MAIL gone, the call has to recreate MAIL/SEND for the body and also MAIL/RECEIVE.
  std::filesystem::remove_all(site.root() / "MAIL");
  Notification mail;
  mail.negocio = "H01";
  // Both the hotel and the user name are padded. The expected body shows them trimmed, with a
  // single space before the date.
  mail.hotel = "  Hotel Añil  ";
  mail.recipients = {"gerente@hotel.test"};
  mail.subject = "Requisiciones pendientes";
  mail.usuario = "Ana Núñez ";
  mail.titulos[0] = "Requisición";
  mail.textos[0] = "R-0042";
  mail.detalle = "Tres artículos";
  mail.attachments = "detalle.xlsx";
  mail.attachment_folder = "/srv/temp/";

  data::Result<QueuedMessage> queued = SEND_NOTIFICATION(place(), mail);
  ASSERT_TRUE(queued) << queued.error().text;
  EXPECT_TRUE(std::filesystem::is_directory(site.root() / "MAIL/RECEIVE"));
  // The body name is T, seven digits and .HTM, the form claim_generated_file hands out.
  EXPECT_TRUE(std::regex_match(queued->body_file, std::regex("T[0-9]{7}\\.HTM")));
  // XFECHA becomes 11/12/26/10:00:00. The unset sixth title and text leave just ": ", and
  // XDETALLE0 becomes "DETALLE:".
  EXPECT_EQ(read_file(body(*queued)),
            "<h1>Hotel Añil</h1><p>Ana Núñez 11/12/26/10:00:00</p><p>Requisición: R-0042</p><p>: </p>"
            "<p>DETALLE: Tres artículos</p><img src=\"cid:message-root.1\">");

  const std::uint32_t r = queued->recno;
  msgs->GoTo(r);
  EXPECT_EQ(msgs->get("FECHA").date(), site.clock.today());
  EXPECT_EQ(field_text(*msgs, r, "HORA"), "10:00:00");
  // For record 1 this is 20261211 followed by nine spaces and 1.
  EXPECT_EQ(msgs->get("MAIL").text(), "20261211" + data::STR(static_cast<double>(r), 10));
  EXPECT_EQ(field_text(*msgs, r, "NEGOCIO"), "H01");
  EXPECT_EQ(field_text(*msgs, r, "TO_USER"), "gerente@hotel.test");
  EXPECT_EQ(field_text(*msgs, r, "CC1"), "");
  EXPECT_EQ(field_text(*msgs, r, "SUBJECT"), "Requisiciones pendientes");
  // Sender name and address come from the OutboxPlace, not from mail.hotel.
  EXPECT_EQ(field_text(*msgs, r, "USERNAME"), "Hotel Añil");
  EXPECT_EQ(field_text(*msgs, r, "USERADDR"), "hotel@hotel.test");
  EXPECT_EQ(field_text(*msgs, r, "HTML_FILE"), queued->body_file);
  // Notifications carry NOTIFICA.JPG as their embedded image, even though the template only names
  // cid:message-root.1.
  EXPECT_EQ(field_text(*msgs, r, "HTML_EMBED"), "NOTIFICA.JPG");
  EXPECT_EQ(field_text(*msgs, r, "HTML_ATTCH"), "detalle.xlsx");
  EXPECT_EQ(field_text(*msgs, r, "HTML_D_ATT"), "/srv/temp/");
  // Notifications set HTML_DEL_A to 1. SEND_REGLAS rows leave it at 0 (see the rules test below).
  EXPECT_EQ(field_number(*msgs, r, "HTML_DEL_A"), 1);
  EXPECT_EQ(field_number(*msgs, r, "HTML"), 1);
  // LISTO 1 with ENVIADO 0 and no errors is the state in which the dispatch step picks a row up.
  EXPECT_EQ(field_number(*msgs, r, "LISTO"), 1);
  EXPECT_EQ(field_number(*msgs, r, "ENVIADO"), 0);
  EXPECT_EQ(field_number(*msgs, r, "ERR_COUNT"), 0);
}

TEST_F(OutboxQueue, SendNotificationTakesOneToThreeRecipients) {
  struct Case {
    std::vector<std::string> recipients;
    const char* to;
    const char* cc1;
    const char* cc2;
  };
  const Case kCases[] = {
      {{"a@h.test"}, "a@h.test", "", ""},
      {{"a@h.test", "b@h.test"}, "a@h.test", "b@h.test", ""},
      {{"a@h.test", "b@h.test", "c@h.test"}, "a@h.test", "b@h.test", "c@h.test"},
  };
  for (const Case& c : kCases) {
    Notification mail;
    mail.recipients = c.recipients;
    data::Result<QueuedMessage> queued = SEND_NOTIFICATION(place(), mail);
    ASSERT_TRUE(queued);
    EXPECT_EQ(field_text(*msgs, queued->recno, "TO_USER"), c.to);
    EXPECT_EQ(field_text(*msgs, queued->recno, "CC1"), c.cc1);
    EXPECT_EQ(field_text(*msgs, queued->recno, "CC2"), c.cc2);
  }
  // No recipients and four recipients are both refused with kTooManyRecipients.
  for (const std::vector<std::string>& refused : {std::vector<std::string>{}, std::vector<std::string>(4, "a@h.test")}) {
    Notification mail;
    mail.recipients = refused;
    data::Result<QueuedMessage> queued = SEND_NOTIFICATION(place(), mail);
    ASSERT_FALSE(queued);
    EXPECT_EQ(queued.error().code, kTooManyRecipients);
  }
  // Three rows, one for each accepted case, so neither refused call appended anything.
  EXPECT_EQ(msgs->LastRec(), 3u);  // Nothing queued for the refused ones, and no stray body file.
  // Three body files means a refused call also leaves no file in MAIL/SEND.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(site.root() / "MAIL/SEND"), {}), 3);
}

TEST_F(OutboxQueue, SendReglasPutsTheCallersPairsFirstEmbedsTheTemplatesImagesAndKeepsTheListForTheNextRecipient) {
  RulesMail mail;
  mail.negocio = "H01";
  mail.hotel = "Hotel Añil";
  mail.subject = "Confirmación";
  mail.titulo1 = "Reserva";
  mail.rotulo2 = "Tarifa";
  // The caller's XNOCHES1 must be replaced before XNOCHES. Otherwise "XNOCHES1" would first become
  // "tres1", and the expected "3 noches" would not appear.
  mail.pairs = {{"XNOCHES1", "3"}, {"XNOCHES", "tres"}};
  mail.template_name = "RESERVA.HTM";
  mail.cod_res = "RS-001";
  mail.cr_tipo = 2;
  mail.cc1 = "copia@hotel.test";
  mail.attachments = "condiciones.pdf";

  std::vector<QueuedMessage> rows;
  // The same RulesMail is reused for both recipients, with only usuario and to changed, to show
  // that a call leaves the caller's list fit for the next one.
  for (const char* usuario : {"José", "Ana"}) {
    mail.usuario = usuario;
    mail.to = std::string(usuario) == "Ana" ? "ana@hotel.test" : "jose@hotel.test";
    data::Result<QueuedMessage> queued = SEND_REGLAS(place(), mail);
    ASSERT_TRUE(queued) << queued.error().text;
    rows.push_back(*queued);
  }
  // Still two pairs after two calls, so SEND_REGLAS adds none of its own pairs to the caller's
  // list.
  EXPECT_EQ(mail.pairs.size(), 2u);
  EXPECT_EQ(read_file(body(rows[0])),
            "<img src=\"cid:message-root.1\"><p>Estimado José: 3 noches, tres Reserva Tarifa</p>");
  EXPECT_EQ(read_file(body(rows[1])),
            "<img src=\"cid:message-root.1\"><p>Estimado Ana: 3 noches, tres Reserva Tarifa</p>");
  // The clock stands still, yet the two bodies get different files.
  EXPECT_NE(rows[0].body_file, rows[1].body_file);
  const std::uint32_t r = rows[0].recno;
  // The template's local image becomes the row's embedded file.
  EXPECT_EQ(field_text(*msgs, r, "HTML_EMBED"), "logo.jpg");
  EXPECT_EQ(field_text(*msgs, r, "COD_RES"), "RS-001");
  EXPECT_EQ(field_number(*msgs, r, "CR_TIPO"), 2);
  EXPECT_EQ(field_text(*msgs, r, "CC1"), "copia@hotel.test");
  EXPECT_EQ(field_text(*msgs, r, "HTML_ATTCH"), "condiciones.pdf");
  EXPECT_EQ(field_number(*msgs, r, "HTML_DEL_A"), 0);
  EXPECT_EQ(field_number(*msgs, r, "LISTO"), 1);
}

// Even when the template cannot be read, the row is still queued as ready with an empty body. The
// reason comes back in template_error rather than as a failed result.
TEST_F(OutboxQueue, ATemplateThatCannotBeReadQueuesTheRowWithAnEmptyBodyAndSaysWhy) {
  RulesMail mail;
  mail.to = "ana@hotel.test";
  mail.template_name = "NO_EXISTE.HTM";
  data::Result<QueuedMessage> queued = SEND_REGLAS(place(), mail);
  ASSERT_TRUE(queued);
  ASSERT_TRUE(queued->template_error);
  EXPECT_EQ(queued->template_error->code, kTemplateUnreadable);
  EXPECT_EQ(read_file(body(*queued)), "");
  EXPECT_EQ(field_text(*msgs, queued->recno, "HTML_EMBED"), "NOTIFICA.JPG");  // The default images.
  EXPECT_EQ(field_number(*msgs, queued->recno, "LISTO"), 1);
}

TEST_F(OutboxQueue, BodyNamesAreRecomputedUntilFreeEvenWhenTheClockStandsStill) {
  const std::filesystem::path folder = site.root() / "MAIL/SEND";
  std::ofstream(folder / "T3600000.HTM") << "taken";
  // Three identical readings, so the name cannot change between tries just because time passed.
  std::vector<long> moments = {3600000, 3600000, 3600000};
  std::size_t next = 0;
  // Each call returns the next moment and then keeps repeating the last one.
  const auto clock = [&] { return moments[std::min(next++, moments.size() - 1)]; };
  // T3600000.HTM already exists, so the first claim moves on to T3600001. That name is then taken,
  // so the second claim lands on T3600002.
  data::Result<std::string> first = claim_generated_file(folder, "HTM", clock);
  data::Result<std::string> second = claim_generated_file(folder, "HTM", clock);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, "T3600001.HTM");
  EXPECT_EQ(*second, "T3600002.HTM");
  // The file that was already there is left as it was.
  EXPECT_EQ(read_file(folder / "T3600000.HTM"), "taken");

  // A folder that does not exist yields an error whose text names that folder.
  data::Result<std::string> refused = claim_generated_file(site.root() / "NO_FOLDER", "HTM", clock);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text.find("NO_FOLDER"), std::string::npos);
}

}  // namespace
}  // namespace notify

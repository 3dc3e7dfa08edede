/*
 * Tests the outbox dispatcher and the single-row sender against StubTransport, which records every
 * message, connect and disconnect and answers with a code chosen by the test. CenterState joins
 * the queue table E_MSGS2, the extra-attachment table E2_MSGS, the counters nSent, nError and
 * in_sending, and a host that records fields, titles, traces and heartbeats. Each dispatch is one
 * pass: it counts the waiting rows, connects only if some wait, sends in queue order and
 * disconnects. ENVIA_MAIL sends one chosen row through the same counters, and hand_off_file feeds
 * report files to it. The site clock reads 11/12/26 10:00:00.
 */
#include "notify/outbox_dispatch.h"
#include "notify/report_hand_off.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/runtime_error.h"
#include "outbox_test_support.h"

namespace notify {
namespace {

using testing::append_row;
using testing::CenterState;
using testing::field_number;
using testing::field_text;
using testing::OutboxSite;
using testing::ready_row;
using testing::StubTransport;

// Gives "09:MM:00" for i: 11 gives "09:11:00". Ascending times keep queue order the same as i for
// the twelve rows.
std::string hora_of(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "09:%02d:00", i);
  return text;
}

// Every test gets a fresh site, a CenterState bound to it and an unused stub.
class OutboxDispatch : public ::testing::Test {
 protected:
  OutboxSite site;
  CenterState center{site};
  StubTransport smtp;
};

TEST_F(OutboxDispatch, TwelveReadyRowsGoOutTenThenTwoInQueueOrder) {
  for (int i = 0; i < 12; ++i) append_row(*center.E_MSGS2, ready_row("r" + std::to_string(i) + "@hotel.test", hora_of(i)));

  // One pass sends at most ten rows, over a single connection.
  center.dispatch(smtp);
  ASSERT_EQ(smtp.sent.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(smtp.sent[i].to, "r" + std::to_string(i) + "@hotel.test");
  // The first value shown is the full count of 12, before anything is sent, right-aligned in its
  // field.
  EXPECT_EQ(center.host.field_history[kFieldPending].front(), "         12");
  EXPECT_EQ(center.host.fields[kFieldPending], "          2");
  EXPECT_EQ(center.host.fields[kFieldSent], "           10");
  EXPECT_EQ(center.host.heartbeats, 10);  // One per pass of the loop; the tenth send ends it.
  EXPECT_EQ(center.in_sending, 0);
  EXPECT_EQ(smtp.connects, 1);
  EXPECT_EQ(smtp.disconnects, 1);

  // The second pass sends the last two rows and leaves none waiting.
  center.dispatch(smtp);
  ASSERT_EQ(smtp.sent.size(), 12u);
  EXPECT_EQ(smtp.sent[11].to, "r11@hotel.test");
  EXPECT_EQ(center.nSent, 12);
  EXPECT_EQ(center.host.fields[kFieldPending], "          0");
  EXPECT_EQ(center.host.heartbeats, 13);  // Two sends and the pass that finds nothing more.
  // Each row is stamped with the clock's date and time, 10:00:00, not with the time it was queued
  // at.
  for (std::uint32_t recno = 1; recno <= 12; ++recno) {
    EXPECT_EQ(field_number(*center.E_MSGS2, recno, "ENVIADO"), 1);
    center.E_MSGS2->GoTo(recno);
    EXPECT_EQ(center.E_MSGS2->get("F_ENVIO").date(), site.clock.today());
    EXPECT_EQ(field_text(*center.E_MSGS2, recno, "H_ENVIO"), "10:00:00");
  }

  center.dispatch(smtp);  // Nothing waits: no connection at all.
  EXPECT_EQ(smtp.connects, 2);
  EXPECT_EQ(center.host.fields[kFieldPending], "          0");
}

TEST_F(OutboxDispatch, AFailingRowIsRetriedOncePerPassAndGivenUpAtItsFifthFailureWhileTheRowsBehindWait) {
  const auto bad = append_row(*center.E_MSGS2, ready_row("refuse@hotel.test", "09:00:00"));
  const auto good = append_row(*center.E_MSGS2, ready_row("ok@hotel.test", "09:01:00"));
  // Only the first row fails, with code -20, and every other message succeeds.
  smtp.answer = [](const OutboxMessage& m) { return m.to == "refuse@hotel.test" ? -20 : 0; };

  for (int pass = 1; pass <= 5; ++pass) {
    SCOPED_TRACE(pass);
    center.dispatch(smtp);
    // The failing row sits first in the queue, so the row behind it is never tried while it keeps
    // failing.
    EXPECT_EQ(smtp.sent.size(), static_cast<std::size_t>(pass));  // Only the failing row was tried.
    EXPECT_EQ(field_number(*center.E_MSGS2, bad, "ERR_COUNT"), pass);
    EXPECT_EQ(field_text(*center.E_MSGS2, bad, "ERR_TEXT"), "-20");
    // ENVIADO 2 marks the row as given up at its fifth failure.
    EXPECT_EQ(field_number(*center.E_MSGS2, bad, "ENVIADO"), pass == 5 ? 2 : 0);
    EXPECT_EQ(field_number(*center.E_MSGS2, good, "ENVIADO"), 0);
    EXPECT_EQ(center.nError, pass);
    EXPECT_EQ(center.host.fields[kFieldStatus], "Esperando...");
    // The status just before the closing "Esperando..." is the error line.
    EXPECT_EQ(center.host.field_history[kFieldStatus].end()[-2], "Error in Connection: -20");
    EXPECT_EQ(center.host.fields[kFieldLastCode], "       -20");
    EXPECT_EQ(center.host.fields[kFieldLastCodeAt], "11/12/26 10:00:00");
    EXPECT_EQ(center.host.fields[kFieldErrors], "            " + std::to_string(pass));
  }
  // With the bad row given up, the sixth pass reaches the good row, and the bad row's count stays
  // at 5.
  center.dispatch(smtp);
  EXPECT_EQ(smtp.sent.back().to, "ok@hotel.test");
  EXPECT_EQ(field_number(*center.E_MSGS2, good, "ENVIADO"), 1);
  EXPECT_EQ(field_number(*center.E_MSGS2, bad, "ERR_COUNT"), 5);
}

TEST_F(OutboxDispatch, RowsStillBeingPreparedAreCountedButNeverSent) {
  append_row(*center.E_MSGS2, ready_row("a@hotel.test", "09:00:00").set("LISTO", 0));
  append_row(*center.E_MSGS2, ready_row("b@hotel.test", "09:01:00").set("LISTO", 0));
  center.dispatch(smtp);
  EXPECT_TRUE(smtp.sent.empty());
  EXPECT_EQ(smtp.connects, 1);  // The count is not 0, so the step connects and finds no ready row.
  EXPECT_EQ(smtp.disconnects, 1);
  EXPECT_EQ(center.host.fields[kFieldPending], "          2");
  EXPECT_EQ(center.host.titles.back(), "Mail-Server Quarvelt");
  EXPECT_EQ(center.host.fields[kFieldStatus], "Esperando...");
  // The pass traces steps 8 to 11 and never reaches the send steps.
  EXPECT_EQ(center.host.traces, (std::vector<std::string>{"8", "9", "10", "11"}));

  // While iconic, the main title says "Idle..." rather than the application name.
  center.host.iconic = true;
  center.dispatch(smtp);
  EXPECT_EQ(center.host.titles.back(), "Idle...");
}

TEST_F(OutboxDispatch, AFailedConnectionIsShownAndMarksNothing) {
  const auto row = append_row(*center.E_MSGS2, ready_row("a@hotel.test", "09:00:00"));
  // The connect call answers -11.
  smtp.connect_result = -11;
  center.dispatch(smtp);
  EXPECT_TRUE(smtp.sent.empty());
  EXPECT_EQ(smtp.disconnects, 0);  // A failed connect has already released the engine.
  EXPECT_EQ(center.host.fields[kFieldStatus], "Error conectando SMTP!: smtp.hotel.test server@hotel.test");
  EXPECT_EQ(center.host.fields[kFieldLastCode], "       -11");
  EXPECT_EQ(center.host.fields[kFieldLastCodeAt], "11/12/26 10:00:00");
  // A failed connect counts no error for any row and leaves in_sending cleared.
  EXPECT_EQ(center.nError, 0);
  EXPECT_EQ(center.in_sending, 0);
  EXPECT_EQ(field_number(*center.E_MSGS2, row, "ERR_COUNT"), 0);
  // The pass stops after trace step 8.
  EXPECT_EQ(center.host.traces, (std::vector<std::string>{"8"}));
}

TEST_F(OutboxDispatch, WhileIconicTheMainTitleShowsProgressAndTheStatusFieldIsLeftAlone) {
  append_row(*center.E_MSGS2, ready_row("a@hotel.test", "09:00:00", "Reserva confirmada"));
  center.host.iconic = true;
  center.dispatch(smtp);
  // While iconic, every status goes to the main title, so the status field is never written.
  EXPECT_EQ(center.host.titles, (std::vector<std::string>{"Sending...", "Idle...", "Idle..."}));
  EXPECT_EQ(center.host.fields.count(kFieldStatus), 0u);

  append_row(*center.E_MSGS2, ready_row("b@hotel.test", "09:01:00", "Reserva confirmada"));
  center.host.iconic = false;
  center.dispatch(smtp);
  // The address is padded to 60 characters after the subject and the queued date and time.
  EXPECT_EQ(center.host.field_history[kFieldStatus].front(),
            "Sending: Reserva confirmada 11/12/26 09:01:00 " + data::PADR("b@hotel.test", 60));
}

TEST_F(OutboxDispatch, HtmlRowsSendTheirBodyFileImagesAndAttachmentsAndPlainRowsTheirBody) {
  const auto html = append_row(*center.E_MSGS2, ready_row("a@hotel.test", "09:00:00")
                                                    .set("HTML", 1)
                                                    .set("HTML_FILE", "T1234567.HTM")
                                                    .set("HTML_EMBED", "LOGO.JPG,NOTIFICA.JPG")
                                                    .set("HTML_ATTCH", "A.PDF,B.PDF,")
                                                    .set("HTML_D_ATT", "/srv/adjuntos/")
                                                    .set("HTML_DEL_A", 1)
                                                    .set("USERADDR", "reservas@hotel.test")
                                                    .set("USERNAME", "Reservas")
                                                    .set("CC1", "c1@hotel.test")
                                                    .set("CC2", "c2@hotel.test"));
  // HTML is not set, so this row sends its plain body, and its HTML_EMBED is ignored.
  append_row(*center.E_MSGS2, ready_row("b@hotel.test", "09:01:00").set("HTML_EMBED", "IGNORED.JPG"));
  center.dispatch(smtp);
  ASSERT_EQ(smtp.sent.size(), 2u);
  const OutboxMessage& m = smtp.sent[0];
  // An HTML row's body is "@" followed by the name of its body file.
  EXPECT_EQ(m.body, "@T1234567.HTM");
  EXPECT_EQ(m.images, "LOGO.JPG,NOTIFICA.JPG");
  EXPECT_EQ(m.attachments, "A.PDF,B.PDF");  // One trailing comma goes, in the row as well.
  EXPECT_EQ(field_text(*center.E_MSGS2, html, "HTML_ATTCH"), "A.PDF,B.PDF");
  EXPECT_EQ(m.attachment_folder, "/srv/adjuntos/");
  EXPECT_EQ(m.delete_attachments, 1);
  EXPECT_EQ(m.cc1, "c1@hotel.test");
  EXPECT_EQ(m.cc2, "c2@hotel.test");
  EXPECT_EQ(data::ALLTRIM(m.sender_address), "reservas@hotel.test");
  EXPECT_EQ(data::ALLTRIM(m.sender_name), "Reservas");
  EXPECT_EQ(smtp.sent[1].body, "Cuerpo del mensaje");
  EXPECT_EQ(smtp.sent[1].images, "");  // A plain body embeds nothing.
}

TEST_F(OutboxDispatch, ExtraAttachmentsOfTheRowAreSentAfterItsOwn) {
  // Extras are found by the row's MAIL key.
  append_row(*center.E_MSGS2, ready_row("a@hotel.test", "09:00:00").set("MAIL", "20261211    123456"));
  append_row(*center.E_MSGS2, ready_row("b@hotel.test", "09:01:00"));  // No key: no extras.
  std::filesystem::create_directories(site.root() / "TEMP");
  std::ofstream(site.root() / "TEMP/T7654321.XLSX") << "x";
  // The relative backslash path is resolved below the program folder, and the absolute path is
  // handed over unchanged.
  for (const char* file : {"TEMP\\T7654321.XLSX", "/srv/informes/ventas.pdf"}) {
    testing::Row extra;
    extra.set("NEGOCIO", "H01").set("MAIL", "20261211    123456").set("ARCHIVO", file);
    append_row(*center.E2_MSGS, extra);
  }
  testing::Row other;  // Another message's file, and a keyless row that must not stick to keyless mail.
  other.set("NEGOCIO", "H01").set("MAIL", "20261211    999999").set("ARCHIVO", "otro.pdf");
  append_row(*center.E2_MSGS, other);
  append_row(*center.E2_MSGS, testing::Row().set("ARCHIVO", "huerfano.pdf"));

  center.dispatch(smtp);
  ASSERT_EQ(smtp.sent.size(), 2u);
  // The extras follow the order they were added in E2_MSGS.
  EXPECT_EQ(smtp.sent[0].extra_attachments,
            (std::vector<std::string>{(site.root() / "TEMP/T7654321.XLSX").string(), "/srv/informes/ventas.pdf"}));
  EXPECT_TRUE(smtp.sent[1].extra_attachments.empty());
}

// The mail operations would look a relative folder up from the process's current folder, so the
// dispatcher hands them the folder as this machine sees it: below the program folder, or through
// the table of Windows prefixes; a folder no prefix maps fails its row with the reason.
TEST_F(OutboxDispatch, AttachmentFoldersAreFoundBelowTheProgramFolderOrThroughTheWindowsPrefixes) {
  // Two Windows prefixes are mapped to local folders.
  center.windows_paths.add("F:\\QUARVELT\\", site.root() / "montado");
  center.windows_paths.add("\\\\SERVER\\QUARVELT\\", site.root() / "compartido");
  std::filesystem::create_directories(site.root() / "TEMP");
  // The expected folders keep the case they have on disk, so neither the case stored in the row
  // nor the case in the prefix matters.
  std::filesystem::create_directories(site.root() / "montado" / "Temp");
  struct Case {
    const char* stored;       // HTML_D_ATT as a program of the suite wrote it.
    std::string folder;       // What the mail operations are given; "" when the row fails.
  };
  const Case kCases[] = {
      {"TEMP\\", (site.root() / "TEMP").string()},                        // Relative: the program folder.
      {"temp/", (site.root() / "TEMP").string()},                          // Regardless of case.
      {"F:\\QUARVELT\\TEMP\\", (site.root() / "montado" / "Temp").string()},  // A drive letter.
      {"\\\\server\\quarvelt\\", (site.root() / "compartido").string()},     // A share, any case.
      {"G:\\OTRO\\", ""},                                                // Not mapped: the row fails.
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored);
    smtp.sent.clear();
    const auto row = append_row(*center.E_MSGS2,
                                ready_row("a@hotel.test", "09:00:00").set("HTML_ATTCH", "A.PDF").set("HTML_D_ATT", c.stored));
    center.dispatch(smtp);
    if (c.folder.empty()) {
      EXPECT_TRUE(smtp.sent.empty());
      EXPECT_EQ(field_number(*center.E_MSGS2, row, "ERR_COUNT"), 1);
      // The failure reason stored in the row is data::kFolderNotMapped.
      EXPECT_EQ(field_text(*center.E_MSGS2, row, "ERR_TEXT"), std::to_string(data::kFolderNotMapped));
      // The status line says which folder to map, and where (the pass ends with "Esperando..." after it).
      const std::vector<std::string>& shown = center.host.field_history[kFieldStatus];
      EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const std::string& text) {
        return text.find(c.stored) != std::string::npos && text.find("QUARVELT-MAILSERVER.INI") != std::string::npos;
      }));
      // Out of the way of the next case.
      center.E_MSGS2->GoTo(row);
      data::RecordLock lock{*center.E_MSGS2};
      center.E_MSGS2->put("ENVIADO", data::Value(2));
      lock.commit();
    } else {
      ASSERT_EQ(smtp.sent.size(), 1u);
      EXPECT_EQ(smtp.sent[0].attachment_folder, c.folder);
      EXPECT_EQ(field_number(*center.E_MSGS2, row, "ENVIADO"), 1);
    }
  }
}

TEST_F(OutboxDispatch, AnErrorHalfWayLeavesTheFlagClearTheConnectionClosedAndTheRowUnmarked) {
  const auto row = append_row(*center.E_MSGS2, ready_row("a@hotel.test", "09:00:00"));
  // Every send throws.
  smtp.answer = [](const OutboxMessage&) -> int { throw data::RuntimeError("send", "MAIL", "test"); };
  // The error reaches the caller, yet the connection is still closed, the sending flag is cleared,
  // and the row is left untouched.
  EXPECT_THROW(center.dispatch(smtp), data::RuntimeError);
  EXPECT_EQ(center.in_sending, 0);
  EXPECT_EQ(smtp.disconnects, 1);
  EXPECT_EQ(field_number(*center.E_MSGS2, row, "ENVIADO"), 0);
  EXPECT_EQ(field_number(*center.E_MSGS2, row, "ERR_COUNT"), 0);
  EXPECT_EQ(center.nSent, 0);
}

TEST_F(OutboxDispatch, TheMessagePumpRunsBeforeEachSend) {
  append_row(*center.E_MSGS2, ready_row("a@hotel.test", "09:00:00"));
  int sends_before_pump = -1;
  // Records how many sends happened when the pump first ran.
  center.host.on_multitask = [&] { sends_before_pump = static_cast<int>(smtp.sent.size()); };
  center.dispatch(smtp);
  EXPECT_EQ(sends_before_pump, 0);
  EXPECT_EQ(center.host.pumped_rounds, 1000);
  // Steps "9-1" and "9-2" appear only when a row is actually sent.
  EXPECT_EQ(center.host.traces, (std::vector<std::string>{"8", "9", "9-1", "9-2", "10", "11"}));
}

}  // namespace
}  // namespace notify

namespace notify {
namespace {

class DirectSending : public ::testing::Test {
 protected:
  testing::OutboxSite site;
  testing::CenterState center{site};
  testing::StubTransport smtp;

  // Builds a DispatchContext over the center's tables and counters, so the results of ENVIA_MAIL
  // show up in center exactly as a dispatch pass would leave them.
  DirectSend send(std::uint32_t recno) {
    return ENVIA_MAIL(DispatchContext{center.host, *center.E_MSGS2, *center.E2_MSGS, smtp, site.clock,
                                      data::ProgramFolder(site.root()), "smtp.hotel.test", "server@hotel.test",
                                      center.nSent, center.nError, center.in_sending},
                      recno);
  }
};

TEST_F(DirectSending, OneRowGoesAtOnceOrCountsItsFailureAndIsGivenUpAtTheFifth) {
  const auto first = testing::append_row(*center.E_MSGS2, testing::ready_row("first@hotel.test", "09:00:00"));
  const auto row = testing::append_row(*center.E_MSGS2, testing::ready_row("archivo@hotel.test", "09:01:00"));
  // Every message is refused with -20.
  smtp.answer = [](const OutboxMessage&) { return -20; };
  for (int attempt = 1; attempt <= 5; ++attempt) {
    SCOPED_TRACE(attempt);
    const DirectSend result = send(row);
    EXPECT_FALSE(result.sent);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"Enviando email a: archivo@hotel.test", "Error enviando mail"}));
    EXPECT_EQ(testing::field_number(*center.E_MSGS2, row, "ERR_COUNT"), attempt);
    EXPECT_EQ(testing::field_text(*center.E_MSGS2, row, "ERR_TEXT"), "-20");
    // As in a dispatch pass, the fifth failure gives the row up with ENVIADO 2.
    EXPECT_EQ(testing::field_number(*center.E_MSGS2, row, "ENVIADO"), attempt == 5 ? 2 : 0);
  }
  EXPECT_EQ(smtp.sent.back().to, "archivo@hotel.test");
  EXPECT_EQ(testing::field_number(*center.E_MSGS2, first, "ERR_COUNT"), 0);  // only the row asked for

  smtp.answer = [](const OutboxMessage&) { return 0; };
  // ENVIA_MAIL sends the record it is asked for, even though it comes before the given-up row.
  const DirectSend ok = send(first);
  EXPECT_TRUE(ok.sent);
  EXPECT_EQ(ok.messages.back(), "email enviado correctamente...");
  EXPECT_EQ(testing::field_number(*center.E_MSGS2, first, "ENVIADO"), 1);
  EXPECT_EQ(testing::field_text(*center.E_MSGS2, first, "H_ENVIO"), "10:00:00");
  // Every connection that was opened has been closed again.
  EXPECT_EQ(smtp.connects, smtp.disconnects);
  EXPECT_EQ(center.in_sending, 0);

  smtp.connect_result = -11;
  const DirectSend refused = send(first);
  // A refused connection gives only this message.
  EXPECT_EQ(refused.messages, std::vector<std::string>{"Error conectando SMTP"});
}

TEST_F(DirectSending, AReportFileWaitsForALiveServerAndGoesAtOnceWhenTheServerIsSilent) {
  OutboxPlace place{site.f.session, data::ProgramFolder(site.root()), "Hotel", "hotel@hotel.test"};
  // The clock is set before any hand-off, so the requests run against the site's clock.
  place.clock = &site.clock;
  const std::filesystem::path temp = site.root() / "TEMP";
  std::filesystem::create_directories(temp);
  std::ofstream(temp / "INFORME.XLSX") << "x";
  std::ofstream(temp / "INFORME.PDF") << "%PDF";
  std::vector<std::uint32_t> sent_rows;
  // Records which record each hand-off passed on, then sends it at once through ENVIA_MAIL.
  const auto send_now = [&](std::uint32_t recno) {
    sent_rows.push_back(recno);
    return send(recno);
  };
  struct Case {
    const char* name;
    FileHandOff request;
    bool queued, sent_now;
    std::string last_message;
  };
  const Case kCases[] = {
      {"server alive", {"H01", "Hotel", "jefe@hotel.test", "INFORME", temp / "INFORME.XLSX", false, 0, 120}, true, false,
       "Archivo guardado en Espera por enviar por MAILSERVER\rInfo: INFORME\rDestino: jefe@hotel.test"},
      {"server silent, PDF renamed", {"H01", "Hotel", "jefe@hotel.test", "INFORME", temp / "INFORME.PDF", true, 77, 301},
       true, true, "email enviado correctamente..."},
      {"no business", {"", "Hotel", "jefe@hotel.test", "X", temp / "INFORME.XLSX", false, 0, 0}, false, false,
       "Error en Código de Usuario utilizado"},
      {"no folder", {"H01", "Hotel", "jefe@hotel.test", "X", site.root() / "NADA" / "A.XLSX", false, 0, 0}, false, false,
       "Error generando Archivo XLS.  Reporte posiblemente sin datos?"},
      {"bad address", {"H01", "Hotel", "jefe", "X", temp / "INFORME.XLSX", false, 0, 0}, false, false, "email inválido"},
      {"missing file", {"H01", "Hotel", "jefe@hotel.test", "X", temp / "OTRO.XLSX", false, 0, 0}, false, false,
       "Archivo no se encuentra en la dirección indicada"},
  };
  for (const Case& c : kCases) {
    const HandOffResult result = hand_off_file(place, c.request, send_now);
    EXPECT_EQ(result.queued, c.queued) << c.name;
    EXPECT_EQ(result.sent_now, c.sent_now) << c.name;
    ASSERT_FALSE(result.messages.empty()) << c.name;
    EXPECT_EQ(result.messages.back(), c.last_message) << c.name;
  }
  // Only the silent-server case sent at once. The live-server case only queued its file, and the
  // others were rejected.
  ASSERT_EQ(sent_rows.size(), 1u);
  // The PDF was renamed with the 77 from its request, and the mail names the renamed file.
  EXPECT_TRUE(std::filesystem::exists(temp / "INFORME (77).PDF"));
  EXPECT_EQ(smtp.sent.back().attachments, "INFORME (77).PDF");
  EXPECT_EQ(smtp.sent.back().subject, "QUARVELT Software ENVIO AUTOMATICO DE ARCHIVO");
  EXPECT_EQ(testing::field_number(*center.E_MSGS2, sent_rows[0], "ENVIADO"), 1);
}

}  // namespace
}  // namespace notify

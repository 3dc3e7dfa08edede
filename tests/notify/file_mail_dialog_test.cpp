/*
 * Tests the hand-off of a report file to the mail outbox through its dialog, on a headless window
 * system. Each test queues the person's reactions with when_shown before calling run; one queued
 * action fires each time mail_report_file's dialog waits, records the dialog's texts in seen, may
 * type an address and clicks a button. Message boxes the backend logs are parsed into boxes, and
 * rows added to E_MSGS are counted by queued_rows, so outcomes are checked on screen, in the boxes
 * and in the outbox. send_now plays the immediate sender and records the row it was handed.
 */
#include "notify/file_mail_dialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "outbox_test_support.h"
#include "ui/platform/clock.h"
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/messages.h"
#include "ui/platform/person_input.h"

namespace notify {
namespace {

namespace up = ui::platform;
using testing::field_text;

// What the dialog showed when the person came to it.
struct Seen {
  // Filled in the order when_shown reads them: the dialog's caption, then its folder, file name,
  // address and two state items.
  std::string caption, folder, file, address, state, state2;
};

// A message box as the headless back end logged it; line breaks inside the text are dropped there.
struct Box {
  // parse_box fills caption and text from the quoted values of one logged line; a key that is
  // absent leaves its field empty.
  std::string caption, text;
  // The defaulted equality lets whole vectors of Box be compared with EXPECT_EQ.
  bool operator==(const Box&) const = default;
};

// Strips carriage returns so a returned message, whose lines are split by '\r', matches a logged
// box text, which has no line breaks: "MAILSERVER\rInfo: X" becomes "MAILSERVERInfo: X".
std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// An outbox and the users of two businesses in a program folder, a report file in its TEMP folder,
// and a person at the headless desktop.
class FileMailDialogTest : public ::testing::Test {
 protected:
  // Members are declared so that ui_clock and boxes exist before backend, backend before ws and ws
  // before person, the order in which this list hands each one to the next.
  FileMailDialogTest()
      : backend(ui_clock, [this](std::string_view line) { boxes.push_back(parse_box(line)); }),
        ws(ui_clock, backend),
        person(ws) {
    // Creates the USUARIOS table in the BASES folder under the site root, before anything opens
    // it.
    data::testing::create_indexed_table(site.f.session, "USUARIOS", site.root() / "BASES");
    {
      // The inner block ends this handle's lifetime once the three rows are in, before the tests
      // open tables of their own.
      auto users = site.open("USUARIOS", "USUARIO3");
      // Three users: the padded address is expected back trimmed, LUIS has none, and number 7
      // recurs in H02 with another address, so a proposal has to match both business and number.
      add_user(*users, "H01", "ANA", 7, "  jefe@hotel.test ");
      add_user(*users, "H01", "LUIS", 8, "");
      add_user(*users, "H02", "ANA", 7, "otra@hotel.test");
    }
    std::filesystem::create_directories(temp);
    // The report only has to exist; its contents are never read back here.
    std::ofstream(temp / "INFORME.XLSX") << "x";
    place.clock = &site.clock;
    // The visible frame is the dialog's owner; the outcomes test checks it is enabled again after
    // each dialog.
    ws.REGISTERCLASS("TestFrame");
    frame = ws.CREATEWINDOW("TestFrame", "frame", up::WS_OVERLAPPED | up::WS_VISIBLE, 0, 0, 640, 480, 0, 0);
  }

  static void add_user(data::WDBTable& users, const char* negocio, const char* nombre, int codigo,
                       const char* email) {
    testing::Row row;
    row.set("NEGOCIO", negocio).set("NOMBRE", nombre).set("CODIGO", codigo).set("EMAIL", email);
    testing::append_row(users, row);
  }

  // Takes each value from just after its key up to the next quote followed by a space. For
  // caption="Confirmación" text="email inválido" it gives {"Confirmación", "email inválido"}; if
  // no such closing pair follows, find yields npos and substr takes the rest of the line.
  static Box parse_box(std::string_view line) {
    const auto quoted = [&](std::string_view key) {
      const std::size_t from = line.find(key);
      if (from == std::string_view::npos) return std::string();
      const std::size_t start = from + key.size();
      return std::string(line.substr(start, line.find("\" ", start) - start));
    };
    return {quoted("caption=\""), quoted("text=\"")};
  }

  // Queues what the person does once the dialog waits for input, after noting what it shows.
  void when_shown(std::optional<std::string> typed, int button) {
    // The action is queued now and runs later, inside the dialog's wait, so typed and button are
    // captured by value.
    backend.act([this, typed, button] {
      const up::Handle dialog = ws.GETACTIVEWINDOW();
      seen.push_back({ws.GETWINDOWTEXT(dialog), ws.GETDLGITEMTEXT(dialog, kFileMailFolder),
                      ws.GETDLGITEMTEXT(dialog, kFileMailName), ws.GETDLGITEMTEXT(dialog, kFileMailAddress),
                      ws.GETDLGITEMTEXT(dialog, kFileMailState), ws.GETDLGITEMTEXT(dialog, kFileMailState2)});
      // Without typed text the proposed address stays as shown; with it the field is replaced
      // before the click.
      if (typed) person.edit_text(ws.GETDLGITEM(dialog, kFileMailAddress), *typed);
      person.click(ws.GETDLGITEM(dialog, button));
    });
  }

  // Sends a row at once as ENVIA_MAIL would, noting which one.
  DirectSend send_now(std::uint32_t recno) {
    sent_rows.push_back(recno);
    // The second message is the one the person sees in a box when the server is silent, as the
    // outcomes test expects.
    return {true, {"Enviando email a: x", "email enviado correctamente..."}};
  }

  // Passing no desk runs the unattended path, which never opens the dialog; the desk ties the
  // dialog to frame and to the user whose address is proposed.
  HandOffResult run(FileHandOff request, int user_number, bool attended = true) {
    FileMailDesk desk{ws, frame, user_number};
    return mail_report_file(
        place, std::move(request), [this](std::uint32_t recno) { return send_now(recno); },
        attended ? &desk : nullptr);
  }

  // Counts outbox rows by the last record number, so a test compares it before and after one run
  // to see whether a row was queued.
  std::uint32_t queued_rows() { return site.open("E_MSGS", "")->LastRec(); }

  testing::OutboxSite site;
  std::filesystem::path temp = site.root() / "TEMP";
  // Session, program folder, sender name and sender address for queued mail; the constructor
  // points its clock at the site's clock.
  OutboxPlace place{site.f.session, data::ProgramFolder(site.root()), "Hotel", "hotel@hotel.test"};
  up::ManualClock ui_clock{up::Millis{1'000'000}};
  std::vector<Box> boxes;
  up::HeadlessBackend backend;
  up::WindowSystem ws;
  up::PersonInput person;
  up::Handle frame = 0;
  std::vector<Seen> seen;
  std::vector<std::uint32_t> sent_rows;
};

TEST_F(FileMailDialogTest, ProposesTheAddressOfTheCurrentUserOfTheBusiness) {
  struct Case {
    const char* negocio;
    int user;
    std::string given;  // the request's own address, kept when not blank
    std::string proposed;
  };
  // A proposal needs both the business and the exact user number; a non-blank address in the
  // request is shown instead of any proposal.
  const Case kCases[] = {
      {"H01", 7, "", "jefe@hotel.test"},
      {"H02", 7, "", "otra@hotel.test"},
      {"H01", 8, "", ""},   // the user has no address
      {"H01", 70, "", ""},  // a number that only begins like an existing one
      {"H03", 7, "", ""},   // no such business
      {"H01", 7, "caja@hotel.test", "caja@hotel.test"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.negocio) + " " + std::to_string(c.user));
    seen.clear();
    // Cancelling leaves the outbox untouched, so only the proposed address is under test.
    when_shown(std::nullopt, up::IDCANCEL);
    // The first field is the business, the third the request's own address, the fifth the file and
    // the last the heartbeat age; the PDF test uses the sixth and seventh to rename.
    run({c.negocio, "Hotel", c.given, "INFORME", temp / "INFORME.XLSX", false, 0, 0}, c.user);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].address, c.proposed);
  }
  // The same lookup is callable directly with the session, without a dialog.
  EXPECT_EQ(proposed_address(site.f.session, "H01", 7), "jefe@hotel.test");
}

TEST_F(FileMailDialogTest, ShowsFolderFileAndTheServersState) {
  struct Case {
    long heartbeat_age;
    std::string state, state2;
  };
  // 300 is still reported as working and 301 is not, so the server counts as working up to and
  // including a heartbeat age of 300.
  for (const Case& c : {Case{0, "MAILSERVER OK...", ""}, Case{300, "MAILSERVER OK...", ""},
                        Case{301, "El MAILSERVER no se encuentra trabajando...",
                             "Se intentará enviar el mail directamente..."}}) {
    SCOPED_TRACE(c.heartbeat_age);
    seen.clear();
    when_shown(std::nullopt, up::IDCANCEL);
    run({"H01", "Hotel", "", "INFORME", temp / "INFORME.XLSX", false, 0, c.heartbeat_age}, 7);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Envío de Archivo");
    // The folder is shown with a trailing separator, and the file name apart from it.
    EXPECT_EQ(seen[0].folder, temp.string() + "/");
    EXPECT_EQ(seen[0].file, "INFORME.XLSX");
    EXPECT_EQ(seen[0].state, c.state);
    EXPECT_EQ(seen[0].state2, c.state2);
  }
}

TEST_F(FileMailDialogTest, OutcomesOfThePersonsAnswers) {
  struct Step {
    std::optional<std::string> typed;
    int button;
  };
  struct Case {
    const char* name;
    std::string file;
    long heartbeat_age;
    std::vector<Step> steps;  // one per time the dialog waits for the person
    bool queued, sent_now;
    std::string to;  // TO_USER of the queued row
    std::vector<Box> boxes;
  };
  // The confirmation as logged: the backend drops the line breaks, so Info and Destino run
  // straight on from the text before them.
  const std::string waiting = "Archivo guardado en Espera por enviar por MAILSERVERInfo: INFORMEDestino: ";
  // The refused addresses are one with no at sign, one with a space and a blank one; the padded
  // address is stored trimmed.
  const std::vector<Case> cases{
      {"proposed address accepted",
       "INFORME.XLSX",
       120,
       {{std::nullopt, up::IDOK}},
       true,
       false,
       "jefe@hotel.test",
       {{"Confirmación", waiting + "jefe@hotel.test"}}},
      {"address changed",
       "INFORME.XLSX",
       300,
       {{"  caja@hotel.test", up::IDOK}},
       true,
       false,
       "caja@hotel.test",
       {{"Confirmación", waiting + "caja@hotel.test"}}},
      {"invalid address refused, then corrected",
       "INFORME.XLSX",
       0,
       {{"jefe", up::IDOK}, {"jefe hotel@x.test", up::IDOK}, {"jefe@hotel.test", up::IDOK}},
       true,
       false,
       "jefe@hotel.test",
       {{"Envío de Archivo", "email inválido"},
        {"Envío de Archivo", "email inválido"},
        {"Confirmación", waiting + "jefe@hotel.test"}}},
      {"blank address refused, then cancelled",
       "INFORME.XLSX",
       0,
       {{"", up::IDOK}, {std::nullopt, up::IDCANCEL}},
       false,
       false,
       "",
       {{"Envío de Archivo", "email inválido"}}},
      {"missing file refused, then cancelled",
       "OTRO.XLSX",
       0,
       {{std::nullopt, up::IDOK}, {std::nullopt, up::IDCANCEL}},
       false,
       false,
       "",
       {{"Envío de Archivo", "Archivo no se encuentra en la dirección indicada"}}},
      {"cancelled", "INFORME.XLSX", 0, {{std::nullopt, up::IDCANCEL}}, false, false, "", {}},
      {"silent server: sent at once",
       "INFORME.XLSX",
       301,
       {{std::nullopt, up::IDOK}},
       true,
       true,
       "jefe@hotel.test",
       {{"Envío de Archivo", "email enviado correctamente..."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    boxes.clear();
    sent_rows.clear();
    const std::uint32_t rows_before = queued_rows();
    // All steps are queued before the run; each is used the next time the dialog waits, so a
    // refused address leaves the dialog open for the next step.
    for (const Step& step : c.steps) when_shown(step.typed, step.button);
    const HandOffResult result =
        run({"H01", "Hotel Central", "", "INFORME", temp / c.file, false, 0, c.heartbeat_age}, 7);
    // Nothing left queued means the dialog waited exactly once per step.
    EXPECT_EQ(backend.pending_actions(), 0u);
    EXPECT_EQ(seen.size(), c.steps.size());  // the dialog stayed open after each refusal
    EXPECT_EQ(result.queued, c.queued);
    EXPECT_EQ(result.sent_now, c.sent_now);
    EXPECT_EQ(boxes, c.boxes);
    // The owner frame is enabled again after every dialog, whatever the outcome.
    EXPECT_TRUE(ws.ISWINDOWENABLED(frame));
    EXPECT_EQ(queued_rows(), rows_before + (c.queued ? 1 : 0));
    EXPECT_EQ(sent_rows.size(), c.sent_now ? 1u : 0u);
    // Nothing queued means no messages at all; a refusal leaves its trace only in a box.
    if (!c.queued) {
      EXPECT_TRUE(result.messages.empty());
      continue;
    }
    auto msgs = site.open("E_MSGS", "");
    const std::uint32_t row = msgs->LastRec();
    if (c.sent_now) {
      // The immediate sender was handed the row just queued.
      EXPECT_EQ(sent_rows[0], row);
    }
    EXPECT_EQ(field_text(*msgs, row, "TO_USER"), c.to);
    EXPECT_EQ(field_text(*msgs, row, "NEGOCIO"), "H01");
    EXPECT_EQ(field_text(*msgs, row, "SUBJECT"), "QUARVELT Software ENVIO AUTOMATICO DE ARCHIVO");
    EXPECT_EQ(field_text(*msgs, row, "HTML_ATTCH"), "INFORME.XLSX");
    EXPECT_EQ(field_text(*msgs, row, "HTML_D_ATT"), temp.string() + "/");
    // The returned message keeps its '\r' breaks; stripped of them, it equals the text of the last
    // box.
    EXPECT_EQ(without_cr(result.messages.back()), c.boxes.back().text);
  }
}

TEST_F(FileMailDialogTest, APdfIsRenamedOnlyOnceTheAddressIsAccepted) {
  std::ofstream(temp / "INFORME.PDF") << "%PDF";
  // The first dialog refuses "nadie" and the second is cancelled, so the PDF has to keep its name.
  when_shown("nadie", up::IDOK);
  when_shown(std::nullopt, up::IDCANCEL);
  run({"H01", "Hotel", "", "INFORME", temp / "INFORME.PDF", true, 42, 0}, 7);
  EXPECT_TRUE(std::filesystem::exists(temp / "INFORME.PDF"));

  when_shown(std::nullopt, up::IDOK);
  // Accepted this time: the PDF is renamed with the request's number, 42, in parentheses before
  // the extension, and the result reports the new path.
  const HandOffResult result = run({"H01", "Hotel", "", "INFORME", temp / "INFORME.PDF", true, 42, 0}, 7);
  EXPECT_TRUE(result.queued);
  EXPECT_FALSE(std::filesystem::exists(temp / "INFORME.PDF"));
  EXPECT_EQ(result.attachment, temp / "INFORME (42).PDF");
  EXPECT_TRUE(std::filesystem::exists(result.attachment));
}

// Refusals that need no address come before the dialog; the unattended server is never asked.
TEST_F(FileMailDialogTest, RefusalsBeforeTheDialogAndTheUnattendedPath) {
  struct Case {
    const char* name;
    FileHandOff request;
    bool attended;
    bool queued;
    std::vector<Box> boxes;
    std::string last_message;
  };
  // A blank business and a missing folder are refused with a box before any dialog; unattended
  // runs show no box and take the address only from the request.
  const Case kCases[] = {
      {"no business",
       {"", "Hotel", "", "X", temp / "INFORME.XLSX", false, 0, 0},
       true,
       false,
       {{"Envío de Archivo", "Error en Código de Usuario utilizado"}},
       "Error en Código de Usuario utilizado"},
      {"no folder",
       {"H01", "Hotel", "", "X", site.root() / "NADA" / "A.XLSX", false, 0, 0},
       true,
       false,
       {{"Envío de Archivo", "Error generando Archivo XLS.  Reporte posiblemente sin datos?"}},
       "Error generando Archivo XLS.  Reporte posiblemente sin datos?"},
      {"unattended, address given",
       {"H01", "Hotel", "caja@hotel.test", "X", temp / "INFORME.XLSX", false, 0, 0},
       false,
       true,
       {},
       "Archivo guardado en Espera por enviar por MAILSERVER\rInfo: X\rDestino: caja@hotel.test"},
      {"unattended, no address",
       {"H01", "Hotel", "", "X", temp / "INFORME.XLSX", false, 0, 0},
       false,
       false,
       {},
       "email inválido"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    seen.clear();
    const std::uint32_t rows_before = queued_rows();
    const HandOffResult result = run(c.request, 7, c.attended);
    // No case reaches the dialog: the refusals come before it and the unattended runs have no
    // desk.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(result.queued, c.queued);
    EXPECT_EQ(queued_rows(), rows_before + (c.queued ? 1 : 0));
    EXPECT_EQ(boxes, c.boxes);
    ASSERT_FALSE(result.messages.empty());
    // The last message carries the outcome even when no box is shown; the queued unattended text
    // keeps its '\r' breaks.
    EXPECT_EQ(result.messages.back(), c.last_message);
  }
}

}  // namespace
}  // namespace notify

#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "data/demo_site.h"
#include "data/program_folder.h"
#include "data/use_table.h"
#include "notify/approvals/approval_token.h"
#include "notify/catalogue_site.h"  // tests/notify/
#include "notify/outbox_queue.h"
#include "notify/replies/reply_tasks.h"

namespace notify::replies::testing {

using data::Value;
using notify_test::day;

// One queued answer as the outbox holds it.
struct Answer {
  std::string to, subject, body;
};

// A hotel HOTEL1 with the demo templates, the Center's handles the reply tasks read, and a way to run
// one task over one message text and see what it queued.
struct ReplySite : notify_test::CatalogueSite {
  ReplySite() : CatalogueSite("replies") {
    const std::filesystem::path templates = std::filesystem::path(QV_SOURCE_DIR) / "resources" / "templates";
    if (!data::install_demo_templates(templates, folder.path())) std::abort();
    add("NEGOCIOS", {{"CODIGO", Value("HOTEL1")}, {"DESCRIP", Value("Hotel Demostración")}});
    add("DEFMAIL", {{"NEGOCIO_H", Value("HOTEL1")}, {"CLASE_HOT", Value("STD")}});
  }

  // ANALIZA_TEXTOS of `text` for `task` of a mailbox of HOTEL1 whose settings list `listed`.
  ReplyResult analyse(const std::string& text, int task, const std::string& listed = "") {
    const std::any owner;
    auto DEFMAIL = data::USE(session, owner, "DEFMAIL", "DEFMAIL");
    auto STAT_TIP = data::USE(session, owner, "STAT_TIP", "STAT_TIP9");
    auto CLAS_ROM = data::USE(session, owner, "CLAS_ROM", "CLAS_ROM");
    auto MAIL_T = data::USE(session, owner, "MAIL_T", "MAIL_T");
    auto AGE_RES = data::USE(session, owner, "AGE_RES", "AGE_RES");
    auto DOCUMENT = data::USE(session, owner, "DOCUMENT", "DOCUMENT");
    auto AB_E_PTO = data::USE(session, owner, "AB_E_PTO", "AB_E_PTO");
    auto AB_D_PTO = data::USE(session, owner, "AB_D_PTO", "AB_D_PTO");
    auto xAB_D_PTO = data::USE(session, owner, "AB_D_PTO", "AB_D_PTO");
    auto CONC_PTO = data::USE(session, owner, "CONC_PTO", "CONC_PTO");
    if (!TMP_PTO) TMP_PTO = data::USE(session, owner, "TMP_PTO.dbf", "TMP_1");
    if (!TMP_PTO2) TMP_PTO2 = data::USE(session, owner, "TMP_PTO2.DBF", "TMP_1");
    const OutboxPlace place(session, data::ProgramFolder(folder.path()), "Notificaciones", "notifica@hotel.test");
    ReplyContext context{session,   "HOTEL1", "Hotel Demostración", "respuestas", place, today, "10:00:00",
                         *DEFMAIL,  *STAT_TIP, *CLAS_ROM, *MAIL_T,
                         PointsTables{*AGE_RES, *DOCUMENT, *AB_E_PTO, *AB_D_PTO, *xAB_D_PTO, *CONC_PTO, *TMP_PTO,
                                      *TMP_PTO2},
                         &secret,   listed,    [this](std::string_view line) { log.emplace_back(line); }};
    return ANALIZA_TEXTOS(context, text, task);
  }

  // Every row of the outbox, with its body file's text.
  std::vector<Answer> answers() {
    std::vector<Answer> found;
    auto msgs = data::USE(session, {}, "E_MSGS");
    for (msgs->GoTop(); !msgs->Eof(); msgs->Skip()) {
      Answer answer{data::ALLTRIM(msgs->get("TO_USER").text()), data::ALLTRIM(msgs->get("SUBJECT").text()), ""};
      const std::string file = data::ALLTRIM(msgs->get("HTML_FILE").text());
      std::ifstream in(data::ProgramFolder(folder.path()).find("MAIL/SEND/" + file), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      answer.body = bytes.str();
      found.push_back(answer);
    }
    return found;
  }

  data::Date today = data::Date::from_ymd(2026, 12, 14);
  approvals::SiteSecret secret = approvals::SiteSecret::from_bytes(std::string(32, 'k'));
  std::unique_ptr<data::WDBTable> TMP_PTO, TMP_PTO2;
  std::vector<std::string> log;
};

// A message text as the mail engine decodes it.
inline std::string message_from(const std::string& sender, const std::string& body) {
  return "From: " + sender + "\nSubject: consulta\n\n" + body;
}

}  // namespace notify::replies::testing

// The FTP delivery queue against the real test FTP servers, with the notices sent through the mail
// sandbox and read back from the recipient's mailbox.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "../support/ftp_server.h"
#include "../transport/transport_fixtures.h"
#include "notify/followup/file_delivery.h"
#include "notify/outbox_transport.h"
#include "outbox_test_support.h"
#include "transport/engine_codes.h"
#include "transport/ftp_codes.h"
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

// Gives the test FTP servers named by QV_FTP_SERVER_DIR and QV_FTP_SERVER_SCRIPT; every address,
// password, root folder, certificate and upload log these tests use comes from it.
const test_support::FtpServers& ftp_servers() {
  return test_support::FtpServers::in(QV_FTP_SERVER_DIR, QV_FTP_SERVER_SCRIPT);
}

// Reads in binary so uploaded bytes compare exactly; a file that cannot be opened gives an empty
// string.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FileDelivery : public ::testing::Test {
 public:
  // Builds three tables under BASES, opens each on its own index, and lists the businesses whose
  // descriptions the notices show.
  FileDelivery() {
    for (const char* table : {"E_FTP", "F_FRM", "NEGOCIOS"}) {
      data::testing::create_indexed_table(site.f.session, table, site.f.folder / "BASES");
    }
    E_FTP = site.open("E_FTP", "E_FTP");
    F_FRM = site.open("F_FRM", "F_FRM");
    NEGOCIOS = site.open("NEGOCIOS", "NEGOCIOS");
    append_row(*NEGOCIOS, Row().set("CODIGO", "H01").set("DESCRIP", "Hotel Peñón"));
    append_row(*NEGOCIOS, Row().set("CODIGO", "H02").set("DESCRIP", "Posada Añil"));
    // H01 delivers over plain FTP, H02 over a server that offers TLS; each has its own user.
    add_server("H01", ftp_servers().address("FTP_PORT"), user_h01, "publico/reportes", "https://h01.test/r/");
    add_server("H02", ftp_servers().address("FTPS_PORT"), user_h02, "entregas", "https://h02.test/e/");
    // The notice template: the notices test shows XDESTINATARIO replaced by the recipient's
    // address, XHOTEL by the business description and XENCUESTA by the server's public URL
    // followed by the file name.
    std::ofstream(site.root() / "HTML/AVISO.HTM", std::ios::binary)
        << "<html><body><p>Estimado XDESTINATARIO: su archivo de XHOTEL está en XENCUESTA</p></body></html>";
    // Queued files are written into this folder, which the FILE_DIR of each queued row names.
    std::filesystem::create_directories(files);
  }

  // A blank password means the servers' own, so only a case that passes one can make a login fail;
  // ACTIVO defaults to 1, deliveries on.
  void add_server(const std::string& business, const std::string& host, const std::string& user,
                  const std::string& folder, const std::string& url, int active = 1,
                  const std::string& password = "") {
    append_row(*F_FRM, Row()
                           .set("NEGOCIO", business)
                           .set("FTP_HOST", host)
                           .set("FTP_USER", user)
                           .set("FTP_PASS", password.empty() ? ftp_servers().password() : password)
                           .set("FTP_DIR", folder)
                           .set("FTP_URL", url)
                           .set("ACTIVO", active));
  }

  // Writes the file first, then appends a pending row for it (ENVIADO 0) with the AVISO.HTM
  // notice, and returns the row's record number.
  std::uint32_t queue_file(const std::string& business, const std::string& name, const std::string& to,
                           const std::string& bytes = "contenido") {
    std::ofstream(files / name, std::ios::binary) << bytes;
    return append_row(*E_FTP, Row()
                                  .set("NEGOCIO", business)
                                  .set("ENVIADO", 0)
                                  .set("FILE_DIR", files.string())
                                  .set("ARCHIVO", name)
                                  .set("TO_USER", to)
                                  .set("PLANTILLA", "AVISO.HTM")
                                  .set("DESCRIP", "Su archivo está listo"));
  }

  // Builds a fresh place, engine state and FTP context for each pass, so every cycle starts with
  // new engine state. The pump callback counts calls and runs on_pump, load_engine counts engine
  // loads, status lines land in status, and stop lets a test end an upload early.
  void cycle(int timeout_millis = kFtpTimeoutMillis, std::function<bool()> stop = {}) {
    OutboxPlace place{site.f.session, data::ProgramFolder(site.root()), "Hotel", "hotel@localhost"};
    place.clock = &site.clock;
    transport::FtpEngineState state;
    transport::FtpContext ftp{state, {}, [this] {
                                ++pumps;
                                if (on_pump) on_pump();
                              },
                              stop, {}, false, ftp_servers().ca_file()};
    ftp.load_engine = [this] {
      ++engine_loads;
      return std::make_unique<transport::FceEngine>();
    };
    CHECK_E_FTP(FileDeliveryContext{*E_FTP, *F_FRM, *NEGOCIOS, place, ftp, site.clock,
                                    [this](const std::string& text) { status.push_back(text); }, timeout_millis});
    EXPECT_FALSE(state.XFCE32LIB);  // Released after every pass.
  }

  // Each FTP user's files sit in a folder of its own under the servers' root.
  std::filesystem::path on_server(const std::string& user, const std::string& path) const {
    return std::filesystem::path(ftp_servers().root()) / user / path;
  }

  // Everything the step wrote where people or other programs read it: no FTP password there.
  void expect_no_password() {
    for (const std::string& text : status) EXPECT_EQ(text.find(ftp_servers().password()), std::string::npos) << text;
    for (std::uint32_t recno = 1; recno <= E_FTP->LastRec(); ++recno) {
      E_FTP->GoTo(recno);
      for (int field = 1; field <= E_FTP->FCount(); ++field) {
        const data::Value value = E_FTP->FieldGet(field);
        if (value.is_text()) {
          EXPECT_EQ(value.text().find(ftp_servers().password()), std::string::npos);
        }
      }
    }
  }

  OutboxSite site;
  std::filesystem::path files = site.root() / "EXPORT";
  // Opened in the constructor, after their tables are made.
  std::unique_ptr<data::WDBTable> E_FTP, F_FRM, NEGOCIOS;
  // Fresh user names give each test its own folders on the shared servers.
  std::string user_h01 = "h01-" + fresh_user();
  std::string user_h02 = "h02-" + fresh_user();
  std::vector<std::string> status;
  int pumps = 0;
  int engine_loads = 0;
  // Run on each pump; empty unless a test sets it.
  std::function<void()> on_pump;
};

TEST_F(FileDelivery, TwentyFiveFilesGoOutAsTwentyAndThenFive) {
  std::vector<std::uint32_t> rows;
  for (int i = 0; i < 25; ++i) {
    // Each file holds its own index as text, so the upload of every one can be checked.
    rows.push_back(queue_file("H01", "archivo" + std::to_string(i) + ".csv", "gerencia@localhost", std::to_string(i)));
  }
  cycle();
  // The first cycle sends the first 20 rows queued; the last five wait for the next cycle.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(field_number(*E_FTP, rows[i], "ENVIADO"), i < 20 ? 1 : 0) << i;
  EXPECT_EQ(site.open("E_MSGS", "E_MSGS4")->LastRec(), 20u);  // One notice per delivered file.
  cycle();
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(field_number(*E_FTP, rows[i], "ENVIADO"), 1) << i;
    EXPECT_EQ(read_all(on_server(user_h01, "publico/reportes/archivo" + std::to_string(i) + ".csv")),
              std::to_string(i));
  }
  EXPECT_EQ(site.open("E_MSGS", "E_MSGS4")->LastRec(), 25u);
  // A third cycle in the same minute finds nothing left: no upload, no notice.
  cycle();
  EXPECT_EQ(site.open("E_MSGS", "E_MSGS4")->LastRec(), 25u);
  // The two cycles that had files each loaded the engine; the third, with nothing pending, loaded
  // none.
  EXPECT_EQ(engine_loads, 2);
  EXPECT_GT(pumps, 0);
  // No status line means no cycle reported an error.
  EXPECT_TRUE(status.empty());
}

TEST_F(FileDelivery, EachRowGoesToItsOwnBusinessServerAndItsNoticeArrives) {
  const std::string reader = fresh_user();
  const std::uint32_t h01 = queue_file("H01", "ocupacion.xlsx", reader + "@localhost", "H01 bytes");
  const std::uint32_t h02 = queue_file("H02", "tarifas.pdf", reader + "@localhost", "H02 bytes");
  cycle();
  EXPECT_EQ(field_number(*E_FTP, h01, "ENVIADO"), 1);
  // On failure the last status line tells why the second business's file did not go out.
  EXPECT_EQ(field_number(*E_FTP, h02, "ENVIADO"), 1) << (status.empty() ? "" : status.back());
  EXPECT_EQ(read_all(on_server(user_h01, "publico/reportes/ocupacion.xlsx")), "H01 bytes");
  EXPECT_EQ(read_all(on_server(user_h02, "entregas/tarifas.pdf")), "H02 bytes");
  // Files land only under the folder of their own business's user.
  EXPECT_FALSE(std::filesystem::exists(on_server(user_h01, "entregas/tarifas.pdf")));
  // The second business's server offers TLS, and it was used.
  EXPECT_NE(ftp_servers().upload_log().find(user_h02 + "/entregas/.tarifas.pdf.part tls=1"), std::string::npos);

  // The notices go out through the outbox and arrive with each file's public address and the
  // name of the business that sent the file.
  transport::MailAccount account;
  // The sender account points the outbox at the sandbox's SMTP port and trusts its certificate
  // file.
  account.XEMAILHOST = "127.0.0.1";
  account.XEMAILADDR = "hotel@localhost";
  account.XEMAIL_SMTP_PORT = servers().port("SMTP_PORT");
  account.ca_file = servers().ca_file();
  transport::MailEngineState engine;
  transport::MailContext mail{engine, account, site.root(), {}, {}};
  MailOperationsTransport smtp{mail};
  CenterState center{site};
  // Dispatching the outbox sends both queued notices through the sandbox.
  center.dispatch(smtp);
  const std::vector<std::string> received = raw_messages(reader);
  // One notice per delivered file reaches the reader.
  ASSERT_EQ(received.size(), 2u);
  std::string texts;
  for (const std::string& raw : received) {
    const data::Result<std::string> text = transport::read_message_text(raw);
    ASSERT_TRUE(text);
    texts += *text;
  }
  EXPECT_NE(texts.find("Subject: Su archivo está listo"), std::string::npos);
  // The placeholders are filled with the recipient, the business description, and the URL followed
  // by the file name.
  EXPECT_NE(texts.find("Estimado " + reader + "@localhost: su archivo de Hotel Peñón está en "
                       "https://h01.test/r/ocupacion.xlsx"),
            std::string::npos)
      << texts;
  EXPECT_NE(texts.find("su archivo de Posada Añil está en https://h02.test/e/tarifas.pdf"), std::string::npos);
}

TEST_F(FileDelivery, AFailingFileIsCountedEachCycleAndGivenUpAtItsFifthFailure) {
  // This row has no file on disk, so every attempt fails with the local-file code.
  const std::uint32_t missing = append_row(*E_FTP, Row()
                                                       .set("NEGOCIO", "H01")
                                                       .set("FILE_DIR", files.string())
                                                       .set("ARCHIVO", "no-existe.csv")
                                                       .set("TO_USER", "gerencia@localhost")
                                                       .set("PLANTILLA", "AVISO.HTM"));
  // Queued behind the failing row; it goes out only once that row is given up.
  const std::uint32_t behind = queue_file("H01", "siguiente.csv", "gerencia@localhost");
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    cycle();
    // Each cycle tries the row once more and adds one to ERR_COUNT.
    EXPECT_EQ(field_number(*E_FTP, missing, "ERR_COUNT"), round);
    EXPECT_EQ(field_number(*E_FTP, missing, "ERROR"), transport::kFtpLocalFileMissing);
    // ENVIADO stays 0 through the fourth failure and becomes 9 at the fifth, taking the row out of
    // the queue.
    EXPECT_EQ(field_number(*E_FTP, missing, "ENVIADO"), round < 5 ? 0 : 9);
    // The batch stops at the failure: the file behind it waits.
    EXPECT_EQ(field_number(*E_FTP, behind, "ENVIADO"), 0);
  }
  // The status line starts with the code, the file name and the site clock's time.
  EXPECT_EQ(status.back().rfind("Error enviando archivo...(-50) no-existe.csv 11/12/26 10:00:00", 0), 0u)
      << status.back();
  // A sixth cycle skips the given-up row, so the file behind it finally goes out.
  cycle();
  EXPECT_EQ(field_number(*E_FTP, missing, "ERR_COUNT"), 5);  // Given up: no longer tried.
  EXPECT_EQ(field_number(*E_FTP, behind, "ENVIADO"), 1);
}

TEST_F(FileDelivery, BadRowsAndBadServersGiveTheRowTheEngineCode) {
  struct Case {
    const char* what;
    std::function<void(FileDelivery&)> set_up;  // Queues the one row of the case.
    int code;
    std::string status_prefix;
  };
  const Case kCases[] = {
      {"server refuses the login",
       [](FileDelivery& t) {
         // The servers' password is replaced, so the login is refused.
         t.add_server("H03", ftp_servers().address("FTP_PORT"), "h03-" + fresh_user(), "", "", 1, "mala-clave");
         t.queue_file("H03", "a.csv", "x@localhost");
       },
       transport::kLoginRefused, "Error conectando Host...(-15) 11/12/26 10:00:00"},
      {"server accepts the connection and says nothing",
       [](FileDelivery& t) {
         // This port accepts the connection and stays silent, so only the cycle's timeout ends the
         // attempt.
         t.add_server("H04", ftp_servers().address("FTP_SILENT_PORT"), "h04", "", "");
         t.queue_file("H04", "a.csv", "x@localhost");
       },
       transport::kTimedOut, "Error conectando Host...(-12)"},
      {"server drops the connection half-way",
       [](FileDelivery& t) {
         t.add_server("H05", ftp_servers().address("FTP_PORT"), "dropper-" + fresh_user(), "", "");
         // 4 << 20 bytes, 4 MiB, so the connection is dropped while the upload is still under way.
         t.queue_file("H05", "grande.bin", "x@localhost", std::string(4 << 20, 'z'));
       },
       transport::kConnectionDropped, "Error enviando archivo...(-16) grande.bin"},
      {"blank folder",
       [](FileDelivery& t) {
         // The row is queued normally and then its FILE_DIR is blanked under a record lock.
         t.queue_file("H01", "a.csv", "x@localhost");
         t.E_FTP->GoTo(t.E_FTP->LastRec());
         data::RecordLock lock{*t.E_FTP};
         t.E_FTP->put("FILE_DIR", data::Value(""));
         lock.commit();
       },
       transport::kFtpLocalFolderMissing, "Error enviando archivo...(-51)"},
      {"blank business: no server to deliver to",
       [](FileDelivery& t) { t.queue_file("", "a.csv", "x@localhost"); }, transport::kBadArgument, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    c.set_up(*this);
    // Each set_up appends one row, so the last record is this case's row.
    const std::uint32_t row = E_FTP->LastRec();
    status.clear();
    const auto start = std::chrono::steady_clock::now();
    // A one-second timeout; the whole cycle has to finish within five seconds, the silent server
    // included.
    cycle(1000);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    // One cycle means one failure, so ERR_COUNT is 1 and the row is still pending.
    EXPECT_EQ(field_number(*E_FTP, row, "ERR_COUNT"), 1);
    EXPECT_EQ(field_number(*E_FTP, row, "ERROR"), c.code);
    EXPECT_EQ(field_number(*E_FTP, row, "ENVIADO"), 0);
    // A case with an empty prefix writes no status line to check.
    if (!c.status_prefix.empty()) {
      ASSERT_FALSE(status.empty());
      EXPECT_EQ(status.back().rfind(c.status_prefix, 0), 0u) << status.back();
    }
    // Never a half file under the final name.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ftp_servers().root())) {
      EXPECT_NE(entry.path().filename(), "grande.bin") << entry.path();
    }
    expect_no_password();
    // The failed row is done with for this test: out of the way of the next case.
    E_FTP->GoTo(row);
    data::RecordLock lock{*E_FTP};
    // ENVIADO 9 takes the row out of the queue; left at 0 it would be first in line and stop the
    // next case's batch.
    E_FTP->put("ENVIADO", data::Value(9));
    lock.commit();
  }
}

TEST_F(FileDelivery, ABusinessWithDeliveriesSwitchedOffLoadsNoEngineAndKeepsItsFiles) {
  // ACTIVO 0 switches this business's deliveries off.
  append_row(*F_FRM, Row().set("NEGOCIO", "H09").set("FTP_HOST", "127.0.0.1").set("ACTIVO", 0));
  const std::uint32_t row = queue_file("H09", "a.csv", "x@localhost");
  cycle();
  // No engine is loaded for a business that delivers nothing.
  EXPECT_EQ(engine_loads, 0);
  EXPECT_EQ(field_number(*E_FTP, row, "ENVIADO"), 0);
  // The row is neither sent nor counted as failed; it waits.
  EXPECT_EQ(field_number(*E_FTP, row, "ERR_COUNT"), 0);
  // The files of other businesses behind it still go out.
  const std::uint32_t other = queue_file("H01", "b.csv", "x@localhost");
  cycle();
  EXPECT_EQ(field_number(*E_FTP, other, "ENVIADO"), 1);
  EXPECT_EQ(field_number(*E_FTP, row, "ENVIADO"), 0);
}

}  // namespace
}  // namespace notify

namespace notify {
namespace {

TEST_F(FileDelivery, ASigtermDuringAnUploadEndsItAtOnceAndCountsNothingAgainstTheFile) {
  // The program blocks SIGTERM and takes it in its message loop, so during an upload it waits pending.
  sigset_t term, previous;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  // Blocked, SIGTERM stays pending instead of ending the test process; the previous mask is kept
  // to restore it.
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &previous), 0);
  // 64 << 20 bytes, 64 MiB, keeps the upload busy long enough for the signal to arrive during it.
  const std::uint32_t row = queue_file("H01", "grande.csv", "x@localhost", std::string(64 << 20, 'g'));
  // Every pump during the upload raises SIGTERM against this process.
  on_pump = [] { kill(getpid(), SIGTERM); };
  const auto start = std::chrono::steady_clock::now();
  // termination_pending is the stop check, so the pending signal ends the upload.
  cycle(kFtpTimeoutMillis, termination_pending);
  // Under one second for a 64 MiB upload shows it was cut short rather than finished.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  EXPECT_TRUE(termination_pending());
  EXPECT_EQ(field_number(*E_FTP, row, "ENVIADO"), 0);
  // An ended upload is not a failure: ERR_COUNT stays 0 and the row stays pending.
  EXPECT_EQ(field_number(*E_FTP, row, "ERR_COUNT"), 0);
  EXPECT_FALSE(std::filesystem::exists(on_server(user_h01, "publico/reportes/grande.csv")));
  // Take the signal the test raised, then unblock it as it was.
  const timespec none{0, 0};
  // A zero wait takes the signal already pending without blocking, after which none is pending.
  EXPECT_EQ(sigtimedwait(&term, nullptr, &none), SIGTERM);
  EXPECT_FALSE(termination_pending());
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
}  // namespace notify

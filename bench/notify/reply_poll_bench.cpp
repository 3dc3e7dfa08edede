// One poll of a reply mailbox holding 1,000 messages on the local Dovecot (POP3 and IMAPS): each
// message fetched whole, written to the spool and flushed, deleted on the server and read by the
// forecast task from the spool (the senders are not forecast recipients, so nothing is queued: the
// figure is the reading side's). Reports messages per second and the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "base/text.h"
#include "bench/support/bench_site.h"
#include "data/message_box_sink.h"
#include "data/record_lock.h"
#include "data/use_table.h"
#include "data/wtable_retry.h"
#include "data/wtable_session.h"
#include "notify/replies/reply_poll.h"
#include "notify/replies/reply_tasks.h"

namespace {

namespace fs = std::filesystem;
using data::Value;

// Messages put into each mailbox. It is also the count RESPONDER must both fetch and analyse in a
// round.
constexpr int kMessages = 1000;

struct Sandbox {
  fs::path folder;
  std::map<std::string, std::string> env;
  // Starts the mail servers through the script under folder/servers, aborting if the command
  // fails. The script leaves a servers.env, which is read here as KEY=VALUE lines.
  Sandbox() {
    folder = fs::temp_directory_path() / ("qv-reply-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string start = "/usr/bin/python3 " + script().string() + " start " + (folder / "servers").string() +
                              " >/dev/null";
    if (std::system(start.c_str()) != 0) std::abort();
    std::ifstream in(folder / "servers" / "servers.env");
    for (std::string line; std::getline(in, line);) {
      // Only the first '=' splits a line, so a value may itself contain '='. Lines without '=' are
      // ignored.
      const auto equals = line.find('=');
      if (equals != std::string::npos) env[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  // Stops the servers and removes the folder. The exit code and removal errors are ignored at
  // teardown.
  ~Sandbox() {
    const std::string stop = "/usr/bin/python3 " + script().string() + " stop " + (folder / "servers").string() +
                             " >/dev/null";
    static_cast<void>(std::system(stop.c_str()));
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // QV_SOURCE_DIR, a macro, supplies the source tree that holds the server script.
  static fs::path script() { return fs::path(QV_SOURCE_DIR) / "tests" / "support" / "mail_servers.py"; }

  // 1,000 replies of about 3 kB each (an HTML reply with its style sheet) into `user`'s mailbox.
  void fill(const std::string& user) const {
    // The sender is a generated Python program that opens one session on the plain SMTP port and
    // sends all n messages through it. A nonzero exit aborts the benchmark.
    const fs::path program = folder / "fill.py";
    std::ofstream(program) << "import smtplib, sys\n"
                              "host, port, user, n = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])\n"
                              "style = 'p { margin: 0; font-family: Arial; }\\n' * 60\n"
                              "s = smtplib.SMTP(host, port, timeout=30)\n"
                              "for i in range(n):\n"
                              "    msg = ('From: Huesped %d <huesped%d@cliente.test>\\r\\nTo: ' + user + '@hotel.test\\r\\n'\n"
                              "           'Subject: consulta %d\\r\\nMIME-Version: 1.0\\r\\n'\n"
                              "           'Content-Type: text/html; charset=utf-8\\r\\n\\r\\n'\n"
                              "           '<html><head><style>' + style + '</style></head><body>FORECAST %d</body></html>\\r\\n') % (i, i, i, i)\n"
                              "    s.sendmail('huesped@cliente.test', [user + '@hotel.test'], msg)\n"
                              "s.quit()\n";
    const std::string command = "/usr/bin/python3 " + program.string() + " " + env.at("HOST") + " " +
                                env.at("SMTP_PLAIN_PORT") + " " + user + " " + std::to_string(kMessages);
    if (std::system(command.c_str()) != 0) std::abort();
  }
};

// Function-local static, so the servers start once, are shared by both protocol runs and stop at
// program exit.
Sandbox& sandbox() {
  static Sandbox instance;
  return instance;
}

void BM_PollThousandReplies(benchmark::State& state) {
  // Argument 0 polls over POP3 and argument 2 over IMAPS. The value is also stored as the
  // mailbox's IMAP field.
  const int protocol = static_cast<int>(state.range(0));
  Sandbox& box = sandbox();
  data::CdxPageCache cache{65536};
  // Each protocol gets its own site folder, "replies0" or "replies2", with its own page cache.
  const fs::path site = bench_support::make_empty_site("replies" + std::to_string(protocol), cache);
  data::HeadlessMessageBoxSink messages(std::cerr);
  data::SteadyRetryClock retry;
  data::TableSession session{data::TableSettings{site, "", 0, "", "MLS", "DBFCDX"}, messages, retry};
  const std::any owner;
  int round = 0;
  int analysed = 0;
  for (auto _ : state) {
    // Filling the mailbox, resetting MAIL_P and opening the tables all happen before ResumeTiming,
    // so none of it is measured.
    state.PauseTiming();
    // The mailbox name is unique per protocol, process and round, e.g. "bench2-4711-0". Every
    // round therefore starts with exactly kMessages fresh messages.
    const std::string user = "bench" + std::to_string(protocol) + "-" + std::to_string(getpid()) + "-" +
                             std::to_string(round++);
    box.fill(user);
    auto MAIL_P = data::USE(session, owner, "MAIL_P", "MAIL_P");
    // Deletes every existing MAIL_P row, each under its own record lock, so the poll sees only the
    // mailbox appended below.
    for (MAIL_P->GoTop(); !MAIL_P->Eof(); MAIL_P->Skip()) {
      data::RecordLock lock{*MAIL_P};
      MAIL_P->Delete();
      lock.commit();
    }
    {
      // Appends the one mailbox row. PORT_IN comes from POP3_PORT for protocol 0 and from
      // IMAPS_PORT otherwise.
      data::RecordLock lock{*MAIL_P, data::LockTarget::NewRecord};
      MAIL_P->put("NEGOCIO", Value("HOTEL1"));
      MAIL_P->put("CASILLERO", Value(user));
      MAIL_P->put("PASSWORD", Value(box.env.at("PASSWORD")));
      MAIL_P->put("HOST", Value(box.env.at("HOST")));
      MAIL_P->put("IMAP", Value(protocol));
      MAIL_P->put("PORT_IN", Value(std::stoi(box.env.at(protocol == 0 ? "POP3_PORT" : "IMAPS_PORT"))));
      lock.commit();
    }
    // A spool that fails to open aborts the benchmark rather than measuring nothing.
    auto spool = notify::replies::ReplySpool::open(site / "REPLIES");
    if (!spool) std::abort();
    transport::MailEngineState engine;
    transport::MailAccount account;
    account.ca_file = box.env.at("CA_FILE");
    auto DEFMAIL = data::USE(session, owner, "DEFMAIL", "DEFMAIL");
    auto STAT_TIP = data::USE(session, owner, "STAT_TIP", "STAT_TIP9");
    auto CLAS_ROM = data::USE(session, owner, "CLAS_ROM", "CLAS_ROM");
    auto MAIL_T = data::USE(session, owner, "MAIL_T", "MAIL_T");
    auto AGE_RES = data::USE(session, owner, "AGE_RES", "AGE_RES");
    auto DOCUMENT = data::USE(session, owner, "DOCUMENT", "DOCUMENT");
    auto AB_E_PTO = data::USE(session, owner, "AB_E_PTO", "AB_E_PTO");
    auto AB_D_PTO = data::USE(session, owner, "AB_D_PTO", "AB_D_PTO");
    // A second, separate handle on AB_D_PTO, next to the first one in the points tables.
    auto xAB_D_PTO = data::USE(session, owner, "AB_D_PTO", "AB_D_PTO");
    auto CONC_PTO = data::USE(session, owner, "CONC_PTO", "CONC_PTO");
    auto TMP_PTO = data::USE(session, owner, "TMP_PTO.dbf", "TMP_1");
    auto TMP_PTO2 = data::USE(session, owner, "TMP_PTO2.DBF", "TMP_1");
    const notify::OutboxPlace outbox(session, data::ProgramFolder(site), "Notificaciones", "notifica@hotel.test");
    state.ResumeTiming();

    // The progress, trace and status callbacks do nothing and the clock text is fixed, so the time
    // goes to fetching, spooling and analysing.
    notify::replies::PollContext poll{
        engine, account, {}, *MAIL_P, *spool, [](int, const std::string&) {}, [](std::string_view) {},
        [] { return std::string("14/12/26 10:00:00"); },
        [&](const notify::replies::Mailbox& mailbox, std::string_view text) {
          // For each message text, a ReplyContext is built for that mailbox's business and
          // casillero and handed to ANALIZA_TEXTOS in forecast mode.
          notify::replies::ReplyContext context{
              session, mailbox.negocio, "Hotel", mailbox.casillero, outbox, data::Date::from_ymd(2026, 12, 14),
              "10:00:00", *DEFMAIL, *STAT_TIP, *CLAS_ROM, *MAIL_T,
              notify::replies::PointsTables{*AGE_RES, *DOCUMENT, *AB_E_PTO, *AB_D_PTO, *xAB_D_PTO, *CONC_PTO,
                                            *TMP_PTO, *TMP_PTO2},
              nullptr, "", [](std::string_view) {}};
          return notify::replies::ANALIZA_TEXTOS(context, text, notify::replies::kForecast);
        },
        [](std::string_view) {}, {}};
    const notify::replies::PollCounts counts = notify::replies::RESPONDER(poll);
    analysed += counts.analysed;
    // If any message was not fetched or not analysed, the round is reported as an error and the
    // loop ends.
    if (counts.fetched != kMessages || counts.analysed != kMessages) {
      state.SkipWithError("not every message was fetched and analysed");
      break;
    }
  }
  // kIsRate divides the analysed total by the measured time, which is wall-clock time here because
  // of UseRealTime.
  state.counters["messages_per_second"] =
      benchmark::Counter(static_cast<double>(analysed), benchmark::Counter::kIsRate);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is the process's peak in kilobytes, so /1024 gives megabytes. Being a
  // process-wide peak, the second protocol's figure also covers the first run.
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::error_code ec;
  fs::remove_all(site, ec);
}
// One iteration per protocol, since each round needs a fresh mailbox of 1,000 messages.
BENCHMARK(BM_PollThousandReplies)->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();

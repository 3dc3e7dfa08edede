// One dispatch pass over an outbox of 1,000,000 rows of which 10 wait, with an SMTP side that
// answers at once: what the pass costs outside the SMTP conversation (seeks, row updates under the
// record lock with every index tag, heartbeats). Between passes the 10 rows are put back to waiting.
// Argument 1 writes the heartbeat file on every pass of the loop as the Center does; argument 0
// leaves it out, to show the step's own cost apart from the heartbeat file's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>

#include "data/xbase/cdx_table_builder.h"
#include "data/xbase/cdx_table_index.h"
#include "data/xbase/dbf_field_codec.h"
#include "data/heartbeat.h"
#include "data/message_box_sink.h"
#include "data/record_lock.h"
#include "data/schema_catalogue.h"
#include "data/site_builder.h"
#include "data/use_table.h"
#include "data/wtable_retry.h"
#include "data/wtable_session.h"
#include "notify/outbox_dispatch.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRows = 1'000'000;
constexpr std::uint32_t kWaiting = 10;

// kRows / kWaiting is 100,000, so the waiting rows are recnos 100,000, 200,000, … 1,000,000. That
// is exactly ten, because record numbers start at 1. The reset loop in the benchmark walks the
// same numbers.
bool is_waiting(std::uint32_t recno) { return recno % (kRows / kWaiting) == 0; }

// The program folder with the outbox, built once per run: rows go straight into the file in large
// writes, then the production index is rebuilt from them.
class BenchSite {
 public:
  // The folder name carries the process id. remove_all first clears whatever an earlier run with
  // the same id left behind.
  BenchSite() {
    m_root = fs::temp_directory_path() / ("qv_outbox_bench_" + std::to_string(::getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root / "BASES");
    auto catalogue = data::SchemaCatalogue::load(data::SchemaCatalogue::default_folder());
    if (!catalogue) std::abort();
    // The builder creates E_MSGS and E2_MSGS empty from their catalogue schemas, with index files.
    // Only E_MSGS is then filled, by write_rows.
    const data::SiteBuilder builder(*catalogue, data::cdx_index_creator(m_cache));
    for (const char* name : {"E_MSGS", "E2_MSGS"}) {
      if (!builder.create_table(*catalogue->find(name), m_root / "BASES")) std::abort();
    }
    write_rows(m_root / "BASES/E_MSGS.DBF");
  }
  ~BenchSite() { fs::remove_all(m_root); }
  const fs::path& root() const { return m_root; }

 private:
  void write_rows(const fs::path& path) {
    std::size_t header_length = 0, length = 0;
    std::vector<data::DbfField> fields;
    {
      // The table is opened only to copy its header layout. It is closed again before the raw
      // writes, so the two never hold the file at once.
      auto table = data::DbfTable::open(path);
      if (!table) std::abort();
      header_length = (*table)->header().header_length;
      length = (*table)->header().record_length;
      fields = (*table)->header().fields;
      (void)(*table)->close();
    }
    // Rows are encoded into a 10,000-row buffer and written with one pwrite each. kRows is an
    // exact multiple, so this takes 100 writes with no partial block.
    const std::uint32_t block_rows = 10000;
    std::vector<std::byte> block(length * block_rows);
    const int fd = ::open(path.c_str(), O_WRONLY);
    for (std::uint32_t first = 0; first < kRows; first += block_rows) {
      for (std::uint32_t i = 0; i < block_rows; ++i) {
        const std::uint32_t recno = first + i + 1;
        std::span<std::byte> row(block.data() + i * length, length);
        // Blanking with spaces first leaves a space in the leading deletion-flag byte, which marks
        // a live dBase record. It also leaves blank any bytes no field covers.
        std::fill(row.begin(), row.end(), std::byte{' '});
        char hora[16], key[32];
        // HORA is recno read as a clock time, e.g. 3,725 gives "01:02:05". MAIL is the fixed
        // prefix followed by recno right-aligned in ten characters, so every key is unique.
        std::snprintf(hora, sizeof hora, "%02u:%02u:%02u", recno / 3600 % 24, recno / 60 % 60, recno % 60);
        std::snprintf(key, sizeof key, "20261211%10u", recno);
        const bool waiting = is_waiting(recno);
        // Each header field is encoded at its own offset. ENVIADO is 0 only on the ten waiting
        // rows, memo fields are skipped, other numeric fields get 0 and the rest empty text.
        for (const data::DbfField& field : fields) {
          data::Value value;
          // Years cycle 2020..2026, months 1..12 and days 1..28, so every generated date exists.
          if (field.name == "FECHA") value = data::Date::from_ymd(2020 + recno % 7, 1 + recno % 12, 1 + recno % 28);
          else if (field.name == "HORA") value = data::Value(hora);
          else if (field.name == "MAIL") value = data::Value(key);
          else if (field.name == "NEGOCIO") value = data::Value("H01");
          else if (field.name == "TO_USER") value = data::Value("cliente" + std::to_string(recno) + "@hotel.test");
          else if (field.name == "SUBJECT") value = data::Value("Confirmación de reserva");
          else if (field.name == "LISTO") value = data::Value(1);
          else if (field.name == "ENVIADO") value = data::Value(waiting ? 0 : 1);
          else if (field.type == 'N') value = data::Value(0);
          else if (field.type == 'M') continue;
          else value = data::Value("");
          (void)data::encode_value(field, value, data::CodePage::Windows1252, row.subspan(field.offset, field.width));
        }
      }
      (void)::pwrite(fd, block.data(), block.size(), static_cast<off_t>(header_length + std::size_t{first} * length));
    }
    // The dBase header keeps the record count as a 32-bit little-endian number at byte 4. Writing
    // it after the rows makes the table show all kRows records.
    const std::uint8_t count[4] = {static_cast<std::uint8_t>(kRows), static_cast<std::uint8_t>(kRows >> 8),
                                   static_cast<std::uint8_t>(kRows >> 16), static_cast<std::uint8_t>(kRows >> 24)};
    (void)::pwrite(fd, count, 4, 4);
    ::close(fd);
    // The raw writes left the index untouched. The table is therefore reopened exclusively with
    // its production index and reindexed from the rows, and any failure aborts.
    data::TableOpenOptions options;
    options.share = data::Share::Exclusive;
    options.production_index = data::cdx_index_opener(m_cache);
    auto table = data::DbfTable::open(path, options);
    if (!table || !data::cdx_reindex(**table, m_cache)) std::abort();
    (void)(*table)->close();
  }

  fs::path m_root;
  data::CdxPageCache m_cache{65536};
};

// The Center's side: fields are kept as text, the heartbeat file is really written.
class BenchHost final : public notify::DispatchHost {
 public:
  BenchHost(const fs::path& root, bool beats) : m_folder(root), m_beats(beats) {}
  // Field texts land in eight fixed slots (id % 8), so storage never grows however many updates
  // arrive.
  void set_field_text(int id, const std::string& text) override { m_last[id % 8] = text; }
  void set_main_title(const std::string& text) override { m_title = text; }
  bool is_main_iconic() const override { return false; }
  void repaint() override {}
  void trace(std::string_view) override {}
  void multitask(int) override {}
  // Only argument 1 writes the heartbeat file, always with the same date and time.
  void heartbeat() override {
    if (m_beats) data::HEARTBEAT(m_folder, data::kMailServerBeat, data::Date::from_ymd(2026, 12, 11), "10:00:00");
  }

 private:
  data::ProgramFolder m_folder;
  bool m_beats;
  std::string m_last[8];
  std::string m_title;
};

// Returns 0 from connect and send at once, with no network, so only the outbox side of the pass
// costs time.
class InstantSmtp final : public notify::OutboxTransport {
 public:
  int connect() override { return 0; }
  int send(const notify::OutboxMessage&) override { return 0; }
  void disconnect() override {}
};

void BM_DispatchPassOverAMillionRowOutbox(benchmark::State& state) {
  // Static, so the million-row outbox is built once and shared by both arguments.
  static const BenchSite site;
  data::HeadlessMessageBoxSink messages(std::cerr);
  data::SteadyRetryClock retry;
  data::TableSession session(data::TableSettings{site.root(), "", 0, "", "MLS", "DBFCDX"}, messages, retry);
  // Three handles. msgs is in order E_MSGS4 for the dispatch, extras is E2_MSGS, and reset is in
  // natural order, used only to reach the waiting rows by record number.
  auto msgs = data::USE(session, {}, "E_MSGS", "E_MSGS4");
  auto extras = data::USE(session, {}, "E2_MSGS", "E2_MSGS");
  auto reset = data::USE(session, {}, "E_MSGS", "");
  BenchHost host(site.root(), state.range(0) != 0);
  InstantSmtp smtp;
  // A manual clock with a fixed date and time, so every pass sees the same moment.
  const data::ManualClock clock(data::Date::from_ymd(2026, 12, 11), "10:00:00");
  int nSent = 0, nError = 0, in_sending = 0;
  const notify::DispatchContext context{host,  *msgs, *extras, smtp,   clock,     data::ProgramFolder(site.root()),
                                        "127.0.0.1", "hotel@hotel.test", nSent, nError, in_sending};
  for (auto _ : state) {
    in_sending = 1;
    notify::dispatch_outbox(context);
    state.PauseTiming();
    // nSent adds up across passes. While every pass sends all ten waiting rows it stays a multiple
    // of 10, e.g. 30 after three passes.
    if (nSent % kWaiting != 0) state.SkipWithError("not every waiting row was sent");
    // Untimed reset: each of the ten waiting rows gets ENVIADO 0 back under its own record lock,
    // so the next pass finds the same work.
    for (std::uint32_t recno = kRows / kWaiting; recno <= kRows; recno += kRows / kWaiting) {
      reset->GoTo(recno);
      data::RecordLock lock{*reset};
      reset->put("ENVIADO", data::Value(0));
      lock.commit();
    }
    state.ResumeTiming();
  }
  // Average rows sent per pass; 10 when every pass sent all waiting rows.
  state.counters["rows_sent_per_pass"] = static_cast<double>(nSent) / static_cast<double>(state.iterations());
}

// The benchmark runs twice: first with the heartbeat file written (1), then without it (0).
BENCHMARK(BM_DispatchPassOverAMillionRowOutbox)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

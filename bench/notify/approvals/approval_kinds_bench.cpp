// The requisition reminders and purchase approval requests on a large site: ENC_COM holds 100,000
// purchases of which 500 wait at the two notified stages (the rest are past the last stage, or of
// other businesses), with three lines each in DET_COM; ENC_REQ holds 10,000 requisitions, 200 of them
// at the notified stage. Both kinds must reach their documents through order seeks: the counter
// rows_read says how many rows one pass positioned on. Each iteration runs a day later, so every
// pass finds its stages open and all 500 purchases due again (and restamps them under the lock).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench/support/bench_site.h"
#include "data/message_box_sink.h"
#include "data/schema_catalogue.h"
#include "data/site_builder.h"
#include "data/use_table.h"
#include "data/wtable_retry.h"
#include "data/xbase/cdx_table_builder.h"
#include "data/xbase/cdx_table_index.h"
#include "data/xbase/dbf_table.h"
#include "notify/approvals/approval_kinds.h"

namespace notify::approvals {
namespace {

namespace fs = std::filesystem;

// With these counts, every 200th purchase (100,000 / 500) waits, and every 50th requisition
// (10,000 / 200) does.
constexpr int kPurchases = 100'000;
constexpr int kWaiting = 500;
constexpr int kRequisitions = 10'000;
constexpr int kWaitingRequisitions = 200;
const data::Date kFirstDay = data::Date::from_ymd(2026, 6, 1);

// Pads n to six digits after the prefix: for example, code("C", 42) gives "C000042".
std::string code(const char* prefix, int n) {
  char text[24];
  std::snprintf(text, sizeof text, "%s%06d", prefix, n);
  return text;
}

using bench_support::bulk_fill;

// Builds an empty site and fills each table in its BASES folder with bulk_fill. The rows are tied
// together by business HOTEL0, by stage codes and by MOVIMIENTO codes.
class BenchSite {
 public:
  BenchSite() {
    m_folder = bench_support::make_empty_site("approvals", m_cache);
    const fs::path bases = m_folder / "BASES";
    bulk_fill(bases / "ETAPAS_C.DBF", m_cache, [](data::DbfTable& table) {
      // E001 to E003 get NOTIFICAR1 = 1. E009, whose fourth character is '9', gets 0.
      for (const char* stage : {"E001", "E002", "E003", "E009"}) {
        if (!table.append()) std::abort();
        (void)table.put("NEGOCIO", data::Value("HOTEL0"));
        (void)table.put("CODIGO", data::Value(stage));
        (void)table.put("DESCRIP", data::Value(std::string("Etapa ") + stage));
        (void)table.put("NOTIFICAR1", data::Value(stage[3] == '9' ? 0 : 1));
      }
    });
    bulk_fill(bases / "ENC_COM.DBF", m_cache, [](data::DbfTable& table) {
      for (int n = 0; n < kPurchases; ++n) {
        // Purchases with n % 200 == 0 wait: for example, n = 400 waits and n = 401 does not.
        // Non-waiting rows with n % 3 == 1 go to HOTEL1, and waiting rows always stay in HOTEL0.
        const bool waiting = n % (kPurchases / kWaiting) == 0;
        if (!table.append()) std::abort();
        (void)table.put("NEGOCIO", data::Value(n % 3 == 1 && !waiting ? "HOTEL1" : "HOTEL0"));
        (void)table.put("MOVIMIENTO", data::Value(code("C", n)));
        (void)table.put("DESCRIP", data::Value("Compra de insumos"));
        (void)table.put("ETAPA", data::Value(waiting ? (n % 2 == 0 ? "E001" : "E002") : "E009"));
        (void)table.put("COMP_CORP", data::Value(1));
        (void)table.put("NOM_PROV", data::Value("Proveedor"));
        (void)table.put("FECHA_ETAP", data::Value(kFirstDay));
        (void)table.put("HORA_ETAP", data::Value("08:00:00"));
      }
    });
    bulk_fill(bases / "DET_COM.DBF", m_cache, [](data::DbfTable& table) {
      // Steps n by 200, the same rule as waiting purchases, and writes three lines for each, 1,500
      // rows in all, under the same code("C", n).
      for (int n = 0; n < kPurchases; n += kPurchases / kWaiting) {
        for (int line = 0; line < 3; ++line) {
          if (!table.append()) std::abort();
          (void)table.put("NEGOCIO", data::Value("HOTEL0"));
          (void)table.put("MOVIMIENTO", data::Value(code("C", n)));
          (void)table.put("DESCRIP", data::Value("Artículo"));
          (void)table.put("CANTIDAD", data::Value(2 + line));
          (void)table.put("COSTO", data::Value(10.5));
          (void)table.put("IMPUESTO", data::Value(13));
        }
      }
    });
    bulk_fill(bases / "NOTIFICA.DBF", m_cache, [](data::DbfTable& table) {
      // Two recipients. The address that starts with 'g' gets the stage list [E001], the other
      // gets [E002].
      for (const char* email : {"gerente@hotel.test", "contralor@hotel.test"}) {
        if (!table.append()) std::abort();
        (void)table.put("NEGOCIO", data::Value("HOTEL0"));
        (void)table.put("EMAIL", data::Value(email));
        (void)table.put("PROG_MAIL", data::Value("aprobaciones"));
        (void)table.put("ETAPAS_2", data::Value(email[0] == 'g' ? "[E001]" : "[E002]"));
      }
    });
    // The mailbox row carries the same program name as PROG_MAIL in NOTIFICA.
    bulk_fill(bases / "MAIL_P.DBF", m_cache, [](data::DbfTable& table) {
      if (!table.append()) std::abort();
      (void)table.put("NEGOCIO", data::Value("HOTEL0"));
      (void)table.put("CASILLERO", data::Value("aprobaciones"));
      (void)table.put("EMAIL", data::Value("aprobaciones@hotel.test"));
    });
    bulk_fill(bases / "ETAP_REQ.DBF", m_cache, [](data::DbfTable& table) {
      // R001 gets NOTIFICAR1 = 1, since its fourth character is '1'. R009 gets 0.
      for (const char* stage : {"R001", "R009"}) {
        if (!table.append()) std::abort();
        (void)table.put("NEGOCIO", data::Value("HOTEL0"));
        (void)table.put("CODIGO", data::Value(stage));
        (void)table.put("NOTIFICAR1", data::Value(stage[3] == '1' ? 1 : 0));
      }
    });
    // Requisitions n = 0, 50, 100 and so on sit at R001. All others are at R009.
    bulk_fill(bases / "ENC_REQ.DBF", m_cache, [](data::DbfTable& table) {
      for (int n = 0; n < kRequisitions; ++n) {
        if (!table.append()) std::abort();
        (void)table.put("NEGOCIO", data::Value("HOTEL0"));
        (void)table.put("MOVIMIENTO", data::Value(code("R", n)));
        (void)table.put("ETAPA",
                        data::Value(n % (kRequisitions / kWaitingRequisitions) == 0 ? "R001" : "R009"));
        (void)table.put("DEPTO", data::Value("COC"));
        (void)table.put("FECHA_ETAP", data::Value(kFirstDay));
        (void)table.put("HORA_ETAP", data::Value("08:00:00"));
      }
    });
    // One requisition user, covering stage R001 and department COC, which matches every
    // requisition's DEPTO.
    bulk_fill(bases / "USR_REQ.DBF", m_cache, [](data::DbfTable& table) {
      if (!table.append()) std::abort();
      (void)table.put("NEGOCIO", data::Value("HOTEL0"));
      (void)table.put("EMAIL", data::Value("cocina@hotel.test"));
      (void)table.put("ETAPAS_REQ", data::Value("[R001]"));
      (void)table.put("NOTIFICA", data::Value("[COC]"));
    });
  }
  ~BenchSite() { fs::remove_all(m_folder); }
  const fs::path& folder() const { return m_folder; }

 private:
  fs::path m_folder;
  data::CdxPageCache m_cache{65536};
};

// Built on the first call and kept for the whole run.
BenchSite& bench_site() {
  static BenchSite site;
  return site;
}

// An outbox that accepts everything and keeps nothing.
class NullOutbox final : public ApprovalOutbox {
 public:
  // Every check passes and every queue call reports success without keeping the mail, so the
  // timing covers reading and restamping rather than mail handling.
  bool VALID_EMAIL(std::string_view) const override { return true; }
  bool has_template(std::string_view) const override { return true; }
  data::Result<void> queue_template(const TemplateMail&) override { return {}; }
  data::Result<void> queue_text(const TextMail&) override { return {}; }
};

void BM_ApprovalKinds(benchmark::State& state) {
  const BenchSite& site = bench_site();
  data::HeadlessMessageBoxSink messages(std::cerr);
  data::SteadyRetryClock retry;
  data::TableSession session{data::TableSettings{site.folder(), "", 0, "", "MLS", "DBFCDX"}, messages, retry};
  NullOutbox outbox;
  // A fixed 32-byte secret, the same for every pass.
  const SiteSecret secret = SiteSecret::from_bytes(std::string(32, '\x44'));
  // day starts at 1 and rises on each pass, so each run is dated one day later than the last
  // stamps.
  int day = 1;
  ApprovalOutcome purchases, requisitions;
  for (auto _ : state) {
    ApprovalRun run{session, "HOTEL0", "Hotel", "servidor@hotel.test", kFirstDay + day++, "10:00:00",
                    &secret, outbox,   {}};
    // Requisitions run before purchases. Both outcomes are overwritten on every pass, so only the
    // last pass remains.
    requisitions = CHECK_REQS(run);
    purchases = CHECK_COMPRAS(run);
  }
  // The counters report the last pass's outcomes, not totals over all iterations.
  state.counters["enc_com_rows"] = kPurchases;
  state.counters["requests_per_pass"] = purchases.requests;
  state.counters["reminders_per_pass"] = requisitions.reminders;
  state.counters["rows_read_purchases"] = static_cast<double>(purchases.rows_read);
  state.counters["rows_read_requisitions"] = static_cast<double>(requisitions.rows_read);
}
BENCHMARK(BM_ApprovalKinds)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace notify::approvals

BENCHMARK_MAIN();

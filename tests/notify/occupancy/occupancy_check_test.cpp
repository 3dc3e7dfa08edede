// The occupancy kind on a small site with an outbox that records what it is asked to queue: who is
// due, when the forecast is computed, the spreadsheet copies, the capacity alerts and bad input.
#include "notify/occupancy/occupancy_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "notify/occupancy/calc_topes.h"
#include "occupancy_site.h"

namespace notify::occupancy {
namespace {

using data::Value;
using testing::day;

// Keeps every mail it is asked to queue in the two vectors below and reports success for each one,
// so a test can inspect exactly what one run of DO_CHECK queued and in what order.
class RecordingOutbox final : public OccupancyOutbox {
 public:
  bool VALID_EMAIL(std::string_view address) const override {
    return address.find('@') != std::string_view::npos && address.find('.') != std::string_view::npos;
  }
  data::Result<void> queue_template(const TemplateMail& mail) override {
    templates.push_back(mail);
    return {};
  }
  data::Result<void> queue_file(const FileMail& mail) override {
    files.push_back(mail);
    return {};
  }
  std::vector<TemplateMail> templates;
  std::vector<FileMail> files;
};

// Monday 14 December 2026; the hotel's business day is the 14th.
class OccupancyCheckTest : public ::testing::Test {
 protected:
  // Seeds one row per table for HOTEL1: class STD, a business day of 14 December in CIERRE_DIA,
  // CTRL_TIPO2 and TIPO_TOPE both 0, and one statistics row of 1 December without ALTERA_TOP.
  // open_tables runs only after these rows are added.
  OccupancyCheckTest() {
    site.add("DEFMAIL",
             {{"NEGOCIO", Value("HOTEL1")}, {"NEGOCIO_H", Value("HOTEL1")}, {"CLASE_HOT", Value("STD")}});
    site.add("NEGOCIOS", {{"CODIGO", Value("HOTEL1")}, {"DESCRIP", Value("Hotel Uno")}});
    site.add("CLAS_ROM",
             {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("STD")}, {"DESCRIP", Value("Estándar")}});
    site.add("F_HOTEL",
             {{"NEGOCIO", Value("HOTEL1")}, {"CTRL_TIPO2", Value(0)}, {"CIERRE_DIA", day(2026, 12, 14)}});
    site.add("F_HOTEL4", {{"NEGOCIO", Value("HOTEL1")}, {"TIPO_TOPE", Value(0)}});
    site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL1")},
                          {"XCLASE", Value("STD")},
                          {"FECHA", day(2026, 12, 1)},
                          {"TOTAL", Value(20)},
                          {"BLOQUEADO", Value(2)}});
    open_tables();
  }

  // Opens each table under its own name as alias. STAT_TIP is the only one given a different last
  // argument, "STAT_TIP9".
  void open_tables() {
    for (auto [handle, name] : {std::pair{&defmail, "DEFMAIL"},
                                {&stat_tip, "STAT_TIP"},
                                {&negocios, "NEGOCIOS"},
                                {&clas_rom, "CLAS_ROM"},
                                {&tipo_rom, "TIPO_ROM"},
                                {&f_hotel, "F_HOTEL"},
                                {&f_hotel4, "F_HOTEL4"}}) {
      *handle = data::USE(site.session, {}, name, name == std::string("STAT_TIP") ? "STAT_TIP9" : name);
    }
    defmail->GoTop();
  }

  // Adds a MAIL_T row whose Monday list goes in L_HORA, and returns its record number for
  // last_time. LAST_DAY 2 is the weekday whose field is L_HORA, so the row already counts as
  // started on Monday. Rows with INFORME1 1 are the ones expected to get a spreadsheet, and rows
  // with GEN_TOPE1 1 are the ones expected to get capacity alerts.
  std::uint32_t recipient(const char* address, const char* monday, int informe = 0, int tope = 0) {
    return site.add("MAIL_T", {{"NEGOCIO", Value("HOTEL1")},
                               {"DESTINO", Value(address)},
                               {"NOMBRE", Value("Gerente")},
                               {"L_HORA", Value(monday)},
                               {"LAST_DAY", Value(2)},
                               {"INFORME1", Value(informe)},
                               {"GEN_TOPE1", Value(tope)}});
  }

  // Reads through a fresh MAIL_T handle, so it sees what the run wrote back. A row that was never
  // sent reads 0.
  double last_time(std::uint32_t recno) {
    auto mail_t = data::USE(site.session, {}, "MAIL_T");
    mail_t->GoTo(recno);
    return mail_t->get("LAST_TIME").number();
  }

  // now is seconds since midnight: 25230 is 07:00:30 (7·3600 + 30), the same moment the XlsStamp
  // carries. Status lines land in status, and temp is read at call time, so a test may repoint it
  // first.
  OccupancyOutcome run(std::int64_t now) {
    OccupancyRun r{site.session,
                   *defmail,
                   *stat_tip,
                   *negocios,
                   *clas_rom,
                   *tipo_rom,
                   *f_hotel,
                   *f_hotel4,
                   "HOTEL1",
                   monday,
                   now,
                   temp,
                   site.folder / "MAIL" / "MAIL_T.DAY",
                   outbox,
                   [this](const std::string& line) { status.push_back(line); },
                   reports::XlsStamp{site.folder.path(), monday, "07:00:30", "ADM", "host"}};
    return DO_CHECK(r);
  }

  testing::OccupancySite site;
  std::unique_ptr<data::WDBTable> defmail, stat_tip, negocios, clas_rom, tipo_rom, f_hotel, f_hotel4;
  RecordingOutbox outbox;
  std::vector<std::string> status;
  // Declared after site, so site.folder already exists when this initializer runs.
  std::filesystem::path temp = site.folder / "TEMP";
  const data::Date monday = data::Date::from_ymd(2026, 12, 14);
};

TEST_F(OccupancyCheckTest, ADueRecipientGetsTheForecastAndItsOwnSpreadsheetAndIsNotDueAgain) {
  const std::uint32_t a = recipient("gerente@hotel.com", "07, 13:30, 18:00:00", 1);
  const std::uint32_t b = recipient("recepcion@hotel.com", "07", 1);
  const std::uint32_t c = recipient("noche@hotel.com", "09");
  // At 07:00:30 the 07 entries of a and b are due, while c's 09 is not.
  const OccupancyOutcome first = run(25230);
  EXPECT_TRUE(first.forecast_computed);
  ASSERT_EQ(outbox.templates.size(), 2u);
  const TemplateMail& mail = outbox.templates[0];
  EXPECT_EQ(mail.subject, "Pronóstico Ocupación");
  EXPECT_EQ(mail.template_name, "STAT_HOT.HTM");
  EXPECT_EQ(data::ALLTRIM(mail.rotulo2), "Estándar");
  EXPECT_EQ(mail.pairs.size(), 31u * 12u + 3u * 17u);
  EXPECT_EQ(status.front(), "Calculando Estadísticas de Ocupación...");
  // Two spreadsheets, one per recipient: delivering one deletes it, the other must still be there.
  ASSERT_EQ(outbox.files.size(), 2u);
  EXPECT_NE(outbox.files[0].attachment, outbox.files[1].attachment);
  for (const FileMail& file : outbox.files) {
    EXPECT_TRUE(std::filesystem::exists(temp / file.attachment)) << file.attachment;
    EXPECT_EQ(file.texto1, "Archivo " + file.attachment);
    EXPECT_EQ(file.delete_after, 1);
  }
  EXPECT_EQ(outbox.files[0].attachment, "INFORME DIARIO OCUPACION E INGRESOS.XLSX");
  EXPECT_EQ(outbox.files[1].attachment, "INFORME DIARIO OCUPACION E INGRESOS (2).XLSX");
  // Each due row's LAST_TIME moves to the moment of the run, and the row that was not due keeps 0.
  EXPECT_EQ(last_time(a), 25230);
  EXPECT_EQ(last_time(b), 25230);
  EXPECT_EQ(last_time(c), 0);

  outbox.templates.clear();
  // One minute later, at 07:01:30, the 07 entry is spent for both rows, so no forecast is computed
  // and nothing is queued.
  EXPECT_FALSE(run(25290).forecast_computed);
  EXPECT_TRUE(outbox.templates.empty());
}

TEST_F(OccupancyCheckTest, ADueRowWithABadAddressGetsNothingAndDoesNotStartTheForecast) {
  // The row is due at 07:00:30 but fails VALID_EMAIL. The alert row's 23 is not due, and no
  // capacity rows exist, so nothing at all is sent.
  const std::uint32_t bad = recipient("sin arroba", "07");
  recipient("alertas@hotel.com", "23", 0, 1);
  const OccupancyOutcome outcome = run(25230);
  EXPECT_FALSE(outcome.forecast_computed);
  EXPECT_TRUE(outbox.templates.empty());
  // A refused row is not marked as sent, so it keeps LAST_TIME 0.
  EXPECT_EQ(last_time(bad), 0);
  // The row stays due; the next cycle still computes nothing for it.
  EXPECT_FALSE(run(25290).forecast_computed);
}

TEST_F(OccupancyCheckTest, AllotmentControlChoosesTheAllotmentTemplate) {
  {
    // The change is committed under the lock before the run reads F_HOTEL.
    data::RecordLock lock{*f_hotel};
    f_hotel->GoTop();
    f_hotel->put("CTRL_TIPO2", Value(2));
    lock.commit();
  }
  recipient("gerente@hotel.com", "07");
  run(25230);
  ASSERT_EQ(outbox.templates.size(), 1u);
  EXPECT_EQ(outbox.templates[0].template_name, "STAT_HTA.HTM");
}

TEST_F(OccupancyCheckTest, AnUnwritableTempFolderIsReportedAndNoMailNamesAMissingFile) {
  // A file where the folder should be: no user, root included, can write below it.
  std::ofstream(site.folder / "BLOCKED") << "x";
  // The path lies below a regular file, so the folder can never be created.
  temp = site.folder / "BLOCKED" / "TEMP";
  const std::uint32_t a = recipient("gerente@hotel.com", "07", 1);
  run(25230);
  // The forecast mail still goes out. Only the spreadsheet copies are dropped, an "Error: " line
  // is shown, and the row is still marked at 25230.
  EXPECT_EQ(outbox.templates.size(), 1u);
  EXPECT_TRUE(outbox.files.empty());
  EXPECT_TRUE(std::any_of(status.begin(), status.end(),
                          [](const std::string& s) { return s.starts_with("Error: "); }));
  EXPECT_EQ(last_time(a), 25230);
}

TEST_F(OccupancyCheckTest, MissingClassAndHotelRowsGiveAnEmptyClassAndNoAllotmentControl) {
  // Each table has a single row, so deleting the row under GoTop empties it.
  for (data::WDBTable* table : {clas_rom.get(), f_hotel.get()}) {
    table->GoTop();
    data::RecordLock lock{*table};
    table->Delete();
    lock.commit();
  }
  recipient("gerente@hotel.com", "07", 1);
  const OccupancyOutcome outcome = run(25230);
  ASSERT_EQ(outbox.templates.size(), 1u);
  EXPECT_EQ(outbox.templates[0].template_name, "STAT_HOT.HTM");
  // With no CLAS_ROM row the class label is empty, and with no F_HOTEL row the plain STAT_HOT
  // template is chosen.
  EXPECT_EQ(outbox.templates[0].rotulo2, "");
  EXPECT_EQ(outcome.reports_queued, 1);
}

// Capacity rows: three reportable rows of the class with a limitless one among them, one already
// reported, one before the business day and one of another class.
class CapacityTest : public OccupancyCheckTest {
 protected:
  // Adds a DBL row of day d in December with ALTERA_TOP 1 and the given flag, limit and class.
  // P_OCUP 95.5 prints as "  95.50" and RESERVADO 19 as "  19".
  void capacity(int d, int lim, int notified = 0, const char* xclase = "STD") {
    site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL1")},
                          {"XCLASE", Value(xclase)},
                          {"TIPO_ROM", Value("DBL")},
                          {"FECHA", day(2026, 12, d)},
                          {"ALTERA_TOP", Value(1)},
                          {"NOTIF_TOPE", Value(notified)},
                          {"LIM_TOPE", Value(lim)},
                          {"P_OCUP", Value(95.5)},
                          {"RESERVADO", Value(19)},
                          {"DISPON", Value(20)},
                          {"BLOQUEADO", Value(1)},
                          {"LIBRE", Value(1)}});
  }
  // Opened without the STAT_TIP9 argument. The constructor's seed row has no ALTERA_TOP, so only
  // rows added by capacity are collected, in the order they were added.
  std::vector<int> notified() {
    auto stat = data::USE(site.session, {}, "STAT_TIP");
    std::vector<int> flags;
    for (stat->GoTop(); !stat->Eof(); stat->Skip()) {
      if (stat->get("ALTERA_TOP").number() == 1)
        flags.push_back(static_cast<int>(stat->get("NOTIF_TOPE").number()));
    }
    return flags;
  }
};

TEST_F(CapacityTest, EachRowIsReportedOnceAndTheWalkGoesOnAfterMarkingMovesARow) {
  capacity(14, 18);
  capacity(15, 0);  // No limit: passed over and left unreported.
  capacity(16, 18);
  capacity(17, 18);
  capacity(18, 18, 1);         // Already reported.
  capacity(13, 18);            // Before the business day.
  capacity(16, 18, 0, "SUI");  // Another class.
  // CALC_TOPES is given the shared handle, which is rewound here before the walk.
  stat_tip->GoTop();
  // Only days 14, 16 and 17 qualify: day 15 has no limit, day 18 is already flagged, day 13 is
  // before the business day of the 14th, and the SUI row is another class.
  const CapacityAlert alert =
      CALC_TOPES({*stat_tip, *f_hotel, *f_hotel4, *clas_rom, *tipo_rom}, "HOTEL1", "Hotel Uno ", "STD");
  ASSERT_TRUE(alert.reported);
  ASSERT_EQ(alert.list.size(), 9u);
  EXPECT_EQ(alert.list[0].placeholder, "XFECHA1");
  EXPECT_EQ(alert.list[0].value, "14/12/26<br>16/12/26<br>17/12/26<br>");
  EXPECT_EQ(alert.list[1].value, "Estándar<br>Estándar<br>Estándar<br>");
  EXPECT_EQ(alert.list[2].value, "  95.50<br>  95.50<br>  95.50<br>");
  EXPECT_EQ(alert.list[3].value, "  19<br>  19<br>  19<br>");
  // The trailing space of "Hotel Uno " is gone in the value.
  EXPECT_EQ(alert.list[7].value, "Hotel Uno");
  EXPECT_EQ(alert.list[8].value, "Estándar");
  // In the order the rows were added (14, 15, 16, 17, 18, 13, SUI), only the three reported rows
  // gain a 1, next to the one that already had it.
  EXPECT_EQ(notified(), (std::vector<int>{1, 0, 1, 1, 1, 0, 0}));
  // Reported once: the next look finds nothing new.
  EXPECT_FALSE(
      CALC_TOPES({*stat_tip, *f_hotel, *f_hotel4, *clas_rom, *tipo_rom}, "HOTEL1", "", "STD").reported);
}

TEST_F(CapacityTest, AlertsGoToTheAlertRecipientsEvenWhenNoForecastIsDue) {
  capacity(14, 18);
  // The list "23" is not due at 07:00:30, yet this row still gets the alert because GEN_TOPE1 is
  // 1.
  recipient("alertas@hotel.com", "23", 0, 1);
  recipient("otro@hotel.com", "23");
  // Also flagged for alerts, but it fails VALID_EMAIL, so alerts_queued stays at 1.
  recipient("mala direccion", "23", 0, 1);
  const OccupancyOutcome first = run(25230);
  EXPECT_FALSE(first.forecast_computed);
  EXPECT_EQ(first.alerts_queued, 1);
  ASSERT_EQ(outbox.templates.size(), 1u);
  // The first 17 characters are exactly the address, whatever follows it in the to field.
  EXPECT_EQ(outbox.templates[0].to.substr(0, 17), "alertas@hotel.com");
  EXPECT_EQ(outbox.templates[0].template_name, "TOPE1.HTM");
  EXPECT_EQ(outbox.templates[0].subject, "Alerta de Tope de Ocupación");
  EXPECT_EQ(outbox.templates[0].images, "COMPRA1.GIF,COMPRA2.GIF");
  EXPECT_EQ(outbox.templates[0].cr_tipo, 1);
  // The capacity row is now flagged as reported, so one minute later there is nothing to send.
  EXPECT_EQ(run(25290).alerts_queued, 0);
}

TEST_F(CapacityTest, PerRoomTypeLimitsNameTheTypeAndOtherKindsSelectNothing) {
  site.add("TIPO_ROM", {{"NEGOCIO", Value("HOTEL1")},
                        {"CODIGO", Value("DBL")},
                        {"DESCRIP", Value("Doble con vista al mar y balcón privado hacia la bahía")}});
  // The only row with CLASE set. With limit 5 it is the only one the per-room-type kind can find.
  site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL1")},
                        {"CLASE", Value("STD")},
                        {"XCLASE", Value("STD")},
                        {"TIPO_ROM", Value("DBL")},
                        {"FECHA", day(2026, 12, 20)},
                        {"ALTERA_TOP", Value(1)},
                        {"LIM_TOPE", Value(5)}});
  // Kind 2 runs first: if kind 1 ran first, it would flag the row as reported, and kind 2 would
  // then select nothing for that reason instead.
  for (const int kind : {2, 1}) {
    data::RecordLock lock{*f_hotel4};
    f_hotel4->GoTop();
    f_hotel4->put("TIPO_TOPE", Value(kind));
    lock.commit();
    const CapacityAlert alert =
        CALC_TOPES({*stat_tip, *f_hotel, *f_hotel4, *clas_rom, *tipo_rom}, "HOTEL1", "", "STD");
    SCOPED_TRACE(kind);
    EXPECT_EQ(alert.reported, kind == 1);
    if (kind == 1) {
      // The room type's description is shortened to its first 35 characters.
      EXPECT_EQ(alert.list[1].value, "Doble con vista al mar y balcón pri<br>");
    }
  }
}

}  // namespace
}  // namespace notify::occupancy

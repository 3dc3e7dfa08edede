// The forecast list against a small hand-made site whose every figure was worked out by hand:
// today is Wednesday 30 December 2026, the hotel's business day is the 31st, allotments are
// controlled after the cut-off, and the class is STD.
#include "notify/occupancy/calc_stat1.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "notify/occupancy/occupancy_figures.h"
#include "occupancy_site.h"

namespace notify::occupancy {
namespace {

using data::Value;
using testing::day;

class CalcStat1Test : public ::testing::Test {
 protected:
  CalcStat1Test() {
    site.add("F_HOTEL",
             {{"NEGOCIO", Value("HOTEL1")}, {"CTRL_TIPO2", Value(2)}, {"CIERRE_DIA", day(2026, 12, 31)}});
    // Class totals of STD. No row for the 31st.
    site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL1")},
                          {"XCLASE", Value("STD")},
                          {"FECHA", day(2026, 12, 1)},
                          {"TOTAL", Value(20)},
                          {"RESERVADO", Value(10)},
                          {"LIBRE", Value(10)},
                          {"N_ADULT", Value(18)},
                          {"N_NINHO", Value(1)},
                          {"N_GRATIS", Value(7)},
                          {"LLEGAN", Value(2)},
                          {"SALEN", Value(1)},
                          {"ALLOT_TOT", Value(2)}});
    site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL1")},
                          {"XCLASE", Value("STD")},
                          {"FECHA", day(2026, 12, 30)},
                          {"TOTAL", Value(20)},
                          {"RESERVADO", Value(15)},
                          {"LIBRE", Value(5)},
                          {"P_OCUP", Value(75)},
                          {"P_LIBRE", Value(25)},
                          {"N_ADULT", Value(28)},
                          {"N_NINHO", Value(3)},
                          {"N_GRATIS", Value(2)},
                          {"LLEGAN", Value(4)},
                          {"SALEN", Value(6)},
                          {"ALLOT_TOT", Value(4)},
                          {"ALLOT_LIB", Value(3)},
                          {"CUTOFF_LIB", Value(1)}});
    site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL1")},
                          {"XCLASE", Value("STD")},
                          {"FECHA", day(2027, 1, 1)},
                          {"TOTAL", Value(20)},
                          {"RESERVADO", Value(20)},
                          {"P_OCUP", Value(100)},
                          {"N_ADULT", Value(1234)}});
    site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL1")},
                          {"XCLASE", Value("STD")},
                          {"FECHA", day(2027, 2, 2)},
                          {"TOTAL", Value(20)},
                          {"RESERVADO", Value(5)},
                          {"LIBRE", Value(15)}});
    // Rows the forecast must not read: a room type of the class, another class, another business.
    site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL1")},
                          {"XCLASE", Value("STD")},
                          {"TIPO_ROM", Value("DBL")},
                          {"FECHA", day(2026, 12, 30)},
                          {"TOTAL", Value(9)},
                          {"RESERVADO", Value(99)}});
    site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL1")},
                          {"XCLASE", Value("SUI")},
                          {"FECHA", day(2026, 12, 30)},
                          {"TOTAL", Value(9)},
                          {"RESERVADO", Value(99)}});
    site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL10")},
                          {"XCLASE", Value("STD")},
                          {"FECHA", day(2026, 12, 31)},
                          {"TOTAL", Value(9)},
                          {"RESERVADO", Value(99)}});
    // Reservation rooms: R1 leaves on 1 January at 130 a night; R2 is cancelled; R3 leaves on the
    // 2nd at 80 a night and comes from sources that sell no room; R5 stayed one night in December.
    room("R1", 1, day(2027, 1, 1), 100, 20, 10, 0);
    room("R2", 3, day(2027, 1, 5), 500, 0, 0, 0);
    room("R3", 2, day(2027, 1, 2), 80, 0, 0, 0);
    room("R5", 1, day(2026, 12, 2), 999, 0, 0, 0);
    night("R1", "STD", day(2026, 12, 30), 0, 90, 5);  // Closed day: the night's 95.
    night("R1", "SUI", day(2026, 12, 30), 0, 70, 0);  // Another class.
    night("R2", "STD", day(2026, 12, 30), 0, 40, 0);  // Cancelled.
    night("R1", "STD", day(2026, 12, 31), 0, 1, 1);   // Open day: the room's 130.
    night("R3", "STD", day(2026, 12, 31), 1, 0, 0);   // 80, no room sold.
    night("R1", "STD", day(2027, 1, 1), 0, 1, 1);     // Departure: nothing.
    night("R3", "STD", day(2027, 1, 1), 3, 0, 0);     // 80, no room sold.
    night("R5", "STD", day(2026, 12, 1), 0, 60, 0);   // Closed day: 60.
    stat_tip = data::USE(site.session, {}, "STAT_TIP");
  }

  void room(const char* code, int estado, const Value& leaves, double adult_r, double adult_e, double child_r,
            double child_e) {
    site.add("DET_RES2", {{"NEGOCIO", Value("HOTEL1")},
                          {"COD_RES", Value(code)},
                          {"COD_HAB", Value("101")},
                          {"CODIGO", Value("1")},
                          {"ESTADO", Value(estado)},
                          {"F_FINAL", leaves},
                          {"P_ADULT_R", Value(adult_r)},
                          {"P_ADULT_E", Value(adult_e)},
                          {"P_NINHO_R", Value(child_r)},
                          {"P_NINHO_E", Value(child_e)}});
  }

  void night(const char* code, const char* clase, const Value& date, int source, double adult_r,
             double adult_e) {
    site.add("DET_RES9", {{"NEGOCIO", Value("HOTEL1")},
                          {"FECHA", date},
                          {"CLASE", Value(clase)},
                          {"COD_RES", Value(code)},
                          {"COD_HAB", Value("101")},
                          {"CODIGO", Value("1")},
                          {"TIP_SOURCE", Value(source)},
                          {"H_ADULT_R", Value(adult_r)},
                          {"H_ADULT_E", Value(adult_e)}});
  }

  std::map<std::string, std::string> forecast() {
    OccupancyFigures figures(site.session, *stat_tip, "HOTEL1", "STD");
    list = CALC_STAT1(figures, data::Date::from_ymd(2026, 12, 30));
    std::map<std::string, std::string> values;
    for (const Placeholder& pair : list) values[pair.placeholder] = pair.value;
    return values;
  }

  testing::OccupancySite site;
  std::unique_ptr<data::WDBTable> stat_tip;
  PlaceholderList list;
};

TEST_F(CalcStat1Test, EveryPlaceholderHoldsTheHandWorkedFigure) {
  const std::map<std::string, std::string> values = forecast();
  struct Case {
    const char* placeholder;
    const char* value;
  };
  const Case kCases[] = {
      // The first day: its class total, the night row's amount of a closed day.
      {"XFECHA01", "30/12/26_MIERCOLES"},
      {"XOCUPA01", "    15"},
      {"XPOCUPA01", "   75.00%"},
      {"XLIBRE01", "     5"},
      {"XPLIBRE01", "   25.00%"},
      {"XADULT01", "     28"},
      {"XNINO01", "      5"},  // Children free of charge count among the day's children.
      {"XLLEGAN01", "      4"},
      {"XSALEN01", "      6"},
      {"XVENTA01", "         95.00"},
      {"XSOLD01", "     1"},
      {"XPROM01", "       95.00"},
      {"XALLOT01", "     4"},
      {"XALLIB01", "     1"},  // After the cut-off.
      {"XALLOCUP01", "   80.00%"},
      {"XALLPLI01", "     4"},
      {"XALLPPL01", "   20.00%"},
      // No class total on the 31st: zeros, but the sales still come from the reservations.
      {"XFECHA02", "31/12/26_JUEVES"},
      {"XOCUPA02", "     0"},
      {"XPOCUPA02", "    0.00%"},
      {"XALLOCUP02", "    0.00%"},
      {"XVENTA02", "        210.00"},
      {"XSOLD02", "     1"},
      {"XPROM02", "      210.00"},
      // Revenue without a room sold, the departure night left out, thousands shown.
      {"XFECHA03", "01/01/27_VIERNES"},
      {"XVENTA03", "         80.00"},
      {"XSOLD03", "     0"},
      {"XPROM03", "        0.00"},
      {"XADULT03", "  1,234"},
      {"XPOCUPA03", "  100.00%"},
      {"XFECHA31", "29/01/27_VIERNES"},
      {"XVENTA31", "          0.00"},
      // December: the 1st, the 30th and the 31st; children free of charge left out.
      {"XMES_PROY1", "DICIEMBRE 2026"},
      {"XO_PROY1", "    25"},
      {"XPO_PROY1", "   62.50%"},
      {"XL_PROY1", "    15"},
      {"XPL_PROY1", "   37.50%"},
      {"XA_PROY1", "    46"},
      {"XN_PROY1", "     4"},
      {"XLL_PROY1", "     6"},
      {"XS_PROY1", "     7"},
      {"VN_PROY1", "        365.00"},
      {"SO_PROY1", "     3"},
      {"PR_PROY1", "      121.67"},
      {"XALLPROY1", "     6"},
      {"XALLPLIB1", "     1"},
      {"XALLP_P1", "   65.00%"},
      {"XALL_PL1", "    14"},
      {"XALL_PPL1", "   35.00%"},
      // January: the 1st only; a month with revenue and no room sold.
      {"XMES_PROY2", "ENERO 2027"},
      {"XO_PROY2", "    20"},
      {"XPO_PROY2", "  100.00%"},
      {"XA_PROY2", " 1,234"},
      {"VN_PROY2", "         80.00"},
      {"SO_PROY2", "     0"},
      {"PR_PROY2", "        0.00"},
      // In December the third month is February of the next year.
      {"XMES_PROY3", "FEBRERO 2027"},
      {"XO_PROY3", "     5"},
      {"XPO_PROY3", "   25.00%"},
      {"XL_PROY3", "    15"},
      {"XPL_PROY3", "   75.00%"},
      {"VN_PROY3", "          0.00"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.placeholder);
    ASSERT_TRUE(values.count(c.placeholder));
    EXPECT_EQ(values.at(c.placeholder), c.value);
  }
}

TEST_F(CalcStat1Test, ListsTheDaysInOrderThenTheMonthsWithAllotmentPairsOnlyUnderAllotmentControl) {
  forecast();
  ASSERT_EQ(list.size(), 31u * 17u + 3u * 17u);
  EXPECT_EQ(list[0].placeholder, "XFECHA01");
  EXPECT_EQ(list[16].placeholder, "XALLPPL01");
  EXPECT_EQ(list[17].placeholder, "XFECHA02");
  EXPECT_EQ(list[31 * 17].placeholder, "XMES_PROY1");
  EXPECT_EQ(list.back().placeholder, "XALL_PPL3");

  // Without allotment control the days carry twelve pairs; the months keep their allotment pairs.
  stat_tip.reset();
  auto hotel = data::USE(site.session, {}, "F_HOTEL", "F_HOTEL");
  {
    data::RecordLock lock{*hotel};
    hotel->put("CTRL_TIPO2", Value(0));
    lock.commit();
  }
  stat_tip = data::USE(site.session, {}, "STAT_TIP");
  const std::map<std::string, std::string> values = forecast();
  EXPECT_EQ(list.size(), 31u * 12u + 3u * 17u);
  EXPECT_EQ(values.count("XALLOT01"), 0u);
  EXPECT_EQ(values.at("XALLPLIB1"), "     0");
  EXPECT_EQ(values.at("XALLP_P1"), "   62.50%");
}

TEST(CalcResMonto, CountsOnlyOpenNightsOfLiveRoomsOfTheClass) {
  testing::OccupancySite site;
  site.add("F_HOTEL", {{"NEGOCIO", Value("HOTEL1")}, {"CIERRE_DIA", day(2026, 12, 31)}});
  site.add("DET_RES2", {{"NEGOCIO", Value("HOTEL1")},
                        {"COD_RES", Value("R1")},
                        {"COD_HAB", Value("101")},
                        {"CODIGO", Value("1")},
                        {"ESTADO", Value(1)},
                        {"F_FINAL", day(2027, 1, 2)},
                        {"P_ADULT_R", Value(100)},
                        {"P_NINHO_E", Value(5)}});
  for (int d : {30, 31}) {
    site.add("DET_RES9", {{"NEGOCIO", Value("HOTEL1")},
                          {"FECHA", day(2026, 12, d)},
                          {"CLASE", Value("STD")},
                          {"COD_RES", Value("R1")},
                          {"COD_HAB", Value("101")},
                          {"CODIGO", Value("1")},
                          {"H_ADULT_R", Value(70)}});
  }
  site.add("DET_RES9", {{"NEGOCIO", Value("HOTEL1")},
                        {"FECHA", day(2027, 1, 1)},
                        {"CLASE", Value("STD")},
                        {"COD_RES", Value("R1")},
                        {"COD_HAB", Value("101")},
                        {"CODIGO", Value("1")}});
  // A night whose reservation room is missing counts nothing.
  site.add("DET_RES9", {{"NEGOCIO", Value("HOTEL1")},
                        {"FECHA", day(2026, 12, 31)},
                        {"CLASE", Value("STD")},
                        {"COD_RES", Value("GONE")},
                        {"H_ADULT_R", Value(1000)}});
  auto hotel = data::USE(site.session, {}, "F_HOTEL", "F_HOTEL");
  hotel->Seek(Value("HOTEL1"));
  auto det_res2 = data::USE(site.session, {}, "DET_RES2", "DET_RES2");
  auto det_res9 = data::USE(site.session, {}, "DET_RES9", "DET_RES9");
  // The 30th is closed (the night's 70), the 31st and 1st open (the room's 105 each).
  const RoomSales all = CALC_RES_MONTO("HOTEL1", data::Date::from_ymd(2026, 12, 30),
                                       data::Date::from_ymd(2027, 1, 1), "STD", *hotel, *det_res2, *det_res9);
  EXPECT_DOUBLE_EQ(all.revenue, 70 + 105 + 105);
  EXPECT_DOUBLE_EQ(all.rooms, 3);
  const RoomSales other =
      CALC_RES_MONTO("HOTEL1", data::Date::from_ymd(2026, 12, 30), data::Date::from_ymd(2027, 1, 1), "SUI",
                     *hotel, *det_res2, *det_res9);
  EXPECT_DOUBLE_EQ(other.revenue, 0);
}

}  // namespace
}  // namespace notify::occupancy

// The table interface on both back ends: every test runs on DBF/CDX files and on the database
// server, and expects the same rows, orders, seeks, changes and locks.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "backends.h"
#include "base/date.h"

namespace data {
namespace {

using testing::Backend;
using testing::BackendTable;

// Guests: a name (text key, upper-cased), a balance (numeric key), an arrival date (date key),
// a flag, notes; an index on the name, one on the balance, a descending one on the arrival and
// one on the names of guests with a balance only.
ServerTableDefinition guests(std::string name, CodePage page = CodePage::Windows1252) {
  ServerTableDefinition d;
  d.name = std::move(name);
  d.code_page = page;
  d.fields = {{"NOMBRE", 'C', 12, 0}, {"SALDO", 'N', 8, 2}, {"LLEGADA", 'D', 8, 0}, {"VIP", 'L', 1, 0},
              {"NOTAS", 'M', 10, 0}};
  d.tags = {{"NOMBRE", "UPPER(NOMBRE)", "", false, 0},
            {"SALDO", "SALDO", "", false, 0},
            {"LLEGADA", "DTOS(LLEGADA)+NOMBRE", "", true, 0},
            {"DEUDORES", "NOMBRE", "SALDO > 0", false, 0}};
  return d;
}

std::string table_name(const char* base) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(base) + (std::string(info->name()).ends_with("Server") ? "S" : "L");
}

struct Guest {
  const char* name;
  double saldo;
  const char* arrival;  // YYYYMMDD
};

void add(Table& table, const Guest& guest) {
  ASSERT_TRUE(table.append());
  ASSERT_TRUE(table.put("NOMBRE", Value(guest.name)));
  ASSERT_TRUE(table.put("SALDO", Value(guest.saldo)));
  ASSERT_TRUE(table.put("LLEGADA", Value(STOD(guest.arrival))));
  ASSERT_TRUE(table.unlock());
}

// The row numbers of a whole walk of the controlling order, top to bottom (or bottom to top).
std::vector<std::uint32_t> walk(Table& table, bool backwards = false) {
  std::vector<std::uint32_t> rows;
  EXPECT_TRUE(backwards ? table.go_bottom() : table.go_top());
  while (!(backwards ? table.bof() : table.eof())) {
    rows.push_back(table.rec_no());
    EXPECT_TRUE(table.skip(backwards ? -1 : 1));
    if (rows.size() > 10000) break;  // A walk that never ends fails the comparison.
  }
  return rows;
}

class TableBackends : public ::testing::TestWithParam<Backend> {};

const Guest kGuests[] = {
    {"Pérez", 10.5, "20260301"},  // 1
    {"alba", 0, "20260115"},      // 2
    {"Núñez", -3.25, "20260301"}, // 3
    {"ZAPATA", 99999.99, ""},     // 4
    {"Alba", 7, "20251231"},      // 5
};

TEST_P(TableBackends, ValuesReadBackAsStored) {
  BackendTable made(GetParam(), guests(table_name("TVAL"), CodePage::Dos850));
  {
    auto table = made.open();
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->append());
    ASSERT_TRUE(table->put("NOMBRE", Value("Ñandú € largo de más")));  // Cut to 12; € is not in 850.
    ASSERT_TRUE(table->put("SALDO", Value(12.345)));                   // Rounded to 2 decimals.
    ASSERT_TRUE(table->put("LLEGADA", Value(STOD("20261213"))));
    ASSERT_TRUE(table->put("VIP", Value(true)));
    ASSERT_TRUE(table->put("NOTAS", Value("línea 1\r\nlínea 2\ttab \\ fin")));
    const Result<void> too_wide = table->put("SALDO", Value(123456789.0));
    ASSERT_FALSE(too_wide);
    EXPECT_EQ(too_wide.error().code, static_cast<int>(TableErrorCode::BadValue));
    ASSERT_TRUE(table->append());  // A blank row: blank number, date and logical.
    ASSERT_TRUE(table->close());
  }
  auto table = made.open();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->last_rec(), 2u);
  ASSERT_TRUE(table->go_to(1));
  EXPECT_EQ(table->get("NOMBRE").text(), "Ñandú ? larg");
  EXPECT_DOUBLE_EQ(table->get("SALDO").number(), 12.35);
  EXPECT_EQ(DTOS(table->get("LLEGADA").date()), "20261213");
  EXPECT_TRUE(table->get("VIP").logical());
  EXPECT_EQ(table->get("NOTAS").text(), "línea 1\r\nlínea 2\ttab \\ fin");
  ASSERT_TRUE(table->go_to(2));
  EXPECT_EQ(table->get("NOMBRE").text(), std::string(12, ' '));
  EXPECT_DOUBLE_EQ(table->get("SALDO").number(), 0);
  EXPECT_TRUE(table->get("LLEGADA").date().is_blank());
  EXPECT_FALSE(table->get("VIP").logical());
  EXPECT_EQ(table->get("NOTAS").text(), "");
  ASSERT_TRUE(table->go_to(3));
  EXPECT_TRUE(table->eof());
  EXPECT_EQ(table->rec_no(), 3u);
}

TEST_P(TableBackends, OrdersWalkInKeyOrderBothWays) {
  BackendTable made(GetParam(), guests(table_name("TORD")));
  auto table = made.open();
  ASSERT_TRUE(table);
  for (const Guest& g : kGuests) add(*table, g);

  struct Case {
    const char* tag;
    std::vector<std::uint32_t> rows;
  };
  const Case kCases[] = {
      {"", {1, 2, 3, 4, 5}},          // Physical order.
      {"NOMBRE", {2, 5, 3, 1, 4}},    // Upper-cased keys in Windows-1252 bytes; equal keys by row.
      {"SALDO", {3, 2, 5, 1, 4}},     // Numbers, negatives first.
      {"LLEGADA", {1, 3, 2, 5, 4}},   // Descending: later dates first, the blank date last.
      {"DEUDORES", {5, 1, 4}},        // FOR SALDO > 0, keys as written: rows 2 and 3 owe nothing.
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tag);
    ASSERT_TRUE(table->set_order(c.tag));
    const std::vector<std::uint32_t>& expected = c.rows;
    EXPECT_EQ(walk(*table), expected);
    std::vector<std::uint32_t> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(walk(*table, true), reversed);
  }
}

TEST_P(TableBackends, SeeksFollowThePrefixRule) {
  BackendTable made(GetParam(), guests(table_name("TSEEK")));
  auto table = made.open();
  ASSERT_TRUE(table);
  for (const Guest& g : kGuests) add(*table, g);
  struct Case {
    const char* tag;
    Value key;
    SeekMode mode;
    bool found;
    std::uint32_t recno;  // 6: EOF.
  };
  const Case kCases[] = {
      {"NOMBRE", Value("ALBA"), SeekMode::Exact, true, 2},     // The first of two equal keys.
      {"NOMBRE", Value("N"), SeekMode::Exact, true, 3},        // A prefix.
      {"NOMBRE", Value("NUÑ"), SeekMode::Exact, false, 6},     // Ú sorts after U: nothing there, EOF.
      {"NOMBRE", Value("B"), SeekMode::Soft, false, 3},        // Soft: the next key.
      {"NOMBRE", Value("ZZ"), SeekMode::Soft, false, 6},       // Soft past the last key: EOF.
      {"SALDO", Value(7.0), SeekMode::Exact, true, 5},
      {"SALDO", Value(8.0), SeekMode::Soft, false, 1},
      {"LLEGADA", Value("20260301"), SeekMode::Exact, true, 1},  // Descending tag, a prefix.
      {"LLEGADA", Value("20260201"), SeekMode::Soft, false, 2},  // Descending soft: the next smaller key.
      {"DEUDORES", Value("Núñez"), SeekMode::Exact, false, 6},   // Left out by the FOR condition.
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.tag) + " " + (c.key.is_text() ? c.key.text() : std::to_string(c.key.number())));
    ASSERT_TRUE(table->set_order(c.tag));
    Result<bool> found = table->seek(c.key, c.mode);
    ASSERT_TRUE(found) << found.error().text;
    EXPECT_EQ(*found, c.found);
    EXPECT_EQ(table->found(), c.found);
    EXPECT_EQ(table->rec_no(), c.recno);
    EXPECT_EQ(table->eof(), c.recno == 6);
  }
  ASSERT_TRUE(table->set_order("SALDO"));
  const Result<bool> wrong_type = table->seek(Value("x"));
  EXPECT_FALSE(wrong_type);
  ASSERT_TRUE(table->set_order(""));
  EXPECT_FALSE(table->seek(Value("x")));
  EXPECT_FALSE(table->set_order("NOSUCH"));
}

TEST_P(TableBackends, ChangesMoveRowsAndDeletedRowsHide) {
  BackendTable made(GetParam(), guests(table_name("TCHG")));
  auto table = made.open();
  ASSERT_TRUE(table);
  for (const Guest& g : kGuests) add(*table, g);
  ASSERT_TRUE(table->set_order("NOMBRE"));
  ASSERT_TRUE(table->seek(Value("ZAP")));
  ASSERT_TRUE(table->lock_current());
  ASSERT_TRUE(table->put("NOMBRE", Value("Aaron")));  // A key change: the row moves to the top.
  ASSERT_TRUE(table->unlock());
  EXPECT_EQ(walk(*table), (std::vector<std::uint32_t>{4, 2, 5, 3, 1}));
  // The walk goes on from the row's new place.
  ASSERT_TRUE(table->seek(Value("ALBA")));
  ASSERT_TRUE(table->lock_current());
  ASSERT_TRUE(table->delete_record());
  ASSERT_TRUE(table->unlock());
  EXPECT_TRUE(table->deleted());
  EXPECT_EQ(walk(*table), (std::vector<std::uint32_t>{4, 5, 3, 1}));
  EXPECT_EQ(walk(*table, true), (std::vector<std::uint32_t>{1, 3, 5, 4}));
  ASSERT_TRUE(table->set_order(""));
  EXPECT_EQ(walk(*table), (std::vector<std::uint32_t>{1, 3, 4, 5}));
  // GoTo still reaches it, and a recall brings it back.
  ASSERT_TRUE(table->go_to(2));
  EXPECT_TRUE(table->deleted());
  EXPECT_FALSE(table->eof());
  ASSERT_TRUE(table->lock_current());
  ASSERT_TRUE(table->recall());
  ASSERT_TRUE(table->unlock());
  EXPECT_EQ(walk(*table), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  // Edits dropped before they are written change nothing.
  ASSERT_TRUE(table->go_to(1));
  ASSERT_TRUE(table->lock_current());
  ASSERT_TRUE(table->put("NOMBRE", Value("Otro")));
  table->discard_changes();
  ASSERT_TRUE(table->unlock());
  ASSERT_TRUE(table->skip(0));
  EXPECT_EQ(table->get("NOMBRE").text(), "Pérez       ");
}

TEST_P(TableBackends, EdgesOfTheTable) {
  BackendTable made(GetParam(), guests(table_name("TEDGE")));
  auto table = made.open();
  ASSERT_TRUE(table);
  // Empty: top and bottom are the phantom row.
  ASSERT_TRUE(table->go_top());
  EXPECT_TRUE(table->eof());
  EXPECT_TRUE(table->bof());
  EXPECT_EQ(table->rec_no(), 1u);
  for (const Guest& g : kGuests) add(*table, g);
  ASSERT_TRUE(table->set_order("NOMBRE"));
  ASSERT_TRUE(table->go_top());
  ASSERT_TRUE(table->skip(-1));  // Before the first row: stays there with BOF.
  EXPECT_TRUE(table->bof());
  EXPECT_EQ(table->rec_no(), 2u);
  ASSERT_TRUE(table->go_bottom());
  ASSERT_TRUE(table->skip(1));
  EXPECT_TRUE(table->eof());
  EXPECT_EQ(table->rec_no(), 6u);
  ASSERT_TRUE(table->skip(-1));  // From the phantom row back to the last one.
  EXPECT_EQ(table->rec_no(), 4u);
  ASSERT_TRUE(table->skip(-3));
  EXPECT_EQ(table->rec_no(), 5u);
  ASSERT_TRUE(table->skip(10));
  EXPECT_TRUE(table->eof());
  ASSERT_TRUE(table->go_to(99));
  EXPECT_TRUE(table->eof());
  // Changes need a row and, shared, its lock.
  EXPECT_EQ(table->put("NOMBRE", Value("x")).error().code, static_cast<int>(TableErrorCode::AtEof));
  ASSERT_TRUE(table->go_to(1));
  EXPECT_EQ(table->put("NOMBRE", Value("x")).error().code, static_cast<int>(TableErrorCode::NotLocked));
}

TEST_P(TableBackends, LocksExcludeOtherPrograms) {
  BackendTable made(GetParam(), guests(table_name("TLOCK")));
  auto mine = made.open();
  auto theirs = made.open(Share::Shared, BackendTable::Program::Other);
  ASSERT_TRUE(mine && theirs);
  for (const Guest& g : kGuests) add(*mine, g);
  ASSERT_TRUE(mine->lock_record(2));
  EXPECT_FALSE(theirs->lock_record(2));  // Held by the other program.
  EXPECT_TRUE(theirs->lock_record(3));   // Another row is free.
  EXPECT_FALSE(mine->lock_file());       // A record lock of theirs keeps the file lock out.
  ASSERT_TRUE(theirs->unlock());
  EXPECT_TRUE(mine->lock_record(3));     // Taking a record lock releases the other one.
  EXPECT_TRUE(theirs->lock_record(2));
  ASSERT_TRUE(theirs->unlock());
  ASSERT_TRUE(mine->unlock());
  ASSERT_TRUE(mine->lock_file());
  EXPECT_FALSE(theirs->lock_record(1));
  EXPECT_FALSE(theirs->append());        // The file lock keeps appends out too.
  ASSERT_TRUE(mine->unlock());
  EXPECT_TRUE(theirs->lock_record(1));
  ASSERT_TRUE(theirs->close());
  // Two tables of one program exclude each other as well.
  auto again = made.open();
  ASSERT_TRUE(again);
  ASSERT_TRUE(mine->lock_record(4));
  EXPECT_FALSE(again->lock_record(4));
  ASSERT_TRUE(mine->unlock());
  EXPECT_TRUE(again->lock_record(4));
}

TEST_P(TableBackends, ExclusiveOpenKeepsOthersOut) {
  BackendTable made(GetParam(), guests(table_name("TEXCL")));
  auto exclusive = made.open(Share::Exclusive);
  ASSERT_TRUE(exclusive);
  Result<std::unique_ptr<Table>> other = made.try_open(Share::Shared, BackendTable::Program::Other);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().code, static_cast<int>(TableErrorCode::Busy));
  ASSERT_TRUE(exclusive->append());  // Exclusive: no lock needed for changes.
  ASSERT_TRUE(exclusive->put("NOMBRE", Value("Solo")));
  ASSERT_TRUE(exclusive->close());
  auto shared = made.open(Share::Shared, BackendTable::Program::Other);
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->last_rec(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Both, TableBackends, ::testing::Values(Backend::Local, Backend::Server),
                         testing::backend_name);

// The same random history on both back ends gives the same walks and seeks in every order.
TEST(TableBackendsAgree, RandomChangesWalkAndSeekAlike) {
  BackendTable local_made(Backend::Local, guests("RANDL", CodePage::Dos437));
  BackendTable server_made(Backend::Server, guests("RANDS", CodePage::Dos437));
  auto local = local_made.open();
  auto server = server_made.open();
  ASSERT_TRUE(local && server);
  std::mt19937 random(1234);
  const char* kNames[] = {"garcía", "GARCIA", "López", "lopez", "Ñu", "ñu", "ábaco", "Zeta", "", "  hueco", "éxito"};
  auto random_guest = [&](Table& t, std::mt19937& r) {
    EXPECT_TRUE(t.put("NOMBRE", Value(std::string(kNames[r() % 11]) + std::to_string(r() % 4))));
    EXPECT_TRUE(t.put("SALDO", Value(static_cast<double>(static_cast<int>(r() % 2001) - 1000) / 8)));
    EXPECT_TRUE(t.put("LLEGADA", Value(r() % 5 == 0 ? Date{} : Date::from_ymd(2026, 1 + r() % 12, 1 + r() % 28))));
  };
  for (Table* t : {local.get(), server.get()}) {
    std::mt19937 r(99);
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(t->append());
      random_guest(*t, r);
      ASSERT_TRUE(t->unlock());
    }
    for (int i = 0; i < 120; ++i) {
      ASSERT_TRUE(t->go_to(1 + r() % 300));
      ASSERT_TRUE(t->lock_current());
      if (r() % 3 == 0) {
        ASSERT_TRUE(t->delete_record());
      } else {
        random_guest(*t, r);
      }
      ASSERT_TRUE(t->unlock());
    }
  }
  for (const char* tag : {"", "NOMBRE", "SALDO", "LLEGADA", "DEUDORES"}) {
    SCOPED_TRACE(tag);
    ASSERT_TRUE(local->set_order(tag));
    ASSERT_TRUE(server->set_order(tag));
    EXPECT_EQ(walk(*local), walk(*server));
    EXPECT_EQ(walk(*local, true), walk(*server, true));
    if (*tag == '\0') continue;
    for (int i = 0; i < 60; ++i) {
      Value key;
      if (std::string(tag) == "SALDO") {
        key = Value(static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 8);
      } else if (std::string(tag) == "LLEGADA") {
        key = Value(std::string("2026") + (random() % 2 ? "0" : "1") + std::to_string(random() % 3));
      } else {
        std::string name = kNames[random() % 11];
        key = Value(name.substr(0, random() % (name.size() + 1)));
      }
      for (SeekMode mode : {SeekMode::Exact, SeekMode::Soft}) {
        Result<bool> a = local->seek(key, mode);
        Result<bool> b = server->seek(key, mode);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*a, *b);
        EXPECT_EQ(local->rec_no(), server->rec_no());
        // And the walk goes on alike from there.
        ASSERT_TRUE(local->skip(3) && server->skip(3));
        EXPECT_EQ(local->rec_no(), server->rec_no());
        ASSERT_TRUE(local->skip(-5) && server->skip(-5));
        EXPECT_EQ(local->rec_no(), server->rec_no());
        EXPECT_EQ(local->bof(), server->bof());
      }
    }
  }
}

}  // namespace
}  // namespace data

#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/crypt.h"
#include "base/text.h"
#include "data/message_box_sink.h"
#include "data/record_lock.h"
#include "data/use_table.h"
#include "data/wtable_retry.h"
#include "shell/frame_test_support.h"

namespace shell_test {

using Row = std::vector<std::pair<std::string, data::Value>>;

// A program of the suite of its own on the site folder: its own table session (and so its own file
// descriptors and locks), as another workstation or a restarted program has.
struct SiteSession {
  explicit SiteSession(const std::filesystem::path& folder)
      : session(data::TableSettings{folder, "", 0, "", "MLS", "DBFCDX"}, messages, clock) {}
  data::HeadlessMessageBoxSink messages{std::cerr};
  data::SteadyRetryClock clock;
  data::TableSession session;
};

inline void append_row(data::TableSession& tables, std::string_view table, const Row& row) {
  const std::unique_ptr<data::WDBTable> handle = data::USE(tables, {}, table);
  data::RecordLock lock(*handle, data::LockTarget::NewRecord);
  for (const auto& [field, value] : row) handle->put(field, value);
  lock.commit();
}

// The users of the demo business the login tests use.
inline void add_users(data::TableSession& tables) {
  const auto user = [](std::string name, std::string stored, int scrambled, int code, int supervisor,
                       std::string abbreviation, int blocked = 0) {
    return Row{
        {"NEGOCIO", data::Value("HOTEL1")},
        {"NOMBRE", data::Value(name)},
        {"PASSWORD", data::Value(scrambled ? data::ENCRYPT_STRING(data::PADR(stored, 10), 1) : stored)},
        {"ADASIPA", data::Value(scrambled)},
        {"CODIGO", data::Value(code)},
        {"SUPERVISOR", data::Value(supervisor)},
        {"ABREVIA", data::Value(abbreviation)},
        {"NO_SALIR", data::Value(supervisor)},
        {"BLOQUEADO", data::Value(blocked)}};
  };
  append_row(tables, "USUARIOS", user("JUAN", "ABC", 1, 7, 0, "JP"));
  append_row(tables, "USUARIOS", user("ANA", "XYZ", 0, 8, 0, "AN"));
  append_row(tables, "USUARIOS", user("JEFE", "S1", 1, 1, 1, "JF"));
  append_row(tables, "USUARIOS", user("BLOQ", "B", 1, 9, 0, "BQ", 1));
  append_row(tables, "USUARIOS", user("SUPB", "Q", 1, 2, 1, "SB", 1));
  append_row(tables, "USUARIOS", user("LOWER", "abc", 0, 10, 0, "LW"));
  // A row with a blank name and password: no typed text may reach it.
  append_row(tables, "USUARIOS", user("", "", 0, 11, 1, "NN"));
  // A name of exactly the field's width.
  append_row(tables, "USUARIOS", user("ABCDEFGHIJKLMNOPQRST", "W", 1, 12, 0, "LG"));
}

inline void set_attempts_allowed(data::TableSession& tables, int allowed) {
  const std::unique_ptr<data::WDBTable> businesses = data::USE(tables, {}, "NEGOCIOS", "NEGOCIOS");
  businesses->Seek(data::Value("HOTEL1"));
  data::RecordLock lock(*businesses);
  businesses->put("INTENTOS", data::Value(allowed));
  lock.commit();
}

// The users row of `name` in the demo business; the handle stands on it.
inline std::unique_ptr<data::WDBTable> user_row(data::TableSession& tables, std::string_view name) {
  std::unique_ptr<data::WDBTable> users = data::USE(tables, {}, "USUARIOS", "USUARIOS");
  EXPECT_TRUE(users->Seek(data::Value(data::PADR("HOTEL1", 15) + data::PADR(name, 20)))) << name;
  return users;
}

}  // namespace shell_test

#pragma once

#include <map>
#include <string>

namespace test_support {

// The PostgreSQL server of tests/support/pg_server.py on a free port of 127.0.0.1, with an empty
// database for the server-mode tests.
class PgServer {
 public:
  // The server described by `folder`/pg.env. Under CTest a fixture test started it; when it is not
  // running (a test program started by hand) it is started here with `script` and stopped when
  // the program ends.
  static const PgServer& in(const std::string& folder, const std::string& script);

  // A libpq connection string for the test database.
  std::string conninfo() const { return value("PG_CONNINFO"); }
  // A connection string for database `name`, created empty when the server lacks it, so that test
  // programs running side by side keep their tables apart.
  std::string conninfo_for(const std::string& name) const;
  std::string value(const std::string& key) const;

 private:
  std::map<std::string, std::string> m_values;
};

}  // namespace test_support

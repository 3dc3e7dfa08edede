#pragma once

// The two back ends of the table interface side by side, so that one test runs on both: a table
// of DBF/CDX files in a temporary folder, or the same table on the test PostgreSQL server.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/local_table.h"
#include "data/server/server_catalogue.h"
#include "data/server/server_session.h"
#include "data/server/server_table.h"
#include "data/xbase/cdx_page_cache.h"
#include "data/xbase/cdx_table_builder.h"
#include "data/xbase/cdx_table_index.h"
#include "support/pg_server.h"
#include "support/temp_folder.h"

namespace data::testing {

enum class Backend { Local, Server };

inline std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Local ? "Local" : "Server";
}

inline const std::string& test_conninfo() {
  static const std::string conninfo =
      test_support::PgServer::in(QV_PG_SERVER_DIR, QV_PG_SERVER_SCRIPT).conninfo();
  return conninfo;
}

// A new session on the test database: another program, as far as locks go.
inline std::unique_ptr<ServerSession> new_session() {
  Result<std::unique_ptr<ServerSession>> session = ServerSession::connect(test_conninfo());
  if (!session) {
    ADD_FAILURE() << session.error().text;
    return nullptr;
  }
  return std::move(*session);
}

// One table definition made on either back end, opened as often as a test needs ("programs").
class BackendTable {
 public:
  BackendTable(Backend backend, ServerTableDefinition definition)
      : m_backend(backend), m_definition(std::move(definition)), m_folder("qv_backend") {
    if (backend == Backend::Local) {
      const auto path = m_folder / (m_definition.name + ".DBF");
      TableCreateOptions create;
      create.code_page = m_definition.code_page;
      Result<std::unique_ptr<DbfTable>> made = DbfTable::create(path, m_definition.fields, create);
      EXPECT_TRUE(made) << (made ? "" : made.error().text);
      if (!made) return;
      for (const ServerTagDefinition& tag : m_definition.tags) {
        Result<void> ok = cdx_create_tag(**made, m_cache,
                                         {tag.name, tag.key_expression, tag.for_expression, tag.descending, false});
        EXPECT_TRUE(ok) << (ok ? "" : ok.error().text);
      }
      EXPECT_TRUE((*made)->close());
      return;
    }
    m_session = new_session();
    if (!m_session) return;
    Result<void> made = create_server_table(m_session->connection(), m_definition, true);
    EXPECT_TRUE(made) << (made ? "" : made.error().text);
  }

  // Opens the table once more: in this process (Same) or as another program would (Other: a
  // session of its own on the server; another open file description locally).
  enum class Program { Same, Other };
  std::unique_ptr<Table> open(Share share = Share::Shared, Program program = Program::Same) {
    TableOpenOptions options;
    options.share = share;
    if (m_backend == Backend::Local) {
      options.production_index = cdx_index_opener(m_cache);
      Result<std::unique_ptr<LocalTable>> table = LocalTable::open(m_folder / (m_definition.name + ".DBF"), options);
      if (!table) ADD_FAILURE() << table.error().text;
      return table ? std::move(*table) : nullptr;
    }
    ServerSession* session = m_session.get();
    if (program == Program::Other) {
      m_others.push_back(new_session());
      session = m_others.back().get();
    }
    if (!session) return nullptr;
    Result<std::unique_ptr<ServerTable>> table = ServerTable::open(*session, m_definition.name, options);
    if (!table) ADD_FAILURE() << table.error().text;
    return table ? std::move(*table) : nullptr;
  }

  // The result of opening, for tests of failures.
  Result<std::unique_ptr<Table>> try_open(Share share, Program program) {
    TableOpenOptions options;
    options.share = share;
    if (m_backend == Backend::Local) {
      options.production_index = cdx_index_opener(m_cache);
      Result<std::unique_ptr<LocalTable>> table = LocalTable::open(m_folder / (m_definition.name + ".DBF"), options);
      if (!table) return table.error();
      return std::unique_ptr<Table>(std::move(*table));
    }
    ServerSession* session = m_session.get();
    if (program == Program::Other) {
      m_others.push_back(new_session());
      session = m_others.back().get();
    }
    Result<std::unique_ptr<ServerTable>> table = ServerTable::open(*session, m_definition.name, options);
    if (!table) return table.error();
    return std::unique_ptr<Table>(std::move(*table));
  }

  ServerSession* session() { return m_session.get(); }
  Backend backend() const { return m_backend; }

 private:
  Backend m_backend;
  ServerTableDefinition m_definition;
  test_support::TempFolder m_folder;
  CdxPageCache m_cache;
  std::unique_ptr<ServerSession> m_session;
  std::vector<std::unique_ptr<ServerSession>> m_others;
};

}  // namespace data::testing

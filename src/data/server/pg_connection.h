#pragma once

#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace data {

// The rows one statement returned, in libpq's text form. Valid as long as the object lives.
class PgRows {
 public:
  explicit PgRows(PGresult* result) : m_result(result) {}

  int rows() const { return PQntuples(m_result.get()); }
  int columns() const { return PQnfields(m_result.get()); }
  bool is_null(int row, int column) const { return PQgetisnull(m_result.get(), row, column) != 0; }
  // The value's text; "" for NULL. The view lives as long as this object.
  std::string_view text(int row, int column) const {
    return std::string_view(PQgetvalue(m_result.get(), row, column),
                            static_cast<std::size_t>(PQgetlength(m_result.get(), row, column)));
  }
  // The rows an INSERT, UPDATE or DELETE touched.
  long affected() const;

 private:
  struct Clear {
    void operator()(PGresult* result) const { PQclear(result); }
  };
  std::unique_ptr<PGresult, Clear> m_result;
};

// A parameter of a statement: text, or NULL when empty.
using PgParam = std::optional<std::string>;

// One session with the database server, the connection every table of a process shares. The
// server keeps advisory locks per session, so the locks of this process go when the session
// ends, whether it was closed or the process died.
//
// Statements run in autocommit unless the caller opened a transaction: each one is its own
// transaction, so a row change is stored whole or not at all. A failure is a result whose text
// carries the server's message; when the connection was lost the session tries once to connect
// again at the next statement (locks held before are gone then, as the server dropped them).
// Not thread-safe.
class PgConnection {
 public:
  // Connects with a libpq connection string ("host=… port=… dbname=… user=…" or a
  // postgresql:// URI). Fails with the server's or libpq's message.
  static Result<std::unique_ptr<PgConnection>> connect(const std::string& conninfo);

  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Runs one statement with its parameters ($1, $2, … in `sql`). Fails with the server's
  // message; nothing of a failed statement stays.
  Result<PgRows> run(std::string_view sql, const std::vector<PgParam>& params = {});
  // Runs `sql` as a named prepared statement, preparing it at its first use on this session.
  Result<PgRows> run_prepared(const std::string& name, std::string_view sql, const std::vector<PgParam>& params);

  // Runs a COPY … FROM STDIN statement, sending what `produce` appends to its buffer on each call
  // until it returns false. Fails with the server's message; a failed COPY stores nothing.
  Result<void> copy_in(std::string_view sql, const std::function<Result<bool>(std::string& buffer)>& produce);

  // "15.18" and the like.
  std::string server_version() const;
  // The server process of this session (what the server's activity views show); 0 when closed.
  int backend_pid() const { return m_connection ? PQbackendPID(m_connection.get()) : 0; }
  const std::string& conninfo() const { return m_conninfo; }
  // Whether the last statement found the connection alive.
  bool is_alive() const { return m_connection && PQstatus(m_connection.get()) == CONNECTION_OK; }
  // Counts the times the session had to connect again; tables compare it to know that locks
  // they held are gone.
  unsigned generation() const { return m_generation; }

  // The text of a bytea value in libpq's text output ("\x…") as bytes.
  static std::string bytea_bytes(std::string_view text);
  // Bytes as a bytea parameter in text form ("\x…").
  static std::string bytea_param(std::string_view bytes);
  // `name` as a quoted SQL identifier.
  static std::string quote(std::string_view name);

 private:
  struct Token {
    explicit Token() = default;
  };

 public:
  // Use connect().
  PgConnection(Token, std::string conninfo) : m_conninfo(std::move(conninfo)) {}

 private:
  struct Finish {
    void operator()(PGconn* connection) const { PQfinish(connection); }
  };
  Result<void> open();
  Result<void> ensure_open();
  bool lost_connection() const;
  Result<PgRows> run_once(std::string_view sql, const std::vector<PgParam>& params);
  Result<PgRows> run_prepared_once(const std::string& name, std::string_view sql, const std::vector<PgParam>& params);
  Result<PgRows> check(PGresult* result, std::string_view sql);

  std::string m_conninfo;
  std::unique_ptr<PGconn, Finish> m_connection;
  std::vector<std::string> m_prepared;  // Names prepared on the current connection.
  unsigned m_generation = 0;
  bool m_in_transaction = false;  // A BEGIN ran and no COMMIT or ROLLBACK yet.
};

}  // namespace data

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "data/server/pg_connection.h"
#include "data/server/server_catalogue.h"

namespace data {

// What a process holds on the database server: the one connection its tables share, the
// definitions of the tables it opened, and the locks its tables hold.
//
// Locks are the server's advisory locks, held by the session: every program connected to the
// database sees them, and they go with the session when the program ends or dies. Inside one
// process several tables may hold locks on the same key; the session takes each server lock once
// and tells its tables apart itself, so two tables of one process exclude each other as two
// programs do. Not thread-safe.
// Whether a database server answers at `conninfo` (whatever it then says of the user or the
// database): false when nothing listens there or the string cannot be read.
bool is_server_running(const std::string& conninfo);
// Why the server cannot be reached at `conninfo`: libpq's message.
std::string why_server_unreachable(const std::string& conninfo);

class ServerSession {
 public:
  enum class LockMode { Shared, Exclusive };

  // Connects with a libpq connection string. Fails with libpq's message.
  static Result<std::unique_ptr<ServerSession>> connect(const std::string& conninfo);
  explicit ServerSession(std::unique_ptr<PgConnection> connection) : m_connection(std::move(connection)) {}
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  PgConnection& connection() { return *m_connection; }

  // Rows fetched by one navigation query at most (the record cache); at least 1.
  int read_ahead() const { return m_read_ahead; }
  void set_read_ahead(int rows) { m_read_ahead = rows < 1 ? 1 : rows; }

  // The definition of table `name`, read once per session; nullopt when the server lacks it.
  Result<std::optional<ServerTableDefinition>> definition(std::string_view name);
  // Forgets what was read of `name` (after the table was created again).
  void forget_definition(std::string_view name);

  // Takes lock (`space`, `item`) for `owner` without waiting. False when another table of this
  // process or another session holds it in a conflicting mode. Taking a lock `owner` holds
  // already succeeds at once.
  bool try_lock(const void* owner, std::int32_t space, std::int32_t item, LockMode mode);
  // Releases what `owner` holds of (`space`, `item`); nothing when it holds none.
  void unlock(const void* owner, std::int32_t space, std::int32_t item);
  // Whether the session lost its connection since `generation` (its locks are gone then).
  bool lost_locks_since(unsigned generation) const { return m_connection->generation() != generation; }

  // The number the locks of table `name` share: a stable hash of its upper-case name.
  static std::int32_t lock_space(std::string_view name);

 private:
  struct Holders {
    std::map<const void*, LockMode> owners;
    int shared_on_server = 0;     // 1 while the server lock of that mode is held.
    int exclusive_on_server = 0;
  };
  void drop_if_reconnected();

  std::unique_ptr<PgConnection> m_connection;
  int m_read_ahead = 500;
  std::map<std::string, ServerTableDefinition> m_definitions;
  std::map<std::pair<std::int32_t, std::int32_t>, Holders> m_locks;
  unsigned m_lock_generation = 0;
};

}  // namespace data

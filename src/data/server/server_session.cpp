/*
 * Keeps one server connection per process, a cache of table definitions and a map of the advisory
 * locks its tables hold. try_lock and unlock record, per key (space, item), which owner holds it
 * in which mode. They take the server's lock only when the first owner of a mode arrives, and
 * release it only when the last owner of that mode leaves. Every lock call first compares the
 * connection's generation with the recorded one and clears the map when they differ. connect
 * records that generation and ensures the catalogue before the session is handed out.
 */
#include "data/server/server_session.h"

#include "base/name_case.h"

namespace data {

bool is_server_running(const std::string& conninfo) {
  // PQPING_REJECT counts as running: something answered, even if it refuses connections for now.
  const PGPing ping = PQping(conninfo.c_str());
  return ping == PQPING_OK || ping == PQPING_REJECT;
}

std::string why_server_unreachable(const std::string& conninfo) {
  // A full connection attempt yields libpq's error text. If it succeeds this time, a fixed message
  // says so instead.
  Result<std::unique_ptr<PgConnection>> connection = PgConnection::connect(conninfo);
  return connection ? std::string("the server answered on a second try") : connection.error().text;
}

Result<std::unique_ptr<ServerSession>> ServerSession::connect(const std::string& conninfo) {
  Result<std::unique_ptr<PgConnection>> connection = PgConnection::connect(conninfo);
  if (!connection) return connection.error();
  auto session = std::make_unique<ServerSession>(std::move(*connection));
  // Starting from the connection's current generation keeps the first lock call from treating a
  // fresh session as reconnected.
  session->m_lock_generation = session->m_connection->generation();
  if (Result<void> ok = ensure_server_catalogue(session->connection()); !ok) return ok.error();
  return session;
}

Result<std::optional<ServerTableDefinition>> ServerSession::definition(std::string_view name) {
  // Names are upper-cased, so "Cust" and "CUST" share one cache entry.
  const std::string key = upper_ascii(name);
  if (auto it = m_definitions.find(key); it != m_definitions.end()) return std::optional(it->second);
  Result<std::optional<ServerTableDefinition>> read = read_server_definition(*m_connection, key);
  // Only found definitions are cached. A missing table (nullopt) or an error is read again on the
  // next call, so a table created later is seen.
  if (read && *read) m_definitions.emplace(key, **read);
  return read;
}

void ServerSession::forget_definition(std::string_view name) { m_definitions.erase(upper_ascii(name)); }

std::int32_t ServerSession::lock_space(std::string_view name) {
  std::uint32_t hash = 2166136261u;  // FNV-1a: the same number in every program and every run.
  for (const char c : upper_ascii(name)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  // Clearing the top bit keeps the result non-negative as an int32.
  return static_cast<std::int32_t>(hash & 0x7FFFFFFF);
}

void ServerSession::drop_if_reconnected() {
  if (m_connection->generation() == m_lock_generation) return;
  m_locks.clear();  // The server dropped them with the old session.
  m_lock_generation = m_connection->generation();
}

bool ServerSession::try_lock(const void* owner, std::int32_t space, std::int32_t item, LockMode mode) {
  drop_if_reconnected();
  // operator[] creates an empty entry for a new key. The failure path below erases it again when
  // it has no owners.
  Holders& holders = m_locks[{space, item}];
  // Asking again in the other mode goes on to the conflict check, where the owner's own entry is
  // skipped.
  if (auto it = holders.owners.find(owner); it != holders.owners.end() && it->second == mode) return true;
  for (const auto& [other, held] : holders.owners) {
    // Shared goes with shared; exclusive conflicts with any other owner in either mode. Example: A
    // holds Shared; B asking Shared passes, B asking Exclusive gets false.
    if (other != owner && (mode == LockMode::Exclusive || held == LockMode::Exclusive)) return false;
  }
  int& on_server = mode == LockMode::Exclusive ? holders.exclusive_on_server : holders.shared_on_server;
  if (on_server == 0) {
    const char* sql = mode == LockMode::Exclusive ? "SELECT pg_try_advisory_lock($1, $2)"
                                                  : "SELECT pg_try_advisory_lock_shared($1, $2)";
    Result<PgRows> got = m_connection->run_prepared(
        mode == LockMode::Exclusive ? "qv_lock" : "qv_lock_shared", sql, {std::to_string(space), std::to_string(item)});
    // If the generation changed during the query, m_locks was just cleared and `holders` may no
    // longer refer to a live entry, so the entry is looked up again.
    drop_if_reconnected();
    Holders& now = m_locks[{space, item}];
    // An error, a row count other than one, or any answer but "t" means the server lock was not
    // taken.
    if (!got || got->rows() != 1 || got->text(0, 0) != "t") {
      if (now.owners.empty()) m_locks.erase({space, item});
      return false;
    }
    (mode == LockMode::Exclusive ? now.exclusive_on_server : now.shared_on_server) = 1;
    now.owners[owner] = mode;
    return true;
  }
  holders.owners[owner] = mode;
  return true;
}

void ServerSession::unlock(const void* owner, std::int32_t space, std::int32_t item) {
  drop_if_reconnected();
  auto it = m_locks.find({space, item});
  if (it == m_locks.end()) return;
  Holders& holders = it->second;
  if (holders.owners.erase(owner) == 0) return;
  bool shared_left = false, exclusive_left = false;
  for (const auto& [other, held] : holders.owners) (held == LockMode::Exclusive ? exclusive_left : shared_left) = true;
  const std::vector<PgParam> key = {std::to_string(space), std::to_string(item)};
  // Each mode's server lock goes only when no remaining owner holds that mode, and the unlock
  // result is ignored. Example: A takes Shared, then Exclusive while alone, so both server flags
  // are 1. When A unlocks, nothing is left, and both server locks are released.
  if (holders.exclusive_on_server && !exclusive_left) {
    (void)m_connection->run_prepared("qv_unlock", "SELECT pg_advisory_unlock($1, $2)", key);
    holders.exclusive_on_server = 0;
  }
  if (holders.shared_on_server && !shared_left) {
    (void)m_connection->run_prepared("qv_unlock_shared", "SELECT pg_advisory_unlock_shared($1, $2)", key);
    holders.shared_on_server = 0;
  }
  if (holders.owners.empty()) m_locks.erase(it);
}

}  // namespace data

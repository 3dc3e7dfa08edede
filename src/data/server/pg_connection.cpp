/*
 * Wraps one libpq session. connect() builds the object and opens it, and every statement path
 * (run, run_prepared, copy_in) first calls ensure_open, which reconnects through open() when the
 * status is no longer OK. open() forgets the prepared names and raises the generation, so
 * statements are prepared again and callers learn that session locks are gone. check() turns any
 * status other than command or tuples OK into an Error with the trimmed server or libpq message,
 * and otherwise hands the result to PgRows. run and run_prepared retry once after a dropped
 * connection unless a transaction is open.
 */
#include "data/server/pg_connection.h"

#include <algorithm>
#include <cstdlib>

namespace data {
namespace {

// libpq's messages end with a line break; ours never do.
std::string trimmed(const char* message) {
  // A null message gives an empty text, and trailing line breaks and spaces are cut, so "server
  // closed\n" gives "server closed".
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::vector<const char*> param_pointers(const std::vector<PgParam>& params) {
  std::vector<const char*> out;
  out.reserve(params.size());
  // An empty optional becomes a null pointer, which libpq sends as SQL NULL; the pointers point
  // into `params`, so it must outlive the call that sends them.
  for (const PgParam& p : params) out.push_back(p ? p->c_str() : nullptr);
  return out;
}

}  // namespace

long PgRows::affected() const {
  const char* count = PQcmdTuples(m_result.get());
  // PQcmdTuples gives an empty string for statements that count no rows, such as CREATE; that and
  // a null pointer give 0, while "3" gives 3.
  return count && *count ? std::strtol(count, nullptr, 10) : 0;
}

Result<std::unique_ptr<PgConnection>> PgConnection::connect(const std::string& conninfo) {
  // Token is private, so only members can name it, while make_unique can still call the public
  // constructor.
  auto connection = std::make_unique<PgConnection>(Token{}, conninfo);
  if (Result<void> ok = connection->open(); !ok) return ok.error();
  return connection;
}

Result<void> PgConnection::open() {
  // Names prepared on an earlier connection do not exist on the new one; forgetting them makes
  // run_prepared_once prepare them again.
  m_prepared.clear();
  m_connection.reset(PQconnectdb(m_conninfo.c_str()));
  if (!m_connection) return Error{-1, "out of memory"};
  if (PQstatus(m_connection.get()) != CONNECTION_OK) {
    Error error{-1, trimmed(PQerrorMessage(m_connection.get()))};
    // The failed connection is dropped so that is_alive stays false and the next statement tries
    // to connect again.
    m_connection.reset();
    return error;
  }
  // Texts cross as UTF-8 whatever the database's encoding; dates come back as YYYY-MM-DD.
  PGresult* set = PQexec(m_connection.get(),
                         "SET client_encoding = 'UTF8'; SET datestyle = 'ISO, YMD'; SET extra_float_digits = 3; SET client_min_messages = error");
  const bool ok = PQresultStatus(set) == PGRES_COMMAND_OK;
  PQclear(set);
  if (!ok) return Error{-1, trimmed(PQerrorMessage(m_connection.get()))};
  // The generation rises only after the connection and its session settings succeeded, so the
  // first successful open makes it 1.
  ++m_generation;
  return {};
}

Result<void> PgConnection::ensure_open() {
  if (is_alive()) return {};
  return open();
}

Result<PgRows> PgConnection::check(PGresult* result, std::string_view sql) {
  // A null result counts as a fatal error.
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return PgRows(result);
  std::string message = result ? trimmed(PQresultErrorMessage(result)) : "";
  // When the result carries no message, the connection's last error stands in.
  if (message.empty()) message = trimmed(PQerrorMessage(m_connection.get()));
  // A failed result is freed here; a good one is owned by the returned PgRows.
  PQclear(result);
  (void)sql;
  return Error{-1, message};
}

bool PgConnection::lost_connection() const {
  return m_connection && PQstatus(m_connection.get()) == CONNECTION_BAD;
}

Result<PgRows> PgConnection::run(std::string_view sql, const std::vector<PgParam>& params) {
  Result<PgRows> result = run_once(sql, params);
  // A connection the server dropped (a restart, an administrator) is made again once, outside a
  // transaction: the statement did not reach a server that had closed the connection.
  if (!result && lost_connection() && !m_in_transaction) result = run_once(sql, params);
  return result;
}

Result<PgRows> PgConnection::run_prepared(const std::string& name, std::string_view sql,
                                          const std::vector<PgParam>& params) {
  Result<PgRows> result = run_prepared_once(name, sql, params);
  // The same single retry as run; ensure_open reconnects and clears m_prepared, so the second
  // attempt prepares the statement again.
  if (!result && lost_connection() && !m_in_transaction) result = run_prepared_once(name, sql, params);
  return result;
}

Result<PgRows> PgConnection::run_once(std::string_view sql, const std::vector<PgParam>& params) {
  if (Result<void> ok = ensure_open(); !ok) return ok.error();
  const std::string text(sql);
  // Without parameters several statements may go in one text (creating a table and its indexes).
  if (params.empty()) {
    Result<PgRows> done = check(PQexec(m_connection.get(), text.c_str()), sql);
    if (done) {
      const PGTransactionStatusType status = PQtransactionStatus(m_connection.get());
      // The transaction flag is read back from the server only after parameterless texts, which is
      // how BEGIN, COMMIT and ROLLBACK are sent; PQTRANS_INERROR counts as inside, so no retry
      // follows a failure within a transaction.
      m_in_transaction = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    }
    return done;
  }
  const std::vector<const char*> values = param_pointers(params);
  // Null types, lengths and formats send every value as text, and the last argument 0 asks for
  // text results.
  PGresult* result = PQexecParams(m_connection.get(), text.c_str(), static_cast<int>(values.size()), nullptr,
                                  values.data(), nullptr, nullptr, 0);
  return check(result, sql);
}

Result<PgRows> PgConnection::run_prepared_once(const std::string& name, std::string_view sql,
                                               const std::vector<PgParam>& params) {
  if (Result<void> ok = ensure_open(); !ok) return ok.error();
  // A name found here is reused without looking at `sql`, so one name must always go with the same
  // statement on a connection.
  if (std::find(m_prepared.begin(), m_prepared.end(), name) == m_prepared.end()) {
    const std::string text(sql);
    Result<PgRows> prepared = check(PQprepare(m_connection.get(), name.c_str(), text.c_str(), 0, nullptr), sql);
    if (!prepared) return prepared.error();
    // The name is recorded only after the server accepted it, so a failed preparation is tried
    // again at the next call.
    m_prepared.push_back(name);
  }
  const std::vector<const char*> values = param_pointers(params);
  PGresult* result = PQexecPrepared(m_connection.get(), name.c_str(), static_cast<int>(values.size()),
                                    values.data(), nullptr, nullptr, 0);
  return check(result, sql);
}

Result<void> PgConnection::copy_in(std::string_view sql,
                                   const std::function<Result<bool>(std::string& buffer)>& produce) {
  if (Result<void> ok = ensure_open(); !ok) return ok.error();
  const std::string text(sql);
  PGresult* started = PQexec(m_connection.get(), text.c_str());
  if (PQresultStatus(started) != PGRES_COPY_IN) return check(started, sql).error();
  PQclear(started);
  std::string buffer;
  std::optional<Error> failure;
  for (;;) {
    // The buffer is cleared before each call; produce returns true for more data, false after its
    // last chunk, or an error that aborts the COPY.
    buffer.clear();
    Result<bool> more = produce(buffer);
    if (!more) {
      failure = more.error();
      break;
    }
    // An empty chunk is not sent; PQputCopyData returns 1 when the data was queued.
    if (!buffer.empty() && PQputCopyData(m_connection.get(), buffer.data(), static_cast<int>(buffer.size())) != 1) {
      failure = Error{-1, trimmed(PQerrorMessage(m_connection.get()))};
      break;
    }
    // The chunk is sent before this test, so a producer may return its final data together with
    // false.
    if (!*more) break;
  }
  // A non-null message makes the server abort the COPY with that text, so none of its rows are
  // stored; null ends it normally.
  PQputCopyEnd(m_connection.get(), failure ? failure->text.c_str() : nullptr);
  Result<void> outcome;
  // Every pending result is drained so the connection can take the next statement; only the first
  // error is kept.
  while (PGresult* result = PQgetResult(m_connection.get())) {
    if (PQresultStatus(result) != PGRES_COMMAND_OK && outcome) {
      outcome = Error{-1, trimmed(PQresultErrorMessage(result))};
    }
    PQclear(result);
  }
  // A producer or send failure takes precedence over the error the abort itself caused.
  if (failure) return *failure;
  return outcome;
}

std::string PgConnection::server_version() const {
  if (!m_connection) return "";
  const int version = PQserverVersion(m_connection.get());
  // PQserverVersion gives major times 10000 plus minor, so 150018 gives "15.18".
  return std::to_string(version / 10000) + "." + std::to_string(version % 10000);
}

std::string PgConnection::bytea_bytes(std::string_view text) {
  std::string out;
  // Text not starting with \x yields no bytes; hex digit pairs follow, and a lone last digit is
  // ignored.
  if (text.size() < 2 || text[0] != '\\' || text[1] != 'x') return out;
  auto nibble = [](char c) {
    // Digits map by subtraction; letters are lowered by setting bit 0x20, so 'A' and 'a' both give
    // 10.
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
  };
  out.reserve((text.size() - 2) / 2);
  for (std::size_t i = 2; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<char>(nibble(text[i]) << 4 | nibble(text[i + 1])));
  return out;
}

std::string PgConnection::bytea_param(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "\\x";
  out.reserve(2 + bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // High nibble first: byte 0xA5 gives "a5".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::string PgConnection::quote(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) {
    // An embedded double quote is doubled, so a"b becomes "a""b" inside the outer quotes.
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace data

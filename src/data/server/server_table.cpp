/*
 * Presents a table stored on the database server through a record interface like a local xbase
 * table's. Rows come in batches from prepared queries ordered by recno or by a tag's key column.
 * Each row is decoded into an in-memory record image on first access, edited there, and written
 * back by one UPDATE at commit. Tag keys are computed here from compiled expressions and stored in
 * one column per tag, so the server sorts and seeks by comparing bytes. Moving, seeking,
 * appending, locking and closing commit pending changes first, and locks go through ServerSession
 * in the table's lock space.
 */
#include "data/server/server_table.h"

#include <algorithm>

#include "base/name_case.h"
#include "base/runtime_error.h"
#include "data/xbase/cdx_table_order.h"
#include "data/xbase/dbf_field_codec.h"

namespace data {
namespace {

constexpr int kFirstFieldColumn = 3;  // recno, deleted, the controlling tag's key, then the fields.
constexpr int kFirstBatch = 8;        // A seek or jump is often followed by a few skips only.
// Record locks use the record number as item, and lock_record refuses 0, so 0 serves as the file
// lock item and -1 as the open lock.
constexpr std::int32_t kFileLockItem = 0;
constexpr std::int32_t kOpenLockItem = -1;

// Byte 0 of the image holds the deleted flag, so fields start at offset 1 and follow each other.
// Widths: D 8, L 1, M without a width 10, otherwise as given. Example: C(10), D, N(5) get offsets
// 1, 11 and 19.
std::vector<DbfField> record_layout(const TableStructure& structure) {
  std::vector<DbfField> fields;
  std::uint32_t offset = 1;
  for (const FieldSpec& wanted : structure) {
    DbfField field;
    field.name = upper_ascii(wanted.name);
    field.type = wanted.type;
    field.width = static_cast<std::uint16_t>(wanted.type == 'D' ? 8 : wanted.type == 'L' ? 1 : wanted.type == 'M' && wanted.width == 0 ? 10 : wanted.width);
    field.decimals = static_cast<std::uint8_t>(wanted.decimals);
    field.offset = offset;
    offset += field.width;
    fields.push_back(field);
  }
  return fields;
}

std::uint32_t to_recno(std::string_view text) {
  std::uint32_t value = 0;
  // Expects digits only: each character adds its digit value, so "42" gives 42.
  for (const char c : text) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

}  // namespace

ServerTable::ServerTable(Token, ServerSession& session, ServerTableDefinition definition, TableOpenOptions options)
    : m_session(session),
      m_definition(std::move(definition)),
      m_options(std::move(options)),
      m_path(m_definition.name),
      m_sql_table(server_table_sql_name(m_definition.name)),
      m_lock_space(ServerSession::lock_space(m_definition.name)),
      m_fields(record_layout(m_definition.fields)),
      m_source(m_fields, m_definition.code_page, m_definition.name) {
  // The record length is the end of the furthest field; for the example above, 19 + 5 = 24.
  for (const DbfField& field : m_fields) m_record_length = std::max<std::size_t>(m_record_length, field.offset + field.width);
  // The blank image (spaces, each field blanked by its codec, empty memos) serves for append, the
  // phantom row and loading.
  m_blank.bytes.assign(m_record_length, std::byte{' '});
  for (const DbfField& field : m_fields) {
    blank_field(field, std::span<std::byte>(m_blank.bytes).subspan(field.offset, field.width));
  }
  m_blank.memos.assign(m_fields.size(), std::string());
  m_record = m_blank;
}

Result<std::unique_ptr<ServerTable>> ServerTable::open(ServerSession& session, std::string_view name,
                                                       const TableOpenOptions& options) {
  Result<std::optional<ServerTableDefinition>> definition = session.definition(name);
  if (!definition) {
    return table_error(TableErrorCode::Io, upper_ascii(name) + ": the database server: " + definition.error().text);
  }
  if (!*definition) {
    return table_error(TableErrorCode::NotFound, "table " + upper_ascii(name) + " is not on the database server");
  }
  // Tags are compiled before any lock is taken, so a bad tag expression fails with nothing to
  // release.
  auto table = std::make_unique<ServerTable>(Token{}, session, std::move(**definition), options);
  if (Result<void> ok = table->compile_tags(); !ok) return ok.error();
  const auto mode = options.share == Share::Exclusive ? ServerSession::LockMode::Exclusive
                                                      : ServerSession::LockMode::Shared;
  // The table itself is the owner. Shared opens coexist, while an Exclusive open excludes every
  // other open of the same table name.
  if (!session.try_lock(table.get(), table->m_lock_space, kOpenLockItem, mode)) {
    // Marked closed so the destructor does not run close for a lock never taken.
    table->m_open = false;
    return table_error(TableErrorCode::Busy, "table " + table->m_definition.name + " is in use by another program");
  }
  // Closing on failure releases the open lock before the error is returned.
  if (Result<void> top = table->go_top(); !top) {
    (void)table->close();
    return top.error();
  }
  return table;
}

ServerTable::~ServerTable() {
  if (m_open) (void)close();
}

Result<void> ServerTable::close() {
  if (!m_open) return {};
  // The commit runs while record and file locks are still held. Its error is returned only after
  // all locks are released.
  Result<void> committed = commit();
  release_record_lock();
  if (m_file_locked) m_session.unlock(this, m_lock_space, kFileLockItem);
  m_file_locked = false;
  m_session.unlock(this, m_lock_space, kOpenLockItem);
  m_open = false;
  drop_batch();
  return committed;
}

Result<void> ServerTable::compile_tags() {
  for (const ServerTagDefinition& def : m_definition.tags) {
    // Keys and FOR conditions evaluate through m_source, which reads whatever record key_of points
    // it at.
    Result<Expression> key = Expression::compile(def.key_expression, m_source);
    if (!key) return table_error(TableErrorCode::BadFormat, m_definition.name + " tag " + def.name + ": " + key.error().text);
    // Type and key length are placeholders here and are set by the switch below.
    Tag tag{def, std::move(*key), std::nullopt, CdxKeyType::Character, 0, server_key_column(def.name)};
    if (!def.for_expression.empty()) {
      Result<Expression> condition = Expression::compile(def.for_expression, m_source);
      if (!condition || condition->result_kind() != ResultKind::Logical) {
        return table_error(TableErrorCode::BadFormat,
                           m_definition.name + " tag " + def.name + ": FOR expression: " +
                               (condition ? std::string("not logical") : condition.error().text));
      }
      tag.condition = std::move(*condition);
    }
    switch (tag.key.result_kind()) {
      case ResultKind::Text:
        tag.type = CdxKeyType::Character;
        // Character keys use the declared key length when positive, otherwise the expression's
        // width. Numeric and date keys are 8 bytes, logical keys 1.
        tag.key_length = def.key_length > 0 ? def.key_length : tag.key.result_width();
        break;
      case ResultKind::Number: tag.type = CdxKeyType::Numeric; tag.key_length = 8; break;
      case ResultKind::Date: tag.type = CdxKeyType::Date; tag.key_length = 8; break;
      case ResultKind::Logical: tag.type = CdxKeyType::Logical; tag.key_length = 1; break;
    }
    m_tags.push_back(std::move(tag));
  }
  return {};
}

int ServerTable::field_pos(std::string_view name) const {
  // Matching is case-insensitive by upper-casing. The position is 1-based, and 0 means no such
  // field.
  const std::string wanted = upper_ascii(name);
  for (std::size_t i = 0; i < m_fields.size(); ++i) {
    if (m_fields[i].name == wanted) return static_cast<int>(i + 1);
  }
  return 0;
}

FieldSpec ServerTable::field(int pos) const { return m_definition.fields.at(static_cast<std::size_t>(pos - 1)); }

Error ServerTable::server_error(const Error& error, std::string_view doing) const {
  return table_error(TableErrorCode::Io, m_definition.name + ": " + std::string(doing) + ": " + error.text);
}

std::string ServerTable::select_list() const {
  std::string list = "recno, deleted, ";
  // The column order must match kFirstFieldColumn and the indexes that land and ensure_loaded
  // read.
  list += m_order ? m_order->column : std::string("NULL::bytea");
  for (const DbfField& field : m_fields) list += ", " + PgConnection::quote(field.name);
  return list;
}

std::string ServerTable::key_of(const Tag& tag, const ServerRecord& record, std::uint32_t recno, bool* in_order) const {
  // Leaves m_source pointing at `record`. The key is built even when the FOR condition excludes
  // the row; callers store NULL then.
  m_source.set_record(&record, recno);
  std::string key;
  const bool included = !tag.condition || tag.condition->evaluate_logical(m_source);
  if (in_order) *in_order = included;
  cdx_key_bytes(tag.key, tag.type, tag.key_length, m_source, key);
  return key;
}

// ---- Reading rows ----

void ServerTable::ensure_loaded() const {
  // Decodes the current batch row lazily: "t" in column 1 becomes '*' in byte 0.
  if (m_loaded) return;
  const PgRows& rows = *m_batch;
  const int row = m_batch_row;
  // Reset first so nothing of the previous row's image survives.
  m_record.bytes.assign(m_record_length, std::byte{' '});
  m_record.memos.assign(m_fields.size(), std::string());
  m_record.bytes[0] = rows.text(row, 1) == "t" ? std::byte{'*'} : std::byte{' '};
  for (std::size_t i = 0; i < m_fields.size(); ++i) {
    const int column = kFirstFieldColumn + static_cast<int>(i);
    set_server_field(m_fields[i], m_definition.code_page, rows.text(row, column), rows.is_null(row, column), m_record, i);
  }
  m_loaded = true;
}

void ServerTable::land(int row) {
  m_batch_row = row;
  m_recno = to_recno(m_batch->text(row, 0));
  m_eof = false;
  m_loaded = false;
  // A key read from the batch spares recomputing it from the record when the walk goes on.
  m_key_known = m_order && !m_batch->is_null(row, 2);
  if (m_key_known) m_key = PgConnection::bytea_bytes(m_batch->text(row, 2));
}

void ServerTable::take_batch(std::shared_ptr<PgRows> rows, Direction direction, int limit) {
  m_batch = std::move(rows);
  m_batch_direction = direction;
  m_batch_size = limit;
  // Fewer rows than asked for means the server had no more in that direction.
  m_batch_complete = m_batch->rows() < limit;
  land(0);
}

// The phantom row is blank, numbered one past the last record, with EOF set. An error from
// last_rec is ignored and keeps the previous m_last_rec.
void ServerTable::set_phantom(bool bof) {
  drop_batch();
  m_record = m_blank;
  m_loaded = true;
  m_key_known = false;
  (void)last_rec();
  m_recno = m_last_rec + 1;
  m_eof = true;
  m_bof = bof;
}

std::uint32_t ServerTable::last_rec() {
  // max(recno) with coalesce gives 0 for an empty table. The count branch ignores where, order and
  // limit.
  Result<std::shared_ptr<PgRows>> rows = query("count", "true", "", {}, 0);
  if (rows && (*rows)->rows() == 1) m_last_rec = to_recno((*rows)->text(0, 0));
  return m_last_rec;
}

Result<std::shared_ptr<PgRows>> ServerTable::query(const std::string& kind, const std::string& where,
                                                   const std::string& order_by, std::vector<PgParam> params,
                                                   int limit) {
  // The SQL depends on the controlling tag's column, so the tag name is part of the statement
  // name. Each table, tag and kind gets its own prepared statement.
  const std::string name = "n#" + m_definition.name + "#" + (m_order ? m_order->definition.name : "") + "#" + kind;
  std::string sql;
  if (kind == "count") {
    sql = "SELECT coalesce(max(recno), 0) FROM " + m_sql_table;
  } else {
    sql = "SELECT " + select_list() + " FROM " + m_sql_table + " WHERE " + where;
    if (!order_by.empty()) sql += " ORDER BY " + order_by;
    // The limit is always the last parameter. With one parameter ($1 for recno) it becomes $2.
    sql += " LIMIT $" + std::to_string(params.size() + 1);
    params.push_back(std::to_string(limit));
  }
  Result<PgRows> rows = m_session.connection().run_prepared(name, sql, params);
  if (!rows) return server_error(rows.error(), "reading rows");
  return std::make_shared<PgRows>(std::move(*rows));
}

ServerTable::Direction ServerTable::forward() const {
  // Under a descending tag, walking forward means going down in key.
  return m_order && m_order->definition.descending ? Direction::Down : Direction::Up;
}

Result<std::shared_ptr<PgRows>> ServerTable::query_edge(Direction direction, int limit) {
  const bool up = direction == Direction::Up;
  // Without an order, rows go by recno, skipping deleted ones. With an order, rows whose key is
  // NULL (left out by the tag's FOR) are skipped too.
  if (!m_order) return query(up ? "top" : "bottom", "NOT deleted", up ? "recno" : "recno DESC", {}, limit);
  const std::string& k = m_order->column;
  // recno breaks ties, so rows with equal keys walk in recno order.
  return query(up ? "top" : "bottom", k + " IS NOT NULL AND NOT deleted",
               up ? k + ", recno" : k + " DESC, recno DESC", {}, limit);
}

Result<std::shared_ptr<PgRows>> ServerTable::query_after(Direction direction, int limit) {
  const bool up = direction == Direction::Up;
  if (!m_order) {
    return query(up ? "after" : "before", up ? "NOT deleted AND recno > $1" : "NOT deleted AND recno < $1",
                 up ? "recno" : "recno DESC", {std::to_string(m_recno)}, limit);
  }
  const std::string& k = m_order->column;
  // The row comparison continues strictly past the current row even among equal keys. Example: at
  // key "AB", recno 7, the next row up has key "AB" and recno over 7, or a greater key.
  return query(up ? "after" : "before",
               "NOT deleted AND (" + k + ", recno) " + (up ? ">" : "<") + " ($1::bytea, $2::integer)",
               up ? k + ", recno" : k + " DESC, recno DESC",
               {PgConnection::bytea_param(current_key()), std::to_string(m_recno)}, limit);
}

std::string ServerTable::current_key() const {
  // Without a known key (after set_order or append), the key is computed from the record image.
  if (m_key_known || !m_order) return m_key;
  ensure_loaded();
  return key_of(*m_order, m_record, m_recno, nullptr);
}

Result<bool> ServerTable::step(Direction direction) {
  // The next row is already in the batch and in the same direction, so no query is needed.
  if (m_batch && m_batch_direction == direction && m_batch_row + 1 < m_batch->rows()) {
    land(m_batch_row + 1);
    return true;
  }
  // Batches grow while a walk goes on in one direction.
  const int limit = m_batch && m_batch_direction == direction
                        ? std::min(m_session.read_ahead(), std::max(kFirstBatch, m_batch_size * 2))
                        : std::min(m_session.read_ahead(), kFirstBatch);
  // Example with read_ahead 500: batches of 8, 16, 32 and so on up to 500. A change of direction
  // starts again at 8 from the current row.
  Result<std::shared_ptr<PgRows>> rows = query_after(direction, limit);
  if (!rows) return rows.error();
  // Nothing lies beyond; the caller decides between the phantom row and BOF.
  if ((*rows)->rows() == 0) return false;
  take_batch(std::move(*rows), direction, limit);
  return true;
}

Result<void> ServerTable::reload_current() {
  // Looks up by recno alone, so a deleted row or one outside the tag's FOR is still found.
  Result<std::shared_ptr<PgRows>> rows = query("goto", "recno = $1", "", {std::to_string(m_recno)}, 1);
  if (!rows) return rows.error();
  const bool bof = m_bof;
  if ((*rows)->rows() == 0) {
    set_phantom(bof);
    return {};
  }
  // A batch of one in the forward direction, so the next skip queries again from here.
  take_batch(std::move(*rows), forward(), 1);
  return {};
}

Result<void> ServerTable::go_to(std::uint32_t recno) {
  if (Result<void> ok = commit(); !ok) return ok;
  drop_batch();
  m_found = false;
  // Record 0 lands on the phantom row with BOF set.
  if (recno == 0) {
    set_phantom(true);
    return {};
  }
  m_recno = recno;
  m_bof = false;
  Result<void> loaded = reload_current();
  // A record number not on the server also ends on the phantom row, with BOF set.
  if (loaded && m_eof) m_bof = true;
  return loaded;
}

Result<void> ServerTable::go_top() {
  if (Result<void> ok = commit(); !ok) return ok;
  drop_batch();
  m_found = false;
  const int limit = std::min(m_session.read_ahead(), kFirstBatch);
  Result<std::shared_ptr<PgRows>> rows = query_edge(forward(), limit);
  if (!rows) return rows.error();
  // Nothing visible in the order: phantom row with both EOF and BOF.
  if ((*rows)->rows() == 0) {
    set_phantom(true);
    return {};
  }
  take_batch(std::move(*rows), forward(), limit);
  m_bof = false;
  return {};
}

Result<void> ServerTable::go_bottom() {
  if (Result<void> ok = commit(); !ok) return ok;
  drop_batch();
  m_found = false;
  // Reading from the far end in the backward direction leaves a batch that a following skip(-1)
  // can continue.
  const Direction back = forward() == Direction::Up ? Direction::Down : Direction::Up;
  const int limit = std::min(m_session.read_ahead(), kFirstBatch);
  Result<std::shared_ptr<PgRows>> rows = query_edge(back, limit);
  if (!rows) return rows.error();
  if ((*rows)->rows() == 0) {
    set_phantom(true);
    return {};
  }
  take_batch(std::move(*rows), back, limit);
  m_bof = false;
  return {};
}

Result<void> ServerTable::skip(long count) {
  if (Result<void> ok = commit(); !ok) return ok;
  m_found = false;
  if (count == 0) {
    if (m_eof) return {};
    // A zero skip on the phantom row does nothing.
    return reload_current();  // Re-reads what other programs wrote.
  }
  m_bof = false;
  const Direction ahead = forward();
  const Direction back = ahead == Direction::Up ? Direction::Down : Direction::Up;
  if (count > 0) {
    // Each pass moves one row. Reaching the end lands on the phantom row with BOF false and drops
    // the rest of the count.
    while (count-- > 0 && !m_eof) {
      Result<bool> moved = step(ahead);
      if (!moved) return moved.error();
      if (!*moved) {
        set_phantom(false);
        break;
      }
    }
    return {};
  }
  // Example: skip(-2) from the phantom row goes to the last row with go_bottom, then steps back
  // once.
  while (count++ < 0) {
    if (m_eof) {
      // From the phantom row one step back is the last row.
      if (Result<void> bottom = go_bottom(); !bottom) return bottom;
      // go_bottom found nothing, so the table has no visible rows: both flags end set.
      if (m_eof) {
        m_bof = true;
        return {};
      }
      continue;
    }
    Result<bool> moved = step(back);
    if (!moved) return moved.error();
    if (!*moved) {
      // Before the first row: stay on the first one with BOF set.
      if (Result<void> top = go_top(); !top) return top;
      m_bof = true;
      return {};
    }
  }
  return {};
}

Result<bool> ServerTable::seek(const Value& key, SeekMode mode) {
  if (!m_order) return table_error(TableErrorCode::NoOrder, m_definition.name + " has no controlling order");
  if (Result<void> ok = commit(); !ok) return ok.error();
  drop_batch();
  std::string text;
  switch (m_order->type) {
    case CdxKeyType::Character:
      // A value of another type leaves text empty. For character keys an empty text from a text
      // value is accepted, and its prefix matches every key.
      if (key.is_text()) text = m_source.stored_text(key.text());
      break;
    case CdxKeyType::Numeric:
      if (key.is_number()) text = cdx_numeric_key(key.number());
      break;
    case CdxKeyType::Date:
      if (key.is_date()) text = cdx_date_key(key.date());
      break;
    case CdxKeyType::Logical:
      if (key.is_logical()) text = key.logical() ? "T" : "F";
      break;
  }
  if (text.empty() && !(m_order->type == CdxKeyType::Character && key.is_text())) {
    return table_error(TableErrorCode::BadValue, m_definition.name + " tag " + m_order->definition.name +
                                                     ": the value sought does not match the tag's key type");
  }
  // A text longer than the key is cut to the key length, as the other programs do.
  if (text.size() > static_cast<std::size_t>(m_order->key_length)) text.resize(static_cast<std::size_t>(m_order->key_length));
  const std::string& k = m_order->column;
  const int limit = std::min(m_session.read_ahead(), kFirstBatch);
  // Ascending: the first entry whose key, over the length sought, is at or after the text. Descending:
  // the first entry, walking down, whose key over that length is at or before it.
  std::string high = text;
  // Padding with the highest byte puts every key with the sought prefix at or below `high`.
  // Example: key length 4, text "AB" gives "AB\xFF\xFF", so "ABZZ" and "AB  " both qualify. NULL
  // keys fail either comparison and drop out.
  high.resize(static_cast<std::size_t>(m_order->key_length), '\xFF');
  Result<std::shared_ptr<PgRows>> rows =
      forward() == Direction::Up
          ? query("seek", "NOT deleted AND " + k + " >= $1::bytea", k + ", recno", {PgConnection::bytea_param(text)}, limit)
          : query("seek", "NOT deleted AND " + k + " <= $1::bytea", k + " DESC, recno DESC",
                  {PgConnection::bytea_param(high)}, limit);
  if (!rows) return rows.error();
  const PgRows& found_rows = **rows;
  // Found when the first entry's key begins with the sought bytes: seeking "SMI" finds "SMITH" but
  // not "SMYTH".
  m_found = found_rows.rows() > 0 && PgConnection::bytea_bytes(found_rows.text(0, 2)).starts_with(text);
  // Exact mode lands on the phantom row on a miss. The other mode stays on the next entry, if
  // there is one.
  if (found_rows.rows() == 0 || (!m_found && mode == SeekMode::Exact)) {
    set_phantom(false);
    return m_found;
  }
  take_batch(std::move(*rows), forward(), limit);
  m_bof = false;
  return m_found;
}

Result<void> ServerTable::set_order(std::string_view tag) {
  if (tag.empty()) {
    m_order = nullptr;
  } else {
    const std::string wanted = upper_ascii(tag);
    const auto it = std::find_if(m_tags.begin(), m_tags.end(), [&](const Tag& t) { return t.definition.name == wanted; });
    if (it == m_tags.end()) return table_error(TableErrorCode::NoOrder, m_definition.name + " has no tag " + wanted);
    m_order = &*it;
  }
  // The batch was read in another order; the row stays where it is.
  ensure_loaded();
  drop_batch();
  // The key under the new tag is computed from the record when next needed.
  m_key_known = false;
  return {};
}

std::string ServerTable::order_name() const { return m_order ? m_order->definition.name : std::string(); }

// ---- Fields ----

bool ServerTable::deleted() const {
  // The phantom row is never deleted.
  if (m_eof) return false;
  ensure_loaded();
  return m_record.bytes[0] == std::byte{'*'};
}

Value ServerTable::get(int pos) const {
  // A bad position throws instead of returning an error.
  if (pos < 1 || pos > field_count()) {
    throw RuntimeError("FieldGet", "SERVER", m_definition.name + " has no field " + std::to_string(pos));
  }
  ensure_loaded();
  const DbfField& field = m_fields[static_cast<std::size_t>(pos - 1)];
  // Memo text lives in record.memos, not in the byte image.
  if (field.is_memo()) return Value(m_record.memos[static_cast<std::size_t>(pos - 1)]);
  return decode_value(field,
                      std::string_view(reinterpret_cast<const char*>(m_record.bytes.data()) + field.offset, field.width),
                      m_definition.code_page);
}

Value ServerTable::get(std::string_view name) const {
  const int pos = field_pos(name);
  if (pos == 0) throw RuntimeError("FieldGet", "SERVER", m_definition.name + " has no field " + std::string(name));
  return get(pos);
}

Result<void> ServerTable::check_change_allowed() const {
  if (!m_open) return table_error(TableErrorCode::Io, m_definition.name + " is closed");
  if (is_read_only()) return table_error(TableErrorCode::ReadOnly, m_definition.name + " is open read-only");
  if (m_eof) return table_error(TableErrorCode::AtEof, m_definition.name + " is at end of file; there is no record to change");
  // In a shared open a change needs the file lock or a lock on this very record. An exclusive open
  // needs neither.
  if (m_options.share == Share::Shared && !m_file_locked && m_locked_record != m_recno) {
    return table_error(TableErrorCode::NotLocked,
                       "record " + std::to_string(m_recno) + " of " + m_definition.name + " is not locked");
  }
  return {};
}

void ServerTable::prepare_change() {
  ensure_loaded();
  // The first change saves the before image for discard_changes; later changes keep that first
  // one.
  if (!m_dirty) {
    m_before = m_record;
    m_dirty = true;
  }
}

Result<void> ServerTable::put(int pos, const Value& value) {
  if (pos < 1 || pos > field_count()) {
    throw RuntimeError("FieldPut", "SERVER", m_definition.name + " has no field " + std::to_string(pos));
  }
  if (Result<void> ok = check_change_allowed(); !ok) return ok;
  const std::size_t index = static_cast<std::size_t>(pos - 1);
  const DbfField& field = m_fields[index];
  if (field.is_memo()) {
    // Only 'M' memos can be written; other memo-like types refuse.
    if (field.type != 'M') return table_error(TableErrorCode::BadValue, "field " + field.name + " is read-only here");
    if (!value.is_text() && !value.is_empty()) {
      return table_error(TableErrorCode::BadValue, "field " + field.name + ": a memo field takes text");
    }
    prepare_change();
    // What a memo file would give back: characters the code page lacks read as "?".
    m_record.memos[index] = decode_text(m_definition.code_page, encode_text(m_definition.code_page, value.text()));
    return {};
  }
  const bool was_dirty = m_dirty;
  prepare_change();
  Result<void> ok = encode_value(field, value, m_definition.code_page,
                                 std::span<std::byte>(m_record.bytes).subspan(field.offset, field.width));
  // A failed encode restores the dirty flag, so a failed first put does not start a pending write.
  if (!ok) m_dirty = was_dirty;
  return ok;
}

Result<void> ServerTable::put(std::string_view name, const Value& value) {
  const int pos = field_pos(name);
  if (pos == 0) throw RuntimeError("FieldPut", "SERVER", m_definition.name + " has no field " + std::string(name));
  return put(pos, value);
}

Result<void> ServerTable::delete_record() {
  if (Result<void> ok = check_change_allowed(); !ok) return ok;
  prepare_change();
  m_record.bytes[0] = std::byte{'*'};
  return {};
}

Result<void> ServerTable::recall() {
  if (Result<void> ok = check_change_allowed(); !ok) return ok;
  prepare_change();
  m_record.bytes[0] = std::byte{' '};
  return {};
}

// One UPDATE by recno writes the deleted flag, every field and every tag key column. Example: two
// fields and one tag give $1 recno, $2 deleted, $3 and $4 fields, $5 the key.
Result<void> ServerTable::commit() {
  if (!m_dirty || !m_open) return {};
  std::vector<PgParam> params;
  params.reserve(2 + m_fields.size() + m_tags.size());
  params.push_back(std::to_string(m_recno));
  params.push_back(std::string(m_record.bytes[0] == std::byte{'*'} ? "t" : "f"));
  std::string sql = "UPDATE " + m_sql_table + " SET deleted = $2";
  for (std::size_t i = 0; i < m_fields.size(); ++i) {
    params.push_back(server_field_param(m_fields[i], m_definition.code_page, m_record, i));
    sql += ", " + PgConnection::quote(m_fields[i].name) + " = $" + std::to_string(params.size());
  }
  std::string order_key;
  for (const Tag& tag : m_tags) {
    bool in_order = true;
    std::string key = key_of(tag, m_record, m_recno, &in_order);
    // A row outside a tag's FOR gets NULL, which the navigation queries skip.
    params.push_back(in_order ? PgParam(PgConnection::bytea_param(key)) : std::nullopt);
    sql += ", " + tag.column + " = $" + std::to_string(params.size());
    // The controlling tag's new key is kept so walks continue from the record's new position.
    if (&tag == m_order) order_key = std::move(key);
  }
  sql += " WHERE recno = $1";
  Result<PgRows> done = m_session.connection().run_prepared("u#" + m_definition.name, sql, params);
  if (!done) return server_error(done.error(), "writing record " + std::to_string(m_recno));
  // No row updated means another program removed the record.
  if (done->affected() != 1) {
    return table_error(TableErrorCode::Io,
                       m_definition.name + ": record " + std::to_string(m_recno) + " is no longer on the server");
  }
  m_dirty = false;
  m_is_new = false;
  drop_batch();  // The row may have moved in the order; walks go on from its new key.
  m_key = std::move(order_key);
  m_key_known = m_order != nullptr;
  return {};
}

void ServerTable::discard_changes() {
  if (!m_dirty) return;
  if (m_is_new) {
    // The appended row still has to be written once, so it stays dirty with blank values.
    m_record = m_blank;  // Still to be written once, as the blank row it was appended as.
    return;
  }
  m_record = m_before;
  m_dirty = false;
}

Result<void> ServerTable::append() {
  if (!m_open) return table_error(TableErrorCode::Io, m_definition.name + " is closed");
  if (is_read_only()) return table_error(TableErrorCode::ReadOnly, m_definition.name + " is open read-only");
  if (Result<void> ok = commit(); !ok) return ok;
  drop_batch();
  m_found = false;
  // A shared open without the file lock locks each appended record. An exclusive or file-locked
  // table needs no extra lock.
  const bool needs_lock = m_options.share == Share::Shared && !m_file_locked;
  if (needs_lock) {
    // A shared hold on the file item coexists with other appenders and record lockers but fails
    // against a file lock.
    release_record_lock();
    // A program holding the file lock keeps appends out.
    if (!m_session.try_lock(this, m_lock_space, kFileLockItem, ServerSession::LockMode::Shared)) {
      return table_error(TableErrorCode::Locked, m_definition.name + ": another program holds the file lock");
    }
  }
  // The counter row serialises appenders: each gets the next number, and the row and the count
  // are stored together or not at all.
  const std::string sql =
      "WITH n AS (UPDATE qv_catalogue_tables SET last_recno = GREATEST(last_recno, (SELECT coalesce(max(recno), 0) FROM " +
      m_sql_table + ")) + 1 WHERE name = $1 RETURNING last_recno) INSERT INTO " + m_sql_table +
      " (recno) SELECT last_recno FROM n RETURNING recno";
  // The new number is the larger of the counter and the highest recno, plus one: counter 10 and
  // highest recno 12 give 13. The row is inserted with only its recno set.
  Result<PgRows> added = m_session.connection().run_prepared("a#" + m_definition.name, sql, {m_definition.name});
  // No row back means the UPDATE matched no catalogue entry, so nothing was inserted. The shared
  // file item is given back first.
  if (!added || added->rows() != 1) {
    if (needs_lock) m_session.unlock(this, m_lock_space, kFileLockItem);
    if (!added) return server_error(added.error(), "appending a record");
    return table_error(TableErrorCode::Io, m_definition.name + ": the catalogue has no row for the table");
  }
  const std::uint32_t recno = to_recno(added->text(0, 0));
  if (needs_lock) {
    // The new record is locked as lock_record would lock it. The row already exists on the server
    // even if this fails.
    if (!m_session.try_lock(this, m_lock_space, static_cast<std::int32_t>(recno), ServerSession::LockMode::Exclusive)) {
      m_session.unlock(this, m_lock_space, kFileLockItem);
      return table_error(TableErrorCode::Locked, m_definition.name + ": record " + std::to_string(recno) + " is locked");
    }
    m_locked_record = recno;
  }
  m_last_rec = std::max(m_last_rec, recno);
  m_recno = recno;
  m_record = m_blank;
  m_before = m_blank;
  m_loaded = true;
  m_key_known = false;
  m_eof = m_bof = false;
  // The row's keys reach the server at its first commit, with the values the caller puts in.
  m_is_new = true;
  // Dirty even while unchanged, so the first commit writes the tag keys of the blank row.
  m_dirty = true;
  return {};
}

// ---- Locks ----

void ServerTable::release_record_lock() {
  // Releases the record item and the shared file item taken with it, unless the table holds the
  // file lock. m_locked_record is cleared in every case.
  if (m_locked_record != 0 && m_options.share == Share::Shared) {
    m_session.unlock(this, m_lock_space, static_cast<std::int32_t>(m_locked_record));
    if (!m_file_locked) m_session.unlock(this, m_lock_space, kFileLockItem);
  }
  m_locked_record = 0;
}

bool ServerTable::lock_record(std::uint32_t recno) {
  if (!m_open || recno == 0) return false;
  // An exclusive open or a held file lock only notes the record; no server lock is taken.
  if (m_options.share == Share::Exclusive || m_file_locked) {
    m_locked_record = recno;
    return true;
  }
  if (is_read_only()) return false;
  if (m_locked_record == recno) return true;
  // Pending changes are committed before moving to another record; a failed commit refuses the
  // lock. Only one record lock is held at a time.
  if (!commit()) return false;
  release_record_lock();
  // A record lock shares the table's file lock item, so a file lock excludes every record lock.
  if (!m_session.try_lock(this, m_lock_space, kFileLockItem, ServerSession::LockMode::Shared)) return false;
  if (!m_session.try_lock(this, m_lock_space, static_cast<std::int32_t>(recno), ServerSession::LockMode::Exclusive)) {
    // The shared file item is given back when the record itself is taken.
    m_session.unlock(this, m_lock_space, kFileLockItem);
    return false;
  }
  m_locked_record = recno;
  // Another program may have changed the row just before releasing it.
  if (recno == m_recno && !m_eof && !m_dirty) (void)reload_current();
  return true;
}

bool ServerTable::lock_file() {
  if (!m_open) return false;
  if (m_options.share == Share::Exclusive || m_file_locked) return true;
  if (is_read_only() || !commit()) return false;
  release_record_lock();
  // An exclusive hold on item 0 conflicts with any shared holder, so it fails while any record
  // lock or append is held elsewhere.
  if (!m_session.try_lock(this, m_lock_space, kFileLockItem, ServerSession::LockMode::Exclusive)) return false;
  m_file_locked = true;
  // Re-reads the row in case another program changed it before the lock was granted.
  if (!m_eof && !m_dirty) (void)reload_current();
  return true;
}

bool ServerTable::is_locked(std::uint32_t recno) const {
  // Reports this table's own view only; the server is not asked.
  return m_options.share == Share::Exclusive || m_file_locked || (recno != 0 && recno == m_locked_record);
}

Result<void> ServerTable::unlock() {
  if (Result<void> ok = commit(); !ok) return ok;
  release_record_lock();
  if (m_file_locked) m_session.unlock(this, m_lock_space, kFileLockItem);
  m_file_locked = false;
  return {};
}

namespace {

// A value in COPY's text format: backslash, tab and line breaks escaped, \N for NULL.
void append_copy_value(const PgParam& value, std::string& out) {
  if (!value) {
    // NULL becomes \N. Text is escaped, so a tab inside a value is written as backslash and t.
    out += "\\N";
    return;
  }
  for (const char c : *value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
}

}  // namespace

Result<std::uint32_t> ServerTable::load_rows(const std::function<Result<bool>(ServerRecord& record)>& next) {
  // Rows are numbered from 1 by count, so the table must be open exclusively.
  if (m_options.share != Share::Exclusive) {
    return table_error(TableErrorCode::Busy, m_definition.name + ": rows are loaded into a table open exclusively");
  }
  // The column order here matches the order in which each row's values are appended below.
  std::string sql = "COPY " + m_sql_table + " (recno, deleted";
  for (const DbfField& field : m_fields) sql += ", " + PgConnection::quote(field.name);
  for (const Tag& tag : m_tags) sql += ", " + tag.column;
  sql += ") FROM STDIN";
  std::uint32_t count = 0;
  ServerRecord record = m_blank;
  Result<void> copied = m_session.connection().copy_in(sql, [&](std::string& buffer) -> Result<bool> {
    // Rows go in chunks of about 256 KB.
    while (buffer.size() < 256 * 1024) {
      // Each row starts from the blank image so no value leaks from the previous row.
      record = m_blank;
      Result<bool> more = next(record);
      if (!more) return more.error();
      // The lambda returns true when the buffer filled and more rows may follow, and false once
      // `next` reports no more rows.
      if (!*more) return false;
      ++count;
      buffer += std::to_string(count);
      buffer += record.bytes[0] == std::byte{'*'} ? "\tt" : "\tf";
      for (std::size_t i = 0; i < m_fields.size(); ++i) {
        buffer.push_back('\t');
        append_copy_value(server_field_param(m_fields[i], m_definition.code_page, record, i), buffer);
      }
      for (const Tag& tag : m_tags) {
        bool in_order = true;
        // The key is computed with the row's new number as recno.
        const std::string key = key_of(tag, record, count, &in_order);
        buffer.push_back('\t');
        append_copy_value(in_order ? PgParam(PgConnection::bytea_param(key)) : std::nullopt, buffer);
      }
      buffer.push_back('\n');
    }
    return true;
  });
  if (!copied) return server_error(copied.error(), "loading rows");
  // The counter is set to the row count so later appends go on after the loaded rows.
  if (Result<void> ok = set_server_last_recno(m_session.connection(), m_definition.name, count); !ok) {
    return server_error(ok.error(), "setting the row count");
  }
  (void)m_session.connection().run("ANALYZE " + m_sql_table);
  if (Result<void> top = go_top(); !top) return top.error();
  return count;
}

Result<std::unique_ptr<OrderScope>> ServerTable::order_scope(const Value&, const Value&, std::string_view) {
  return std::unique_ptr<OrderScope>();
}

}  // namespace data

/*
 * Implements the grid cursor over a WDBTable handle. set_order, set_scope and clear_scope all end
 * in renew_scope, which asks the table for a fresh OrderScope; a null scope means physical order.
 * Moves go through load and step, and each row loaded is counted in m_rows_read. step undoes any
 * move that leaves the scope. land recovers from a start row outside the scope by trying its
 * neighbours. Failed table results become data::RuntimeError through check.
 */
#include "ui/browse_cursor.h"

#include <algorithm>

#include "base/runtime_error.h"

namespace ui {

template <typename T>
T BrowseCursor::check(data::Result<T> result, std::string_view operation) {
  // A failure becomes a RuntimeError tagged BROWSE. Its message is the table name followed by the
  // table's error text.
  if (!result) throw data::RuntimeError(std::string(operation), "BROWSE", m_table->Name + ": " + result.error().text);
  return std::move(*result);
}

void BrowseCursor::check(data::Result<void> result, std::string_view operation) {
  if (!result) throw data::RuntimeError(std::string(operation), "BROWSE", m_table->Name + ": " + result.error().text);
}

// Starts from the order the handle already has, so constructing the cursor also builds its scope.
BrowseCursor::BrowseCursor(data::WDBTable& table) : m_table(&table) { set_order(table.table().order_name()); }

void BrowseCursor::set_order(std::string_view tag) {
  m_table->set_order(tag);
  // The name is read back from the table, so order() reports what the table actually took.
  m_order_name = m_table->table().order_name();
  renew_scope();
}

void BrowseCursor::set_scope(const data::Value& top, const data::Value& bottom) {
  m_has_scope = true;
  m_top = top;
  m_bottom = bottom;
  renew_scope();
}

void BrowseCursor::clear_scope() {
  m_has_scope = false;
  m_top = {};
  m_bottom = {};
  renew_scope();
}

void BrowseCursor::renew_scope() {
  // Because the scope is reset first, a throwing check leaves m_scope null, which is_indexed reads
  // as physical order.
  m_scope.reset();
  const data::Value none;
  m_scope = check(m_table->table().order_scope(m_has_scope ? m_top : none, m_has_scope ? m_bottom : none,
                                               m_table->Name),
                  "SET_SCOPE");
}

bool BrowseCursor::in_scope() {
  // In physical order, every row that is neither deleted nor at EOF counts as in scope.
  if (!is_indexed()) return !m_table->Eof() && !m_table->table().deleted();
  return check(m_scope->contains_current(), "BROWSE");
}

std::uint32_t BrowseCursor::navigation_edge(bool at_end) { return check(m_scope->edge(at_end), at_end ? "GoBottom" : "GoTop"); }

void BrowseCursor::load(std::uint32_t recno) {
  m_table->GoTo(recno);
  ++m_rows_read;
}

void BrowseCursor::go_eof() { m_table->GoTo(m_table->LastRec() + 1); }

bool BrowseCursor::step(long direction) {
  const std::uint32_t from = m_table->RecNo();
  m_table->Skip(direction);
  ++m_rows_read;
  // A move that runs off either end or out of the scope is undone by reloading the start row. That
  // reload counts as another read.
  if (m_table->Eof() || (direction < 0 && m_table->Bof()) || !in_scope()) {
    load(from);
    return false;
  }
  return true;
}

bool BrowseCursor::land(std::uint32_t recno, bool forwards) {
  load(recno);
  if (in_scope()) return true;
  // Only the immediate neighbour on each side is tried, the preferred direction first. Otherwise
  // the handle is parked at EOF.
  if (step(forwards ? 1 : -1) || step(forwards ? -1 : 1)) return true;
  go_eof();
  return false;
}

bool BrowseCursor::go_top() {
  if (!is_indexed()) {
    m_table->GoTop();
    ++m_rows_read;
    return !m_table->Eof();
  }
  const std::uint32_t edge = navigation_edge(false);
  if (edge == 0) {
    go_eof();
    return false;
  }
  return land(edge, true);
}

bool BrowseCursor::go_bottom() {
  if (!is_indexed()) {
    m_table->GoBottom();
    ++m_rows_read;
    return !m_table->Eof();
  }
  const std::uint32_t edge = navigation_edge(true);
  if (edge == 0) {
    go_eof();
    return false;
  }
  return land(edge, false);
}

long BrowseCursor::skip(long count) {
  if (m_table->Eof()) return 0;
  const long direction = count < 0 ? -1 : 1;
  long moved = 0;
  while (moved != count && step(direction)) moved += direction;
  return moved;
}

bool BrowseCursor::go_to_record(std::uint32_t recno) {
  if (recno == 0 || recno > m_table->LastRec()) return false;
  const std::uint32_t from = m_table->RecNo();
  load(recno);
  if (in_scope()) return true;
  // Restores the previous row when it was a real record. A handle that had been at EOF is parked
  // at EOF again.
  if (from <= m_table->LastRec()) load(from);
  else go_eof();
  return false;
}

bool BrowseCursor::seek(const data::Value& key) {
  if (!is_indexed()) return go_top();
  m_table->Seek(key, true);
  ++m_rows_read;
  if (!m_table->Eof() && in_scope()) return true;
  // Before the scope: its first row; after it: its last.
  if (!m_table->Eof() && check(m_scope->is_current_below(), "Seek")) return descending() ? go_bottom() : go_top();
  return descending() ? go_top() : go_bottom();
}

long BrowseCursor::row_count() {
  if (!is_indexed()) return static_cast<long>(m_table->LastRec());
  return check(m_scope->count(), "NMAXREC");
}

long BrowseCursor::position() {
  if (m_table->Eof()) return 0;
  if (!is_indexed()) return static_cast<long>(m_table->RecNo());
  return check(m_scope->position_of_current(), "NCURREC");
}

bool BrowseCursor::go_to_position(long wanted) {
  if (!is_indexed()) {
    if (m_table->LastRec() == 0) return false;
    // Example with 40 records: 0 goes to record 1 and 99 goes to record 40.
    wanted = std::clamp(wanted, 1L, static_cast<long>(m_table->LastRec()));
    return land(static_cast<std::uint32_t>(wanted), true);
  }
  // A recno of 0 means the scope has no row, and the handle is parked at EOF.
  const std::uint32_t recno = check(m_scope->record_at(wanted), "NCURREC");
  if (recno == 0) {
    go_eof();
    return false;
  }
  return land(recno, true);
}

}  // namespace ui

/*
 * Keeps the numbered work areas and the number of the current one; each slot owns one table and
 * its upper-cased alias. open() and open_in() open a local table, and adopt_in() takes one already
 * opened. All three check the alias against the other areas, close whatever the area held, store
 * the table and select the area. close() and close_all() release tables, while the lookups only
 * read the slots.
 */
#include "data/work_areas.h"

#include "base/name_case.h"
#include "base/runtime_error.h"
#include "data/local_table.h"

namespace data {
Result<int> WorkAreas::open(const std::filesystem::path& path, const TableOpenOptions& options,
                            std::string_view alias) {
  const int area = lowest_free();
  // lowest_free() returns 0 only when all 250 areas hold a table.
  if (area == 0) return table_error(TableErrorCode::Io, "every work area is in use");
  return open_in(area, path, options, alias);
}

Result<int> WorkAreas::open_in(int area, const std::filesystem::path& path, const TableOpenOptions& options,
                               std::string_view alias) {
  if (area < 1 || area > kMaxWorkAreas) {
    return table_error(TableErrorCode::Io, "work area " + std::to_string(area) + " does not exist");
  }
  const std::string name = upper_ascii(alias.empty() ? path.stem().string() : alias);
  const int holder = find_alias(name);
  // An alias already held by this same area is allowed, so reopening an area under its current
  // alias works.
  if (holder != 0 && holder != area) {
    return table_error(TableErrorCode::Io,
                       "alias " + name + " is already in use in work area " + std::to_string(holder));
  }
  // The old table is closed before the new open, so when the open then fails the area is left free
  // rather than holding its former table.
  if (Result<void> closed = close(area); !closed) return closed.error();
  Result<std::unique_ptr<LocalTable>> table = LocalTable::open(path, options);
  if (!table) return table.error();
  m_slots[area].table = std::move(*table);
  m_slots[area].alias = name;
  m_current = area;
  return area;
}

Result<int> WorkAreas::adopt_in(int area, std::unique_ptr<Table> table, std::string_view alias) {
  if (area < 1 || area > kMaxWorkAreas) {
    return table_error(TableErrorCode::Io, "work area " + std::to_string(area) + " does not exist");
  }
  const std::string name = upper_ascii(alias.empty() ? table->path().stem().string() : alias);
  const int holder = find_alias(name);
  if (holder != 0 && holder != area) {
    return table_error(TableErrorCode::Io,
                       "alias " + name + " is already in use in work area " + std::to_string(holder));
  }
  if (Result<void> closed = close(area); !closed) return closed.error();
  m_slots[area].table = std::move(table);
  m_slots[area].alias = name;
  m_current = area;
  return area;
}

Result<void> WorkAreas::close(int area) {
  if (area < 1 || area > kMaxWorkAreas || !m_slots[area].table) return {};
  Slot& slot = m_slots[area];
  Result<void> closed = slot.table->close();
  // The slot is emptied even when the table's close reports an error; that error is only passed
  // back.
  slot.table.reset();
  slot.alias.clear();
  return closed;
}

void WorkAreas::close_all() {
  for (int area = 1; area <= kMaxWorkAreas; ++area) (void)close(area);
}

void WorkAreas::select(int area) {
  // An out-of-range number is ignored and the current area stays as it was.
  if (area >= 1 && area <= kMaxWorkAreas) m_current = area;
}

int WorkAreas::find_alias(std::string_view alias) const {
  const std::string name = upper_ascii(alias);
  for (int area = 1; area <= kMaxWorkAreas; ++area) {
    if (m_slots[area].table && m_slots[area].alias == name) return area;
  }
  return 0;
}

int WorkAreas::lowest_free() const {
  for (int area = 1; area <= kMaxWorkAreas; ++area) {
    if (!m_slots[area].table) return area;
  }
  return 0;
}

Table* WorkAreas::table(int area) const {
  if (area < 1 || area > kMaxWorkAreas) return nullptr;
  return m_slots[area].table.get();
}

Table& WorkAreas::current_table() const {
  Table* table = this->table(m_current);
  if (!table)
    throw RuntimeError("work area", "DBF", "work area " + std::to_string(m_current) + " is not in use");
  return *table;
}

const std::string& WorkAreas::alias(int area) const {
  static const std::string kNone;
  // A static empty string gives callers a reference that stays valid for an out-of-range area.
  return area >= 1 && area <= kMaxWorkAreas ? m_slots[area].alias : kNone;
}

}  // namespace data

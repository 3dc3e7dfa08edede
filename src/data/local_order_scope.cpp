/*
 * Restricts a table's index order to the keys between a top and a bottom value and answers
 * positional questions about that range: its end records, its row count, the current row's place
 * and the record at a given place. make turns top and bottom into key bytes, swapped for a
 * descending order so that m_low stays the lower bound in storage order. bounds finds the first
 * and last index entries in the range. Counts and positions are exact when within kExactReach
 * entries of an end, and estimated from index fractions otherwise. Each question runs under
 * answer, so any failed index read inside it becomes that question's Error.
 */
#include "data/local_order_scope.h"

#include <algorithm>
#include <cmath>

#include "data/xbase/cdx_key_positions.h"

namespace data {

namespace {

// The largest uint32 record number. A lower_bound at a key with this recno lands after every entry
// of that key.
constexpr std::uint32_t kLastRecno = 0xFFFFFFFF;

// A failed read of the index on the way through one question; the question answers its error.
struct IndexFailure {
  Error error;
};

// Unwraps a Result or throws IndexFailure, which the enclosing answer catches and returns as the
// question's Error.
template <typename T>
T take(Result<T> result) {
  if (!result) throw IndexFailure{result.error()};
  return std::move(*result);
}

// Runs one question of the scope, turning a failed index read into its result.
template <typename F>
auto answer(F&& question) -> Result<decltype(question())> {
  try {
    return question();
  } catch (const IndexFailure& failure) {
    return failure.error;
  }
}

}  // namespace

Result<std::unique_ptr<LocalOrderScope>> LocalOrderScope::make(DbfTable& table, CdxTableOrder& order,
                                                               const Value& top, const Value& bottom,
                                                               std::string_view alias) {
  auto scope = std::make_unique<LocalOrderScope>(table, order, alias);
  std::string low;
  std::string high;
  // An empty top leaves m_low empty, which key_in_scope and bounds treat as having no lower bound.
  if (!top.is_empty()) {
    Result<std::string> bytes = order.seek_bytes(top, scope->m_source);
    if (!bytes) return bytes.error();
    low = std::move(*bytes);
  }
  if (!bottom.is_empty()) {
    Result<std::string> bytes = order.seek_bytes(bottom, scope->m_source);
    if (!bytes) return bytes.error();
    high = std::move(*bytes);
  }
  // In a descending order top is the larger key, so the swap keeps m_low as the lower bound in
  // storage order.
  if (scope->is_descending()) std::swap(low, high);
  scope->m_low = std::move(low);
  scope->m_high = std::move(high);
  // An empty bottom is the prefix every key begins with: no upper bound.
  scope->m_has_high = !scope->m_high.empty();
  return scope;
}

LocalOrderScope::LocalOrderScope(DbfTable& table, CdxTableOrder& order, std::string_view alias)
    : m_table(table), m_order(order), m_source(table, std::string(alias)) {}

bool LocalOrderScope::key_in_scope(std::string_view key) const {
  // Compares only a prefix as long as the bound. With m_low "AB", the key "ABZZ" passes and "AAZZ"
  // fails.
  if (!m_low.empty() && key.substr(0, m_low.size()) < std::string_view(m_low)) return false;
  if (m_has_high && key.substr(0, m_high.size()) > std::string_view(m_high)) return false;
  return true;
}

// Loads the current record into m_source before building its key. An empty result means entry_key
// refused the row.
std::string LocalOrderScope::current_key() {
  m_source.set_record(m_table.record_bytes(), m_table.rec_no());
  std::string key;
  if (!m_order.entry_key(m_source, key)) return {};
  return key;
}

Result<bool> LocalOrderScope::contains_current() {
  if (m_table.eof() || m_table.deleted()) return false;
  // A row its order's FOR condition leaves out is not in the scope either.
  const std::string key = current_key();
  return !key.empty() && key_in_scope(key);
}

Result<bool> LocalOrderScope::is_current_below() {
  const std::string key = current_key();
  // Only the lower bound is checked; when there is no lower bound, nothing counts as below.
  return !m_low.empty() && key.substr(0, m_low.size()) < m_low;
}

Result<LocalOrderScope::Bounds> LocalOrderScope::bounds() {
  return answer([&] {
    CdxTag& tag = m_order.tag();
    Bounds b;
    // The low bound is padded with '\0' and recno 0, so the search lands on the first entry whose
    // prefix is at least m_low.
    b.first = m_low.empty() ? take(tag.first()) : take(tag.lower_bound(padded_key(m_low, tag.key_length(), '\0'), 0));
    if (!m_has_high) {
      b.last = take(tag.last());
    } else {
      // The high bound is padded with 0xFF and kLastRecno, which finds the first entry past every
      // key starting with m_high. Its predecessor is the last entry in scope, or the tag's last
      // entry when nothing follows.
      const CdxTag::Position after = take(tag.lower_bound(padded_key(m_high, tag.key_length(), '\xFF'), kLastRecno));
      b.last = after.valid() ? take(tag.prev(after)) : take(tag.last());
    }
    // Also empty when the ends cross, i.e. no key lies between the bounds; a default Bounds has an
    // invalid first.
    const bool is_empty = !b.first.valid() || !b.last.valid() || !key_in_scope(b.first.key()) ||
                          !key_in_scope(b.last.key()) ||
                          std::pair(b.first.key(), b.first.recno()) > std::pair(b.last.key(), b.last.recno());
    return is_empty ? Bounds{} : b;
  });
}

Result<std::uint32_t> LocalOrderScope::edge(bool at_end) {
  Result<Bounds> b = bounds();
  if (!b) return b.error();
  // For a descending order the navigational end is the storage first and vice versa, hence the XOR
  // via !=.
  const CdxTag::Position& at = at_end != is_descending() ? b->last : b->first;
  return at.valid() ? at.recno() : 0u;
}

Result<long> LocalOrderScope::estimated_count(const Bounds& b) {
  return answer([&] {
    KeyPositions positions(m_order.tag());
    const double entries = take(positions.estimated_entries());
    const double low = take(positions.fraction_before(b.first.key(), b.first.recno()));
    const double high = take(positions.fraction_before(b.last.key(), b.last.recno()));
    // Adds 1 because both ends are inclusive: fractions 0.2 and 0.5 of 1000 entries give 301.
    return std::lround((high - low) * entries) + 1;
  });
}

Result<bool> LocalOrderScope::is_within_reach(const CdxTag::Position& from, const CdxTag::Position& to) {
  return answer([&] {
    KeyPositions positions(m_order.tag());
    const double entries = take(positions.estimated_entries());
    const double low = take(positions.fraction_before(from.key(), from.recno()));
    const double high = take(positions.fraction_before(to.key(), to.recno()));
    return (high - low) * entries <= kExactReach;
  });
}

Result<std::optional<long>> LocalOrderScope::exact_count(const CdxTag::Position& from, const CdxTag::Position& to) {
  return answer([&]() -> std::optional<long> {
    if (!take(is_within_reach(from, to))) return std::nullopt;
    KeyPositions positions(m_order.tag());
    return take(positions.count_between(from, to, kExactLeaves));
  });
}

Result<long> LocalOrderScope::count(const Bounds& b) {
  return answer([&] {
    if (!b.first.valid()) return 0L;
    // The count is exact when the ends are within reach. Otherwise it is the estimate, never below
    // 1, since valid bounds hold at least one row.
    if (std::optional<long> exact = take(exact_count(b.first, b.last))) return *exact;
    return std::max(take(estimated_count(b)), 1L);
  });
}

Result<long> LocalOrderScope::count() {
  return answer([&] { return take(count(take(bounds()))); });
}

Result<long> LocalOrderScope::position_of_current() {
  return answer([&] {
    const std::string key = current_key();
    if (key.empty()) return 0L;
    const std::uint32_t recno = m_table.rec_no();
    const Bounds b = take(bounds());
    if (!b.first.valid()) return 0L;
    CdxTag& tag = m_order.tag();
    const CdxTag::Position at = take(tag.lower_bound(key, recno));
    if (!at.valid()) return 0L;
    const bool descending = is_descending();
    // Counted from the near end of the scope when it is within reach, in the order's own direction.
    const std::optional<long> before = take(descending ? exact_count(at, b.last) : exact_count(b.first, at));
    if (before) return *before;
    const long rows = take(count(b));
    const std::optional<long> after = take(descending ? exact_count(b.first, at) : exact_count(at, b.last));
    // When counted exactly from the far end, with 500 rows and the row 3rd from the end, the
    // result is 500 − 3 + 1 = 498.
    if (after) return std::max(rows - *after + 1, 1L);
    KeyPositions positions(tag);
    const double entries = take(positions.estimated_entries());
    const double low = take(positions.fraction_before(b.first.key(), b.first.recno()));
    const double here = take(positions.fraction_before(key, recno));
    // Falls back to index fractions, mirrored for a descending order, and clamps the result into
    // 1..rows.
    long in_storage = std::lround((here - low) * entries) + 1;
    if (descending) in_storage = rows - in_storage + 1;
    return std::clamp(in_storage, 1L, std::max(rows, 1L));
  });
}

Result<std::uint32_t> LocalOrderScope::record_at(long wanted) {
  return answer([&] {
    const Bounds b = take(bounds());
    if (!b.first.valid()) return 0u;
    const long rows = take(count(b));
    // A wanted value of 0 or below gives the first row, and one past the count gives the last.
    wanted = std::clamp(wanted, 1L, std::max(rows, 1L));
    const bool descending = is_descending();
    const CdxTag::Position& nav_first = descending ? b.last : b.first;
    const CdxTag::Position& nav_last = descending ? b.first : b.last;
    KeyPositions positions(m_order.tag());
    std::optional<CdxTag::Position> at;
    // Walks exactly from whichever navigational end is within kExactReach, trying the first end
    // before the last.
    if (wanted - 1 <= kExactReach) at = take(positions.advance(nav_first, wanted - 1, !descending, kExactLeaves));
    if (!at && rows - wanted <= kExactReach)
      at = take(positions.advance(nav_last, rows - wanted, descending, kExactLeaves));
    if (!at) {
      const double entries = take(positions.estimated_entries());
      const double low = take(positions.fraction_before(b.first.key(), b.first.recno()));
      // Converts to storage order: when descending with 100 rows, wanted 1 becomes entry 100.
      const long in_storage = descending ? rows - wanted + 1 : wanted;
      at = take(positions.entry_at(low + static_cast<double>(in_storage - 1) / std::max(entries, 1.0)));
    }
    // A walk or estimate can leave the scope. Below m_low it falls back to the first bound,
    // otherwise to the last.
    if (!at->valid() || !key_in_scope(at->key())) {
      // Past an end of the scope: the end it ran into.
      const bool is_low = at->valid() && at->key().substr(0, m_low.size()) < std::string_view(m_low);
      at = is_low ? b.first : b.last;
    }
    return at->recno();
  });
}

}  // namespace data

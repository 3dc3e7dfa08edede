#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"
#include "data/order_scope.h"
#include "data/xbase/cdx_record_source.h"
#include "data/xbase/cdx_table_order.h"
#include "data/xbase/dbf_table.h"

namespace data {

// A scope of one tag of a table's production index (CDX), read from the tag's pages: the ends of
// the range by two descents, counts leaf by leaf within kExactLeaves leaves of either end and
// estimated from the pages above the leaves further in, so a scroll position costs a few hundred
// index pages at most.
class LocalOrderScope final : public OrderScope {
 public:
  // Scopes spanning up to this many index leaves (some 25,000 rows) are counted exactly.
  static constexpr int kExactLeaves = 256;
  // Rows between two places, by estimate, below which they are counted rather than estimated.
  static constexpr long kExactReach = 20000;

  // Fails when `top` or `bottom` does not fit the tag's key (a number for a text key).
  // Requires: `table` and `order` outlive the scope.
  static Result<std::unique_ptr<LocalOrderScope>> make(DbfTable& table, CdxTableOrder& order, const Value& top,
                                                       const Value& bottom, std::string_view alias);

  LocalOrderScope(DbfTable& table, CdxTableOrder& order, std::string_view alias);

  bool is_descending() const override { return m_order.tag().header().descending; }
  Result<bool> contains_current() override;
  Result<bool> is_current_below() override;
  Result<std::uint32_t> edge(bool at_end) override;
  Result<long> count() override;
  Result<long> position_of_current() override;
  Result<std::uint32_t> record_at(long wanted) override;

 private:
  struct Bounds {
    CdxTag::Position first;  // In storage order; invalid when the scope is empty.
    CdxTag::Position last;
  };

  bool key_in_scope(std::string_view key) const;
  // The current row's key; empty when its FOR condition leaves it out.
  std::string current_key();
  Result<Bounds> bounds();
  Result<long> estimated_count(const Bounds& bounds);
  Result<bool> is_within_reach(const CdxTag::Position& from, const CdxTag::Position& to);
  // Entries from `from` to `to` counted leaf by leaf, when they are within reach.
  Result<std::optional<long>> exact_count(const CdxTag::Position& from, const CdxTag::Position& to);
  Result<long> count(const Bounds& bounds);

  DbfTable& m_table;
  CdxTableOrder& m_order;
  CdxRecordSource m_source;
  std::string m_low;  // Storage-order bounds as key bytes; empty: unbounded.
  std::string m_high;
  bool m_has_high = false;
};

}  // namespace data

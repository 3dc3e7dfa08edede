#pragma once

#include <cstdint>

#include "base/result.h"

namespace data {

// The rows of one order whose keys lie in a range (the scope of a grid), and where rows sit in it,
// so that a grid over a table of any size can count its rows, place its scroll bar and jump to a
// scroll position without reading the rows in between.
//
// Positions are in the order's own direction (a descending order counts from its greatest key) and
// count the order's entries, deleted rows among them (the suite packs them away). Near either end
// of the scope they are exact; far inside a large scope they may be estimates. Another program's
// change between two calls shows in the second. Failures of the storage are results.
class OrderScope {
 public:
  virtual ~OrderScope() = default;

  virtual bool is_descending() const = 0;
  // Whether the table's current row is a row of the scope: not at EOF, not deleted, in the order
  // (its FOR condition holds) and its key within the range.
  virtual Result<bool> contains_current() = 0;
  // Whether the current row's key sorts before the low end of the range (in ascending key order).
  virtual Result<bool> is_current_below() = 0;
  // The record of the first (`at_end` false) or last row of the scope in the order's own
  // direction; 0 when the scope is empty.
  virtual Result<std::uint32_t> edge(bool at_end) = 0;
  // Rows in the scope; 0 when it is empty.
  virtual Result<long> count() = 0;
  // The 1-based position of the current row in the scope; 0 when it has no entry in the order.
  virtual Result<long> position_of_current() = 0;
  // The record at position `wanted`, clamped to the scope; 0 when the scope is empty.
  virtual Result<std::uint32_t> record_at(long wanted) = 0;
};

}  // namespace data

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"
#include "data/xbase/dbf_header.h"

namespace data {

// A character key made straight from a record's bytes, for the key expressions most
// tags have: a concatenation of character fields, UPPER of character fields, DTOS of
// date fields and STR of numeric fields with the field's own width and decimals. Each
// part's stored bytes are already what the expression gives, so the key is a copy (an
// upper-case table for UPPER) instead of a decode to text and an encode back.
//
// build() gives up on a record whose bytes it cannot vouch for (a date or number not in
// the form the evaluator would write, a character whose case mapping leaves the code
// page): the caller then evaluates the expression, so the key bytes are always exactly
// the evaluator's.
class CdxRawKey {
 public:
  // The plan for `expression` over `fields` (the table's fields, offsets included) in a
  // tag of `key_length` bytes; nullopt when the expression has another shape.
  static std::optional<CdxRawKey> plan(std::string_view expression, const std::vector<DbfField>& fields,
                                       CodePage page, int key_length);

  // The key of `record` (a whole record) in `out`; false, with `out` undefined, when the
  // caller must evaluate the expression instead.
  bool build(std::span<const std::byte> record, std::string& out) const;

 private:
  enum class Kind : std::uint8_t { Text, Upper, Date, Number };
  struct Part {
    Kind kind;
    std::uint16_t offset;
    std::uint16_t width;
    std::uint8_t decimals;
  };

  std::vector<Part> m_parts;
  // Per byte of the code page: the byte itself, or its upper case, when decoding and
  // encoding give one byte back; -1 otherwise.
  const std::int16_t* m_same = nullptr;
  const std::int16_t* m_upper = nullptr;
  std::size_t m_key_length = 0;
};

}  // namespace data

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "data/xbase/cdx_raw_key.h"
#include "data/xbase/cdx_record_source.h"
#include "data/xbase/cdx_tag.h"
#include "data/xbase/expr_expression.h"
#include "data/xbase/table_index.h"

namespace data {

// The key bytes of `key` evaluated on `source` for a tag of this type and key length:
// text in the table's code page blank-padded or cut, numbers and dates in their 8-byte
// form, logicals as 'T' or 'F'.
void cdx_key_bytes(const Expression& key, CdxKeyType type, int key_length, const FieldSource& source,
                   std::string& out);

// What an expression compiled against a table's fields depends on: the alias and every
// field's name, type, width and decimals, in order.
std::string fields_layout(const DbfTable& table, std::string_view alias);

// One tag of a table's production index as the table navigates it, and the place that
// knows how to compute the tag's entry for a record: the key expression turned into
// key bytes, and the FOR condition that leaves records out.
class CdxTableOrder final : public TableOrder {
 public:
  // Compiles the tag's expressions against the table's fields and sets the tag's key
  // type from the key's result. Fails (naming index and tag) when an expression does not
  // compile, or a numeric or date key is not 8 bytes long.
  // `layout` names the fields' alias, names, types, widths and decimals (fields_layout):
  // when given, expressions compiled before for the same layout are taken again.
  static Result<std::unique_ptr<CdxTableOrder>> make(CdxTag& tag, const FieldSource& fields,
                                                     std::string_view layout = {});

  const std::string& name() const override { return m_tag.name(); }
  Result<std::uint32_t> first() override;
  Result<std::uint32_t> last() override;
  Result<std::uint32_t> next(std::uint32_t recno, std::span<const std::byte> record) override;
  Result<std::uint32_t> previous(std::uint32_t recno, std::span<const std::byte> record) override;
  Result<SeekOutcome> seek(const Value& key, SeekMode mode, const RecordVisibility& visible) override;
  // From the leaf the last answer came from.
  std::uint32_t ahead(long steps) const override;

  CdxTag& tag() { return m_tag; }
  const Expression& key_expression() const { return m_key; }
  // The tag's key for the record `source` holds, in `out`; false when the FOR condition
  // leaves the record out of the tag.
  bool entry_key(const FieldSource& source, std::string& out) const;
  // The same for a stored record, copying its bytes where the key allows (CdxRawKey).
  bool entry_key(const CdxRecordSource& source, std::string& out) const;
  // Lets keys of stored records be made from their bytes by `raw` (nullopt: evaluate).
  void set_raw_key(std::optional<CdxRawKey> raw) { m_raw = std::move(raw); }
  // The key bytes a seek value stands for: text in the table's code page, numbers and
  // dates in their 8-byte form. Fails when the value's kind does not fit the tag.
  Result<std::string> seek_bytes(const Value& key, const FieldSource& fields) const;

  struct Token {};
  CdxTableOrder(Token, CdxTag& tag, Expression key, std::optional<Expression> condition, CdxRecordSource* source);
  // Evaluation on stored records goes through this source (set by the index).
  void set_source(CdxRecordSource* source) { m_source = source; }

 private:
  void key_bytes(const FieldSource& source, std::string& out) const;
  // Key of the stored record, for finding its place when there is no usable hint.
  Result<std::uint32_t> neighbour(std::uint32_t recno, std::span<const std::byte> record, bool forwards);
  std::uint32_t remember(const CdxTag::Position& at) {
    m_hint = at;
    return at.valid() ? at.recno() : 0;
  }

  CdxTag& m_tag;
  Expression m_key;
  std::optional<Expression> m_condition;
  std::optional<CdxRawKey> m_raw;
  CdxRecordSource* m_source;
  // Where the last answer came from: skipping on from that record needs no key.
  CdxTag::Position m_hint;
  std::string m_scratch;
};

}  // namespace data

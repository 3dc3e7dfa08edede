/*
 * Turns a CDX tag into a table order. It compiles the key and FOR expressions through a
 * process-wide cache keyed by field layout, makes key bytes for records and seek values, and walks
 * the tag in the order's direction. m_hint keeps the tag position of the last answer. next and
 * previous step from it while the record and the file generation still match; otherwise they
 * rebuild the record's key through m_source and search the tag. Descending tags are stored
 * ascending, so first, last and neighbour swap directions.
 */
#include "data/xbase/cdx_table_order.h"

#include <mutex>
#include <unordered_map>

#include "base/code_page.h"
#include "data/xbase/order_cursor.h"

namespace data {

namespace {

// Compiled expressions by layout and text, shared by every open of every table in the
// process: opening a table compiles each tag's key once per process rather than per open.
// Compiled trees never change, so handing out copies is safe.
class ExpressionCache {
 public:
  Result<Expression> compile(std::string_view text, const FieldSource& fields, std::string_view layout) {
    // Without a layout nothing identifies the fields, so the text is compiled fresh and not
    // cached.
    if (layout.empty()) return Expression::compile(text, fields);
    std::string key;
    key.reserve(layout.size() + text.size() + 1);
    // The 0x01 byte separates layout from text, so a layout and a text cannot run together into
    // the same key as a different pair.
    key.append(layout).append(1, '\x01').append(text);
    {
      // The mutex is not held during compiling, so two threads may compile the same text; emplace
      // then keeps whichever entry arrived first.
      std::lock_guard<std::mutex> guard(m_mutex);
      if (auto it = m_compiled.find(key); it != m_compiled.end()) return it->second;
    }
    Result<Expression> compiled = Expression::compile(text, fields);
    if (!compiled) return compiled;
    std::lock_guard<std::mutex> guard(m_mutex);
    // At 1024 entries the whole map is emptied rather than one entry evicted, which bounds memory
    // at the cost of recompiling.
    if (m_compiled.size() >= kMaxEntries) m_compiled.clear();
    m_compiled.emplace(std::move(key), *compiled);
    return compiled;
  }

 private:
  static constexpr std::size_t kMaxEntries = 1024;
  std::mutex m_mutex;
  std::unordered_map<std::string, Expression> m_compiled;
};

ExpressionCache& expression_cache() {
  static ExpressionCache cache;
  return cache;
}

}  // namespace

// Example: alias ORDERS with fields NAME C 20.0 and QTY N 5.0 gives
// ORDERS\x02NAMEC20.0\x02QTYN5.0. Fields are numbered from 1.
std::string fields_layout(const DbfTable& table, std::string_view alias) {
  std::string layout(alias);
  for (int pos = 1; pos <= table.field_count(); ++pos) {
    const DbfField& field = table.field(pos);
    layout += '\x02';
    layout += field.name;
    layout += field.type;
    layout += std::to_string(field.width);
    layout += '.';
    layout += std::to_string(field.decimals);
  }
  return layout;
}

Result<std::unique_ptr<CdxTableOrder>> CdxTableOrder::make(CdxTag& tag, const FieldSource& fields,
                                                           std::string_view layout) {
  auto key = expression_cache().compile(tag.header().key_expression, fields, layout);
  // tag.error prefixes the message with the index and tag names.
  if (!key) return tag.error("key expression: " + key.error().text);
  std::optional<Expression> condition;
  if (!tag.header().for_expression.empty()) {
    auto compiled = expression_cache().compile(tag.header().for_expression, fields, layout);
    if (!compiled) return tag.error("FOR expression: " + compiled.error().text);
    // entry_key calls evaluate_logical on the condition, so a FOR of any other kind is refused
    // here.
    if (compiled->result_kind() != ResultKind::Logical) return tag.error("FOR expression is not logical");
    condition = std::move(*compiled);
  }
  // The tag's key type is set from the compiled result kind, and set_key_type changes the tag's
  // pad byte with it.
  switch (key->result_kind()) {
    case ResultKind::Text:
      tag.set_key_type(CdxKeyType::Character);
      break;
    case ResultKind::Number:
      tag.set_key_type(CdxKeyType::Numeric);
      break;
    case ResultKind::Date:
      tag.set_key_type(CdxKeyType::Date);
      break;
    case ResultKind::Logical:
      tag.set_key_type(CdxKeyType::Logical);
      break;
  }
  // cdx_numeric_key and cdx_date_key output is used without resizing, so a numeric or date tag
  // must have 8-byte keys.
  const bool eight = tag.key_type() == CdxKeyType::Numeric || tag.key_type() == CdxKeyType::Date;
  if (eight && tag.key_length() != 8)
    return tag.error("numeric or date keys of " + std::to_string(tag.key_length()) + " bytes are not supported");
  // The source starts null; the owning index sets it with set_source.
  return std::make_unique<CdxTableOrder>(Token{}, tag, std::move(*key), std::move(condition), nullptr);
}

CdxTableOrder::CdxTableOrder(Token, CdxTag& tag, Expression key, std::optional<Expression> condition,
                             CdxRecordSource* source)
    : m_tag(tag), m_key(std::move(key)), m_condition(std::move(condition)), m_source(source) {}

bool CdxTableOrder::entry_key(const FieldSource& source, std::string& out) const {
  // A record the FOR condition rejects gets no key, and out keeps whatever it held before.
  if (m_condition && !m_condition->evaluate_logical(source)) return false;
  key_bytes(source, out);
  return true;
}

bool CdxTableOrder::entry_key(const CdxRecordSource& source, std::string& out) const {
  if (m_condition && !m_condition->evaluate_logical(source)) return false;
  // The raw plan copies key bytes straight from the stored record. When there is no plan, or build
  // returns false, the expression is evaluated instead.
  if (!m_raw || !m_raw->build(source.record(), out)) key_bytes(source, out);
  return true;
}

void cdx_key_bytes(const Expression& key, CdxKeyType type, int key_length, const FieldSource& source,
                   std::string& out) {
  switch (type) {
    case CdxKeyType::Character:
      key.key(source, out);
      // Example: key length 10 and result ABC give ABC plus seven blanks; a 12-byte result keeps
      // its first 10 bytes.
      out.resize(static_cast<std::size_t>(key_length), ' ');  // Blank-padded or cut to the key length.
      return;
    case CdxKeyType::Numeric:
      out = cdx_numeric_key(key.evaluate_number(source));
      return;
    case CdxKeyType::Date:
      out = cdx_date_key(key.evaluate_date(source));
      return;
    case CdxKeyType::Logical:
      // A logical key is one T or F byte followed by blanks up to the key length.
      out.assign(static_cast<std::size_t>(key_length), ' ');
      out[0] = key.evaluate_logical(source) ? 'T' : 'F';
      return;
  }
}

void CdxTableOrder::key_bytes(const FieldSource& source, std::string& out) const {
  cdx_key_bytes(m_key, m_tag.key_type(), m_tag.key_length(), source, out);
}

Result<std::string> CdxTableOrder::seek_bytes(const Value& key, const FieldSource& fields) const {
  switch (m_tag.key_type()) {
    case CdxKeyType::Character:
      // The text is converted the way stored field text is, and it is not padded to the key length
      // here.
      if (key.is_text()) return fields.stored_text(key.text());
      break;
    case CdxKeyType::Numeric:
      if (key.is_number()) return cdx_numeric_key(key.number());
      break;
    case CdxKeyType::Date:
      if (key.is_date()) return cdx_date_key(key.date());
      break;
    case CdxKeyType::Logical:
      if (key.is_logical()) return std::string(key.logical() ? "T" : "F");
      break;
  }
  return m_tag.error("the value sought does not match the tag's key type");
}

Result<std::uint32_t> CdxTableOrder::first() {
  // A descending tag's first record is the last entry in storage.
  auto at = m_tag.header().descending ? m_tag.last() : m_tag.first();
  if (!at) return at.error();
  return remember(*at);
}

Result<std::uint32_t> CdxTableOrder::last() {
  auto at = m_tag.header().descending ? m_tag.first() : m_tag.last();
  if (!at) return at.error();
  return remember(*at);
}

Result<std::uint32_t> CdxTableOrder::next(std::uint32_t recno, std::span<const std::byte> record) {
  return neighbour(recno, record, true);
}

Result<std::uint32_t> CdxTableOrder::previous(std::uint32_t recno, std::span<const std::byte> record) {
  return neighbour(recno, record, false);
}

Result<std::uint32_t> CdxTableOrder::neighbour(std::uint32_t recno, std::span<const std::byte> record,
                                               bool forwards) {
  // Example: next on a descending tag has forwards=true and descending=true, so up is false and
  // the stored entries are walked backwards.
  const bool up = forwards != m_tag.header().descending;  // Direction in storage order.
  // A hint from another record or an older file generation may point at a changed leaf, so it is
  // used only when both match.
  if (m_hint.valid() && m_hint.recno() == recno && m_hint.generation == m_tag.file().generation()) {
    auto at = up ? m_tag.next(m_hint) : m_tag.prev(m_hint);
    if (!at) return at.error();
    return remember(*at);
  }
  // No usable hint: find the record's place from its key. A record outside the tag (its
  // FOR is false) takes the place its key would have.
  m_source->set_record(record, recno);
  // The key is built as entry_key builds it but without the FOR check, so a record outside the tag
  // still gets a place.
  if (!m_raw || !m_raw->build(record, m_scratch)) key_bytes(*m_source, m_scratch);
  auto at = m_tag.lower_bound(m_scratch, recno);
  if (!at) return at.error();
  // Example, walking up with entries (B,5),(B,7),(C,2): record 7 with key B lands on its own
  // entry, which is exact, so the answer is (C,2). If record 7 has no entry, lower_bound already
  // lands on (C,2), which is the answer.
  const bool exact = at->valid() && at->recno() == recno && at->key() == m_scratch;
  Result<CdxTag::Position> result = CdxTag::Position{};
  if (up) {
    result = exact ? m_tag.next(*at) : *at;
  } else {
    // Walking down, the answer is the entry before the landing point, or the tag's last entry when
    // the search ran past the end.
    result = at->valid() ? m_tag.prev(*at) : m_tag.last();
  }
  if (!result) return result.error();
  return remember(*result);
}

std::uint32_t CdxTableOrder::ahead(long steps) const {
  // Zero means the hint's leaf cannot answer: there is no hint, the file has changed, or the step
  // leaves the leaf.
  if (!m_hint.valid() || m_hint.generation != m_tag.file().generation()) return 0;
  if (m_tag.header().descending) steps = -steps;
  const auto index = static_cast<long>(m_hint.index) + steps;
  // Example: a hint at index 3 of a 10-entry leaf with steps 8 gives 11, outside the leaf, so the
  // answer is 0.
  if (index < 0 || index >= static_cast<long>(m_hint.leaf->size())) return 0;
  return m_hint.leaf->recno(static_cast<std::size_t>(index));
}

Result<SeekOutcome> CdxTableOrder::seek(const Value& key, SeekMode mode, const RecordVisibility& visible) {
  // The seek value is converted through m_source, so set_source must have been called first.
  auto bytes = seek_bytes(key, *m_source);
  if (!bytes) return bytes.error();
  OrderCursor cursor(m_tag, visible);
  auto found = cursor.seek(*bytes, mode);
  if (!found) return found.error();
  // remember keeps the cursor's position as the new hint and returns its record number, or 0 when
  // the position is invalid.
  return SeekOutcome{remember(cursor.position()), *found};
}

}  // namespace data

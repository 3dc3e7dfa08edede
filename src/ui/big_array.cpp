/*
 * Implements the chunked 1-based store. Each operation maps position n to chunk (n - 1) /
 * kChunkSize at offset (n - 1) % kChunkSize. That mapping holds only because BAINS and BADEL shift
 * elements across chunk borders, which keeps every chunk but the last full. BLEN derives the
 * length from the same invariant rather than keeping a counter.
 */
#include "ui/big_array.h"

#include "base/text.h"

namespace ui {

// Kinds are compared first, so a number never matches a text. Lists match element by element,
// recursively. Blocks never match, not even the same block.
bool same_value(const data::Value& left, const data::Value& right) {
  if (left.kind() != right.kind()) return false;
  switch (left.kind()) {
    case data::Value::Kind::Empty: return true;
    case data::Value::Kind::Text: return data::exact_equals(left.text(), right.text());
    case data::Value::Kind::Number: return left.number() == right.number();
    case data::Value::Kind::Logical: return left.logical() == right.logical();
    case data::Value::Kind::Date: return left.date() == right.date();
    case data::Value::Kind::List: {
      const data::ValueList& a = left.list();
      const data::ValueList& b = right.list();
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_value(a[i], b[i])) return false;
      }
      return true;
    }
    case data::Value::Kind::Block: return false;
  }
  return false;
}

void BIG_ARRAY::BAADD(data::Value value) {
  if (m_chunks.empty() || m_chunks.back().size() >= kChunkSize) m_chunks.emplace_back().reserve(kChunkSize);
  m_chunks.back().push_back(std::move(value));
}

void BIG_ARRAY::BAINS(std::size_t position, data::Value value) {
  const std::size_t length = BLEN();
  // Position 0 and anything past BLEN() + 1 are dropped. BLEN() + 1 is treated as an append.
  if (position == 0 || position > length + 1) return;
  if (position == length + 1) {
    BAADD(std::move(value));
    return;
  }
  // Example: with 2000 elements, position 1500 goes to chunk index 1 at offset 499. That chunk
  // then holds 1001 elements, so its last one moves into a newly opened chunk index 2.
  std::size_t chunk = (position - 1) / kChunkSize;
  std::vector<data::Value>* current = &m_chunks[chunk];
  current->insert(current->begin() + static_cast<std::ptrdiff_t>((position - 1) % kChunkSize), std::move(value));
  // Overflow ripples down: each full chunk hands its last element to the front of the next.
  while (current->size() > kChunkSize) {
    data::Value carried = std::move(current->back());
    current->pop_back();
    if (++chunk == m_chunks.size()) m_chunks.emplace_back().reserve(kChunkSize);
    current = &m_chunks[chunk];
    current->insert(current->begin(), std::move(carried));
  }
}

void BIG_ARRAY::BADEL(std::size_t position) {
  if (position == 0 || position > BLEN()) return;
  std::size_t chunk = (position - 1) / kChunkSize;
  m_chunks[chunk].erase(m_chunks[chunk].begin() + static_cast<std::ptrdiff_t>((position - 1) % kChunkSize));
  // Each later chunk passes its first element back one chunk. If the last chunk is left empty, it
  // is dropped below.
  for (; chunk + 1 < m_chunks.size(); ++chunk) {
    std::vector<data::Value>& next = m_chunks[chunk + 1];
    m_chunks[chunk].push_back(std::move(next.front()));
    next.erase(next.begin());
  }
  if (m_chunks.back().empty()) m_chunks.pop_back();
}

data::Value* BIG_ARRAY::at(std::size_t position) {
  if (position == 0 || position > BLEN()) return nullptr;
  return &m_chunks[(position - 1) / kChunkSize][(position - 1) % kChunkSize];
}

void BIG_ARRAY::PUT(std::size_t position, data::Value value) {
  if (data::Value* element = at(position)) *element = std::move(value);
}

const data::Value& BIG_ARRAY::GET(std::size_t position) const {
  // Out-of-range reads get a reference to this shared empty value, so callers need not check the
  // length.
  static const data::Value kNone;
  if (position == 0 || position > BLEN()) return kNone;
  return m_chunks[(position - 1) / kChunkSize][(position - 1) % kChunkSize];
}

std::size_t BIG_ARRAY::BLEN() const {
  // Example: 3 chunks with 250 elements in the last give 2 * 1000 + 250 = 2250.
  return m_chunks.empty() ? 0 : (m_chunks.size() - 1) * kChunkSize + m_chunks.back().size();
}

// Scans in position order, so the first equal element wins.
std::size_t BIG_ARRAY::BSEEK(const data::Value& value) const {
  std::size_t position = 0;
  for (const auto& chunk : m_chunks) {
    for (const data::Value& element : chunk) {
      ++position;
      if (same_value(element, value)) return position;
    }
  }
  return 0;
}

}  // namespace ui

/*
 * Builds a CDX index tree bottom-up from entries in key order. CdxEntryList keeps fixed-length
 * keys and record numbers in flat buffers and sorts them in memory. CdxSortedRuns instead sorts
 * every 32768 added entries into a prefix-compressed run and merges the runs through a heap in
 * next(). Either source feeds build_cdx_tree, which fills leaves in order while LeafSize tracks
 * their compressed size and writes them through the caller's allocate and write callbacks. It then
 * groups each level's last keys into interior nodes until one root page remains, whose number it
 * returns.
 */
#include "data/xbase/cdx_builder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <optional>

#include "data/xbase/cdx_key.h"

namespace data {
namespace {

// Eight key bytes from `at` as a big-endian number, so that comparing numbers compares
// bytes; bytes past the key's `length` count as zero. Reads 8 bytes from `key + at`, so
// the key needs that slack when it ends sooner.
std::uint64_t key_word(const char* key, std::size_t length, std::size_t at) {
  // A word starting at or past the key's end is 0, the same as eight zero bytes.
  if (at >= length) return 0;
  std::uint64_t v;
  std::memcpy(&v, key + at, sizeof v);
  // Swapping to big-endian makes the first key byte the most significant, so x < y on two words
  // matches unsigned byte order.
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  // With r = length - at bytes left, only the top r bytes are kept. For a 10-byte key read at 8, r
  // = 2 and the mask is ~0 << 48, clearing the six bytes past the key.
  if (length - at < 8) v &= ~std::uint64_t{0} << (8 * (8 - (length - at)));
  return v;
}

// Unsigned byte order (<0, 0, >0) of two keys of `length` bytes from byte `from` on.
int tail_order(const char* a, const char* b, std::size_t length, std::size_t from) {
  for (std::size_t at = from; at < length; at += 8) {
    const std::uint64_t x = key_word(a, length, at), y = key_word(b, length, at);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Tracks the compressed size of a leaf being filled, entry by entry.
class LeafSize {
 public:
  LeafSize(int key_length, char pad) : m_pad(pad), m_key_length(key_length) {}
  void reset() {
    m_count = 0;
    m_data = 0;
    m_max_recno = 0;
  }
  // Bytes of the leaf if `key` were added after `previous` (empty for the first).
  std::size_t with(std::string_view previous, std::string_view key, std::uint32_t recno, std::size_t& stored) const {
    // Trailing pad bytes and the prefix shared with the previous key are not stored; stored is
    // what remains of the key.
    const std::size_t trail = cdx_trailing_pad(key, m_pad);
    const std::size_t dup =
        previous.empty() ? 0 : cdx_shared_prefix(previous.data(), key.data(), key.size() - trail);
    stored = key.size() - trail - dup;
    // Every entry of a leaf has the same width, set by the key length and the largest record
    // number so far. A larger recno can therefore widen all the entries at once.
    const int entry_bytes = cdx_leaf_entry_bytes(m_key_length, std::max(m_max_recno, recno));
    // Example: 3 entries holding 20 key bytes, plus a new one storing 5 bytes with an entry width
    // of 4, give 20 + 5 + 4 × 4 = 41 bytes.
    return m_data + stored + (m_count + 1) * static_cast<std::size_t>(entry_bytes);
  }
  void add(std::size_t stored, std::uint32_t recno) {
    ++m_count;
    m_data += stored;
    m_max_recno = std::max(m_max_recno, recno);
  }

 private:
  char m_pad;
  int m_key_length;
  std::size_t m_count = 0;
  std::size_t m_data = 0;
  std::uint32_t m_max_recno = 0;
};

constexpr std::size_t kLeafDataSize = kCdxPageSize - 24;

}  // namespace

void CdxEntryList::reserve(std::size_t n) {
  m_keys.reserve(n * m_key_length);
  m_recnos.reserve(n);
}

void CdxEntryList::add(std::string_view key, std::uint32_t recno) {
  // Exactly the list's key length is copied from key, so a shorter view must still have that many
  // readable bytes.
  m_keys.append(key.data(), m_key_length);
  m_recnos.push_back(recno);
}

void CdxEntryList::sort(bool unique) {
  // The items carry the first 24 key bytes, which decide nearly every comparison without
  // a look at the key array, whose random reads would dominate the sort.
  constexpr std::size_t kWords = 3;
  struct Item {
    std::uint64_t words[kWords];
    std::uint32_t recno;
    std::uint32_t position;
  };
  const std::size_t kl = m_key_length;
  const std::size_t count = m_recnos.size();
  // key_word() reads whole 8-byte words from the last key, up to 7 bytes past its end. The zeros
  // cover that read and are dropped when m_keys is rebuilt below.
  m_keys.append(8, '\0');  // Slack for the word reads of the last key.
  const char* keys = m_keys.data();
  std::vector<Item> items(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    Item& item = items[i];
    for (std::size_t w = 0; w < kWords; ++w) item.words[w] = key_word(keys + std::size_t{i} * kl, kl, 8 * w);
    item.recno = m_recnos[i];
    item.position = i;
  }
  const auto key_order = [&](const Item& a, const Item& b) {
    for (std::size_t w = 0; w < kWords; ++w)
      if (a.words[w] != b.words[w]) return a.words[w] < b.words[w] ? -1 : 1;
    // Keys of at most 24 bytes are fully decided by the three words, since bytes past the length
    // are zeroed in them.
    if (kl <= 8 * kWords) return 0;
    return tail_order(keys + std::size_t{a.position} * kl, keys + std::size_t{b.position} * kl, kl, 8 * kWords);
  };
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    const int order = key_order(a, b);
    // Equal keys fall back to record order, so the entries of one key stay ascending by recno.
    return order != 0 ? order < 0 : a.recno < b.recno;
  });
  // The entries are laid out again in key order, so that building the tree reads them
  // front to back.
  std::string sorted_keys;
  std::vector<std::uint32_t> sorted_recnos;
  sorted_keys.reserve(count * kl);
  sorted_recnos.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // After sorting, equal keys are adjacent with the lowest record first, so unique keeps that
    // entry for each key.
    if (unique && i > 0 && key_order(items[i], items[i - 1]) == 0) continue;
    sorted_keys.append(keys + std::size_t{items[i].position} * kl, kl);
    sorted_recnos.push_back(items[i].recno);
  }
  m_keys = std::move(sorted_keys);
  m_recnos = std::move(sorted_recnos);
}

Result<std::uint32_t> build_cdx_tree(const CdxEntryList& entries, char pad,
                                     const std::function<Result<std::uint32_t>()>& allocate,
                                     const std::function<Result<void>(std::uint32_t, const CdxNode&)>& write) {
  std::size_t i = 0;
  return build_cdx_tree(
      entries.key_length(), pad,
      [&](std::string_view& key, std::uint32_t& recno) {
        if (i >= entries.size()) return false;
        key = entries.key(i);
        recno = entries.recno(i);
        ++i;
        return true;
      },
      allocate, write);
}

Result<std::uint32_t> build_cdx_tree(int kl, char pad,
                                     const std::function<bool(std::string_view&, std::uint32_t&)>& next_entry,
                                     const std::function<Result<std::uint32_t>()>& allocate,
                                     const std::function<Result<void>(std::uint32_t, const CdxNode&)>& write) {
  // Leaves are filled in order and take consecutive pages; a full leaf is written once
  // the page of the next one is known. Each leaf's last entry is kept for the levels above.
  struct Child {
    std::uint32_t page;
    std::uint32_t recno;
    std::string key;  // The child's last key.
  };
  std::vector<Child> level;
  LeafSize size(kl, pad);
  std::string previous;
  std::optional<CdxNode> leaf;
  std::uint32_t leaf_page = 0;
  std::uint32_t left_page = kCdxNoPage;
  const auto finish_leaf = [&](std::uint32_t right, bool is_root) -> Result<void> {
    leaf->set_left(left_page);
    leaf->set_right(right);
    if (is_root) leaf->set_attributes(CdxNode::kRootBit | CdxNode::kLeafBit);
    if (auto r = write(leaf_page, *leaf); !r) return r;
    level.push_back({leaf_page, leaf->recno(leaf->size() - 1), std::string(leaf->key(leaf->size() - 1))});
    left_page = leaf_page;
    return {};
  };
  std::string_view key;
  std::uint32_t recno = 0;
  while (next_entry(key, recno)) {
    std::size_t stored = 0;
    // An entry that would push the leaf past kLeafDataSize starts a new leaf, which always accepts
    // it.
    if (!leaf || size.with(previous, key, recno, stored) > kLeafDataSize) {
      // The next leaf's page is allocated before the full leaf is written, so the full leaf can
      // link to it as its right sibling.
      auto page = allocate();
      if (!page) return page;
      if (leaf) {
        if (auto r = finish_leaf(*page, false); !r) return r.error();
      }
      leaf.emplace(kl, CdxNode::kLeafBit);
      leaf_page = *page;
      size.reset();
      // Recomputed with no previous key: the first entry of a leaf stores its whole key except
      // trailing pad.
      size.with({}, key, recno, stored);
    }
    size.add(stored, recno);
    leaf->insert(leaf->size(), key, recno);
    previous.assign(key.data(), key.size());
  }
  if (!leaf) {
    auto root = allocate();
    if (!root) return root;
    const CdxNode empty(kl, CdxNode::kRootBit | CdxNode::kLeafBit);
    if (auto r = write(*root, empty); !r) return r.error();
    return root;
  }
  // The last leaf has no right sibling, and it is the root only when it is the only leaf.
  if (auto r = finish_leaf(kCdxNoPage, level.empty()); !r) return r.error();

  const std::size_t capacity = cdx_interior_capacity(kl);
  while (level.size() > 1) {
    const std::size_t groups = (level.size() + capacity - 1) / capacity;
    std::vector<std::uint32_t> up_pages(groups);
    // All pages of a level are allocated first, so each node can name its right sibling when
    // written.
    for (auto& page : up_pages) {
      auto p = allocate();
      if (!p) return p;
      page = *p;
    }
    std::vector<Child> up;
    // Spread children evenly so that the last node is not nearly empty.
    for (std::size_t g = 0; g < groups; ++g) {
      // Example: 10 children with capacity 4 give 3 groups split at 0, 3, 6 and 10, so the nodes
      // hold 3, 3 and 4 children instead of 4, 4 and 2.
      const std::size_t from = level.size() * g / groups;
      const std::size_t to = level.size() * (g + 1) / groups;
      CdxNode node(kl, groups == 1 ? CdxNode::kRootBit : 0);
      for (std::size_t c = from; c < to; ++c) node.insert(node.size(), level[c].key, level[c].recno, level[c].page);
      node.set_left(g == 0 ? kCdxNoPage : up_pages[g - 1]);
      node.set_right(g + 1 < groups ? up_pages[g + 1] : kCdxNoPage);
      if (auto r = write(up_pages[g], node); !r) return r.error();
      // Each node's last key moves up; level is replaced right after, so the moved-from string is
      // not read again.
      up.push_back({up_pages[g], level[to - 1].recno, std::move(level[to - 1].key)});
    }
    level = std::move(up);
  }
  return level.front().page;
}

// ---- Sorted runs ----

namespace {
constexpr std::size_t kRunEntries = 1 << 15;
}

CdxSortedRuns::CdxSortedRuns(int key_length, char pad, bool unique)
    : m_key_length(key_length), m_pad(pad), m_unique(unique) {}

void CdxSortedRuns::add(std::string_view key, std::uint32_t recno) {
  m_pending_keys.append(key.data(), static_cast<std::size_t>(m_key_length));
  m_pending_recnos.push_back(recno);
  // Every 32768 entries the pending buffer is sorted into a run, which bounds the memory held by
  // unsorted keys.
  if (m_pending_recnos.size() >= kRunEntries) close_run();
}

void CdxSortedRuns::close_run() {
  const std::size_t count = m_pending_recnos.size();
  if (count == 0) return;
  const std::size_t kl = static_cast<std::size_t>(m_key_length);
  m_pending_keys.append(8, '\0');  // Slack for the word reads of the last key.
  const char* keys = m_pending_keys.data();
  // Sorted by the first eight key bytes as a number, then by the rest of the key and the
  // record: most comparisons end at the first word.
  struct Item {
    std::uint64_t word;
    std::uint32_t position;
  };
  // thread_local keeps the item vector's storage between runs instead of allocating it anew for
  // each run.
  static thread_local std::vector<Item> items;
  items.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) items[i] = {key_word(keys + std::size_t{i} * kl, kl, 0), i};
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    if (a.word != b.word) return a.word < b.word;
    if (kl > 8) {
      const int order = std::memcmp(keys + std::size_t{a.position} * kl + 8, keys + std::size_t{b.position} * kl + 8, kl - 8);
      if (order != 0) return order < 0;
    }
    return m_pending_recnos[a.position] < m_pending_recnos[b.position];
  });
  m_run_starts.push_back(m_runs.size());
  const char* previous = nullptr;
  std::size_t previous_used = 0;
  for (const Item& item : items) {
    const char* key = keys + std::size_t{item.position} * kl;
    std::size_t used = kl;
    while (used > 0 && key[used - 1] == m_pad) --used;
    const std::size_t dup = previous ? cdx_shared_prefix(previous, key, std::min(used, previous_used)) : 0;
    // Each entry is the shared-prefix count and the new-byte count, one byte each, then those
    // bytes, then the 4-byte record number in native byte order. For example, "SMITHSON" after
    // "SMITH" stores 5, 3 and "SON".
    m_runs.push_back(static_cast<char>(dup));
    m_runs.push_back(static_cast<char>(used - dup));
    m_runs.append(key + dup, used - dup);
    const std::uint32_t recno = m_pending_recnos[item.position];
    m_runs.append(reinterpret_cast<const char*>(&recno), sizeof recno);
    previous = key;
    previous_used = used;
  }
  m_pending_keys.clear();
  m_pending_recnos.clear();
}

void CdxSortedRuns::consolidate() {
  close_run();
  if (m_run_starts.size() <= 1) return;
  std::string merged;
  merged.reserve(m_runs.size());
  std::string previous;
  std::size_t previous_used = 0;
  std::string_view key;
  std::uint32_t recno = 0;
  // next() applies the unique rule while merging, so when unique is set the single run left behind
  // holds each key once.
  while (next(key, recno)) {
    std::size_t used = key.size();
    while (used > 0 && key[used - 1] == m_pad) --used;
    const std::size_t dup = previous.empty() ? 0 : cdx_shared_prefix(previous.data(), key.data(), std::min(used, previous_used));
    merged.push_back(static_cast<char>(dup));
    merged.push_back(static_cast<char>(used - dup));
    merged.append(key.data() + dup, used - dup);
    merged.append(reinterpret_cast<const char*>(&recno), sizeof recno);
    previous.assign(key.data(), key.size());
    previous_used = used;
  }
  m_runs = std::move(merged);
  m_run_starts.assign(1, 0);
  m_cursors.clear();
  m_heap.clear();
  m_merging = false;
  m_has_last = false;
}

bool CdxSortedRuns::advance(Cursor& cursor) const {
  if (cursor.at >= cursor.end) return false;
  const char* at = m_runs.data() + cursor.at;
  const auto dup = static_cast<unsigned char>(at[0]);
  const auto length = static_cast<unsigned char>(at[1]);
  // The key buffer still holds the previous key, so copying the new bytes at offset dup rebuilds
  // the whole key; the rest is refilled with pad.
  std::memcpy(cursor.key.data() + dup, at + 2, length);
  std::memset(cursor.key.data() + dup + length, m_pad, cursor.key.size() - dup - length);
  std::memcpy(&cursor.recno, at + 2 + length, sizeof cursor.recno);
  cursor.at += 2 + length + sizeof cursor.recno;
  return true;
}

bool CdxSortedRuns::before(std::size_t a, std::size_t b) const {
  const Cursor& x = m_cursors[a];
  const Cursor& y = m_cursors[b];
  return cdx_compare(x.key, x.recno, y.key, y.recno) < 0;
}

bool CdxSortedRuns::next(std::string_view& key, std::uint32_t& recno) {
  const auto sift_down = [&](std::size_t i) {
    const std::size_t n = m_heap.size();
    for (;;) {
      std::size_t smallest = i;
      const std::size_t l = 2 * i + 1, r = l + 1;
      if (l < n && before(m_heap[l], m_heap[smallest])) smallest = l;
      if (r < n && before(m_heap[r], m_heap[smallest])) smallest = r;
      if (smallest == i) return;
      std::swap(m_heap[i], m_heap[smallest]);
      i = smallest;
    }
  };
  if (!m_merging) {
    // The first call closes the last run and frees the pending buffers, which merging no longer
    // needs.
    close_run();
    m_pending_keys.shrink_to_fit();
    m_pending_recnos.shrink_to_fit();
    m_merging = true;
    for (std::size_t r = 0; r < m_run_starts.size(); ++r) {
      const std::size_t end = r + 1 < m_run_starts.size() ? m_run_starts[r + 1] : m_runs.size();
      // Each cursor's buffer starts as pad, matching the first entry of a run, which shares
      // nothing with an earlier key.
      m_cursors.push_back({r, m_run_starts[r], end, std::string(static_cast<std::size_t>(m_key_length), m_pad), 0});
    }
    for (std::size_t c = 0; c < m_cursors.size(); ++c)
      if (advance(m_cursors[c])) m_heap.push_back(c);
    for (std::size_t i = m_heap.size(); i-- > 0;) sift_down(i);
  } else if (!m_heap.empty()) {
    // Move past the entry handed out last time.
    if (advance(m_cursors[m_heap.front()])) {
      sift_down(0);
    } else {
      // An exhausted cursor is replaced by the heap's last element, which is then sifted into
      // place.
      m_heap.front() = m_heap.back();
      m_heap.pop_back();
      if (!m_heap.empty()) sift_down(0);
    }
  }
  while (!m_heap.empty()) {
    const Cursor& top = m_cursors[m_heap.front()];
    // The merge yields equal keys consecutively, so comparing with the last key handed out is
    // enough to drop repeats.
    if (m_unique && m_has_last && top.key == m_last_key) {
      // A later record of a key already handed out.
      if (advance(m_cursors[m_heap.front()])) {
        sift_down(0);
      } else {
        m_heap.front() = m_heap.back();
        m_heap.pop_back();
        if (!m_heap.empty()) sift_down(0);
      }
      continue;
    }
    if (m_unique) {
      m_last_key = top.key;
      m_has_last = true;
    }
    // key views the top cursor's buffer, which the next call overwrites when it advances that
    // cursor.
    key = top.key;
    recno = top.recno;
    return true;
  }
  return false;
}

}  // namespace data

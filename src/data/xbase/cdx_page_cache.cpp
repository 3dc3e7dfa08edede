/*
 * Keeps decoded index pages of several files in memory, keyed by file and page offset. They sit in
 * an open-addressed table with linear probing, bounded both by a page count and by the bytes each
 * node reports. A find sets the page's reference bit, and when a new page needs room a clock hand
 * evicts the first unreferenced page it meets, clearing bits as it passes. Per file it also keeps
 * a page count, a catalogue and the last change markers it saw; validate with different markers
 * drops that file's pages and catalogue. Every public method holds the one mutex.
 */
#include "data/xbase/cdx_page_cache.h"

#include <algorithm>

namespace data {
namespace {

constexpr std::size_t kFirstTableSize = 256;

}  // namespace

// Only the page capacity is raised to at least one; the byte capacity is taken as given.
CdxPageCache::CdxPageCache(std::size_t capacity_pages, std::size_t capacity_bytes)
    : m_capacity(std::max<std::size_t>(capacity_pages, 1)),
      m_capacity_bytes(capacity_bytes),
      m_mask(kFirstTableSize - 1),
      m_slots(kFirstTableSize) {}

// The result depends on m_mask, so after the table grows every stored page has to be probed for
// again.
std::size_t CdxPageCache::home(CdxFileId file, std::uint32_t page) const {
  // Pages are multiples of 512 of a few files: mix every bit into the low ones.
  std::uint64_t x = (file.inode ^ file.generation << 20) * 0x9E3779B97F4A7C15ULL ^ file.device ^ (std::uint64_t{page} >> 9);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  return static_cast<std::size_t>(x ^ (x >> 31)) & m_mask;
}

std::size_t CdxPageCache::probe(CdxFileId file, std::uint32_t page) const {
  // The table is never more than half full, so an empty slot always ends the probe.
  std::size_t slot = home(file, page);
  // The probe stops at the slot holding the page or at the first empty slot, which is where put
  // inserts a new page.
  while (m_slots[slot].node && !(m_slots[slot].page == page && m_slots[slot].file == file))
    slot = (slot + 1) & m_mask;
  return slot;
}

std::shared_ptr<const CdxNode> CdxPageCache::find(CdxFileId file, std::uint32_t page) {
  std::lock_guard lock(m_mutex);
  Slot& slot = m_slots[probe(file, page)];
  if (!slot.node) return nullptr;
  slot.referenced = true;
  return slot.node;
}

void CdxPageCache::put(CdxFileId file, std::uint32_t page, std::shared_ptr<const CdxNode> node) {
  if (!node) return;
  // The node's size is measured before the lock is taken.
  const auto bytes = static_cast<std::uint32_t>(node->memory_bytes());
  std::lock_guard lock(m_mutex);
  // Replacing a page keeps the count and adjusts the byte total by the difference, then evicts for
  // bytes only while more than one page remains.
  if (Slot& slot = m_slots[probe(file, page)]; slot.node) {
    m_bytes = m_bytes - slot.bytes + bytes;
    slot.node = std::move(node);
    slot.bytes = bytes;
    slot.referenced = true;
    while (m_bytes > m_capacity_bytes && m_count > 1) evict_one();
    return;
  }
  while (m_count > 0 && (m_count >= m_capacity || m_bytes + bytes > m_capacity_bytes)) evict_one();
  // With 256 slots, the 129th page doubles the table to 512 before it is inserted.
  if (2 * (m_count + 1) > m_slots.size()) {
    // Grow by doubling; the table only reaches twice the capacity.
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    m_mask = m_slots.size() - 1;
    for (Slot& moved : old)
      if (moved.node) m_slots[probe(moved.file, moved.page)] = std::move(moved);
    // The hand's old position means nothing in the new layout.
    m_hand = 0;
  }
  Slot& slot = m_slots[probe(file, page)];
  // A new page starts referenced, so the next sweep passes over it once before it can be evicted.
  slot = Slot{file, page, true, bytes, std::move(node)};
  ++m_count;
  m_bytes += bytes;
  ++m_files[file].pages;
}

void CdxPageCache::remove_at(std::size_t slot) {
  if (const auto it = m_files.find(m_slots[slot].file); it != m_files.end() && it->second.pages > 0)
    --it->second.pages;
  m_bytes -= m_slots[slot].bytes;
  m_slots[slot] = Slot{};
  --m_count;
  // Backward-shift deletion: pull later pages of the run into the hole when their home
  // slot does not lie between the hole and where they stand.
  std::size_t hole = slot;
  // No tombstones are left, so every remaining page stays reachable from its home slot. For
  // example, with the hole at 5 and a page at 7 whose home is 6, that page stays; if its home were
  // 4, it would move to 5.
  for (std::size_t next = (hole + 1) & m_mask; m_slots[next].node; next = (next + 1) & m_mask) {
    const std::size_t wanted = home(m_slots[next].file, m_slots[next].page);
    const bool stays = hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
    if (stays) continue;
    m_slots[hole] = std::move(m_slots[next]);
    m_slots[next] = Slot{};
    hole = next;
  }
}

// Callers call this only while at least one page is stored.
void CdxPageCache::evict_one() {
  // At most two sweeps: the first clears every reference bit it passes.
  for (;;) {
    Slot& slot = m_slots[m_hand];
    if (slot.node) {
      if (!slot.referenced) {
        remove_at(m_hand);
        return;
      }
      slot.referenced = false;
    }
    m_hand = (m_hand + 1) & m_mask;
  }
}

void CdxPageCache::erase(CdxFileId file, std::uint32_t page) {
  std::lock_guard lock(m_mutex);
  if (const std::size_t slot = probe(file, page); m_slots[slot].node) remove_at(slot);
}

std::shared_ptr<const CdxCatalogue> CdxPageCache::catalogue(CdxFileId file) {
  std::lock_guard lock(m_mutex);
  const auto it = m_files.find(file);
  return it == m_files.end() ? nullptr : it->second.catalogue;
}

std::shared_ptr<const CdxCatalogue> CdxPageCache::catalogue_if_current(CdxFileId file, std::uint64_t markers) {
  std::lock_guard lock(m_mutex);
  const auto it = m_files.find(file);
  if (it == m_files.end() || !it->second.markers_known || it->second.markers != markers) return nullptr;
  return it->second.catalogue;
}

void CdxPageCache::put_catalogue(CdxFileId file, std::shared_ptr<const CdxCatalogue> catalogue) {
  std::lock_guard lock(m_mutex);
  m_files[file].catalogue = std::move(catalogue);
}

void CdxPageCache::forget_catalogue(CdxFileId file) {
  std::lock_guard lock(m_mutex);
  if (const auto it = m_files.find(file); it != m_files.end()) it->second.catalogue.reset();
}

// Returns true when the file was new or its markers changed, and so its pages and catalogue were
// dropped.
bool CdxPageCache::validate(CdxFileId file, std::uint64_t markers) {
  std::lock_guard lock(m_mutex);
  FileState& state = m_files[file];
  if (state.markers_known && state.markers == markers) return false;
  drop_pages_locked(file);
  state.catalogue.reset();
  state.markers = markers;
  state.markers_known = true;
  return true;
}

// Records the markers without dropping anything.
void CdxPageCache::set_markers(CdxFileId file, std::uint64_t markers) {
  std::lock_guard lock(m_mutex);
  FileState& state = m_files[file];
  state.markers = markers;
  state.markers_known = true;
}

void CdxPageCache::drop_file(CdxFileId file) {
  std::lock_guard lock(m_mutex);
  drop_pages_locked(file);
  m_files.erase(file);
}

void CdxPageCache::drop_pages_locked(CdxFileId file) {
  const auto it = m_files.find(file);
  if (it == m_files.end() || it->second.pages == 0) return;
  // Rare (another program changed the file): rebuild the table without the file's pages.
  std::vector<Slot> old(m_slots.size());
  old.swap(m_slots);
  m_count = 0;
  m_bytes = 0;
  for (Slot& kept : old) {
    if (!kept.node || kept.file == file) continue;
    m_bytes += kept.bytes;
    m_slots[probe(kept.file, kept.page)] = std::move(kept);
    ++m_count;
  }
  it->second.pages = 0;
  m_hand = 0;
}

std::size_t CdxPageCache::bytes() const {
  std::lock_guard lock(m_mutex);
  return m_bytes;
}

std::size_t CdxPageCache::size() const {
  std::lock_guard lock(m_mutex);
  return m_count;
}

}  // namespace data

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/xbase/cdx_node.h"
#include "data/xbase/cdx_tag_header.h"

namespace data {

// Identifies an index file across opens: every work area that opens the same file
// shares its cached pages. The inode's generation tells a file from a later one that got
// the same inode number after it was deleted (scratch copies come and go quickly, and two
// fresh copies of templates can carry the same change markers); 0 where the file system
// keeps none.
struct CdxFileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t generation = 0;
  bool operator==(const CdxFileId&) const = default;
};

// What an index file's header pages say: the file header, and each tag's name, header
// offset and header as the tag directory lists them.
struct CdxCatalogue {
  struct Tag {
    std::string name;
    std::uint32_t offset = 0;
    CdxTagHeader header;
  };
  CdxTagHeader file_header;
  std::vector<Tag> tags;
};

// Decoded tree pages of the index files a process has open, bounded by the memory
// they take (and by a page count) and shared by all its work areas, and each file's catalogue, so that opening a table
// again reads no header page. Pages are immutable once cached; a change writes a new
// node in their place.
//
// The pages sit in one open-addressing table (linear probing, at most half full) and
// are evicted by the clock rule: a hit only sets the slot's reference bit, and the
// hand sweeping the table for room spares a referenced page once. A hit therefore
// touches one slot and nothing else, where a list of recency would relink three.
//
// Staleness: each file's change markers (file-header bytes 4-11, the free-list head
// and the change counter that every writer bumps when it releases the index lock) are
// recorded with its pages. Whoever takes the index lock re-reads the markers and calls
// `validate`; when they differ from the recorded ones another program changed the
// file, and every page of that file is dropped, the catalogue too. Thread-safe.
class CdxPageCache {
 public:
  // A decoded page takes about three times its 512 bytes (keys at full length, record
  // numbers, search words): the default holds about 10,000 of them.
  static constexpr std::size_t kDefaultBytes = std::size_t{16} << 20;
  explicit CdxPageCache(std::size_t capacity_pages = 16384, std::size_t capacity_bytes = kDefaultBytes);
  CdxPageCache(const CdxPageCache&) = delete;
  CdxPageCache& operator=(const CdxPageCache&) = delete;

  // The cached node, or null.
  std::shared_ptr<const CdxNode> find(CdxFileId file, std::uint32_t page);
  void put(CdxFileId file, std::uint32_t page, std::shared_ptr<const CdxNode> node);
  void erase(CdxFileId file, std::uint32_t page);
  // The file's catalogue, or null.
  std::shared_ptr<const CdxCatalogue> catalogue(CdxFileId file);
  // The file's catalogue when `markers` are those recorded with it, or null.
  std::shared_ptr<const CdxCatalogue> catalogue_if_current(CdxFileId file, std::uint64_t markers);
  void put_catalogue(CdxFileId file, std::shared_ptr<const CdxCatalogue> catalogue);
  // Called by whoever changes the tag directory or a tag header.
  void forget_catalogue(CdxFileId file);
  // Drops the file's pages when `markers` differ from those recorded, then records
  // them. Returns true when pages were dropped (or none were recorded yet).
  bool validate(CdxFileId file, std::uint64_t markers);
  // Records markers written by this process's own change, keeping the pages.
  void set_markers(CdxFileId file, std::uint64_t markers);
  void drop_file(CdxFileId file);

  std::size_t size() const;
  std::size_t capacity() const { return m_capacity; }
  // The memory the cached pages take (CdxNode::memory_bytes), at most capacity_bytes().
  std::size_t bytes() const;
  std::size_t capacity_bytes() const { return m_capacity_bytes; }

 private:
  struct Slot {
    CdxFileId file;
    std::uint32_t page = 0;
    bool referenced = false;
    std::uint32_t bytes = 0;
    std::shared_ptr<const CdxNode> node;  // Null in an empty slot.
  };
  struct FileState {
    std::uint64_t markers = 0;
    bool markers_known = false;
    std::size_t pages = 0;
    std::shared_ptr<const CdxCatalogue> catalogue;
  };
  struct FileIdHash {
    std::size_t operator()(const CdxFileId& f) const {
      return std::hash<std::uint64_t>()(f.inode ^ f.device << 32 ^ f.generation * 0x9E3779B97F4A7C15ULL);
    }
  };

  std::size_t home(CdxFileId file, std::uint32_t page) const;
  // The slot holding the page, or the empty slot where it would go.
  std::size_t probe(CdxFileId file, std::uint32_t page) const;
  void remove_at(std::size_t slot);
  void evict_one();
  void drop_pages_locked(CdxFileId file);

  std::size_t m_capacity;
  std::size_t m_capacity_bytes;
  std::size_t m_mask;  // Table size minus one; the size is a power of two.
  mutable std::mutex m_mutex;
  std::vector<Slot> m_slots;
  std::size_t m_count = 0;
  std::size_t m_bytes = 0;
  std::size_t m_hand = 0;
  std::unordered_map<CdxFileId, FileState, FileIdHash> m_files;
};

}  // namespace data

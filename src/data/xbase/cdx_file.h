#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/xbase/cdx_node.h"
#include "data/xbase/cdx_page_cache.h"
#include "data/xbase/file_map.h"
#include "base/result.h"

namespace data {

// How an index file is shared. Shared files take the index lock byte around every
// read and write, as the suite's other programs do; exclusive ones skip it.
enum class CdxShare { Exclusive, Shared };
enum class CdxLockMode { Read, Write };

// One open index file: its descriptor, the index lock, the file header's free list and
// change counter, and page reads and writes through the process's page cache.
//
// Locking: the byte 0x7FFFFFFE of the file, shared while reading and exclusive while
// writing, taken as an open-file-description lock so that two work areas of this
// process exclude each other like two programs do. On taking it the header's free-list
// head and change counter are re-read; if they differ from what the cache recorded,
// the cache drops this file's pages. Releasing a write lock after a change bumps the
// counter and rewrites bytes 4-11, so readers elsewhere drop their stale pages.
//
// Besides the shared cache, each open file keeps the interior pages it used last in a
// table of its own (a lookup there takes no lock and no hashing), emptied whenever the
// markers show a change by anyone else. Leaves stay out of it: a cursor holds its own
// leaf, and a stream of leaves would push out the upper levels that every descent
// passes through.
//
// A file that is locked more than a few times is mapped, and its bytes are then read
// through the map instead of with a system call each: a work area that opens a table
// for one task does not pay for the map. The kernel keeps the map coherent with every
// other program's writes (one page cache). Writes still go through write calls, which
// put a page in place whole even when the process is killed. The map covers the bytes
// the file held when last measured: at every write lock, and whenever the markers show
// another program's change. Bytes beyond it (pages others have just added) are read
// with system calls until the next measure.
class CdxFile {
 public:
  static Result<std::unique_ptr<CdxFile>> open(const std::string& path, CdxPageCache& cache, CdxShare share,
                                                bool read_only);
  // Creates an empty index (file header and an empty tag directory), replacing any file
  // at `path`.
  static Result<std::unique_ptr<CdxFile>> create(const std::string& path, CdxPageCache& cache, CdxShare share);
  ~CdxFile();
  CdxFile(const CdxFile&) = delete;
  CdxFile& operator=(const CdxFile&) = delete;

  const std::string& path() const { return m_path; }
  // The file name without its folder, for messages.
  std::string name() const;
  CdxShare share() const { return m_share; }
  bool is_read_only() const { return m_read_only; }
  // Changes whenever pages seen before may have changed: this file object's own writes,
  // or another writer's change noticed when taking the lock. Cursors compare it to
  // decide whether their leaf's sibling links can still be followed.
  std::uint64_t generation() const { return m_generation; }
  bool holds_write_lock() const { return m_depth > 0 && m_mode == CdxLockMode::Write; }
  // Counts the changes by other programs noticed when taking the lock.
  std::uint64_t outside_changes() const { return m_outside_changes; }

  // Whether the file header's bytes 4-11 (free-list head and change counter) differ from
  // those seen at the last lock, that is, whether another program changed the file since.
  // Read through the map once the file is mapped (no system call), with a read call
  // before; always false for a file opened exclusively. Takes no lock: a change that is
  // being written shows at the latest on the next call.
  bool has_outside_change() const;

  // The decoded page if this process holds it and nobody changed the file since the
  // last lock (has_outside_change), null otherwise. Reads nothing from the file, so it
  // needs no lock: a search served wholly by it sees the file as it was at the moment
  // of the markers' check, as if it had run just before any change still under way.
  std::shared_ptr<const CdxNode> unlocked_cached_node(std::uint32_t page, int key_length);

  // Takes the index lock (waiting for it). Nested calls are counted; a write lock
  // cannot be taken inside a read lock.
  [[nodiscard]] Result<void> lock(CdxLockMode mode);
  // Releases one level; the last release of a write lock after a change publishes it.
  [[nodiscard]] Result<void> unlock();

  // A decoded page of a tag with this key length and pad byte. Requires a lock.
  Result<std::shared_ptr<const CdxNode>> read_node(std::uint32_t page, int key_length, char pad);
  // Requires the write lock and cdx_node_fits(node, pad).
  [[nodiscard]] Result<void> write_node(std::uint32_t page, const CdxNode& node, char pad);
  // Writes the node when it fits in one page and returns it as now cached; null (and
  // nothing written, `node` untouched) when it does not fit.
  Result<std::shared_ptr<const CdxNode>> write_node_if_fits(std::uint32_t page, CdxNode&& node, char pad);
  // A page for a new node: the head of the free list, else a new page at the end.
  Result<std::uint32_t> allocate_page();
  // Two consecutive new pages at the end of the file, for a tag header.
  Result<std::uint32_t> allocate_header_pages();
  // Puts a page on the free list. Requires the write lock.
  [[nodiscard]] Result<void> free_page(std::uint32_t page);

  // The header pages as last read, kept in the shared cache as long as the markers stay
  // the same. Require a lock. Whoever changes the directory or a tag header forgets it.
  std::shared_ptr<const CdxCatalogue> cached_catalogue() { return m_cache.catalogue(m_id); }
  void cache_catalogue(std::shared_ptr<const CdxCatalogue> catalogue) {
    m_cache.put_catalogue(m_id, std::move(catalogue));
  }
  void forget_catalogue() { m_cache.forget_catalogue(m_id); }
  // For an open: the cached catalogue when the file's markers, read without the lock,
  // are those recorded with it (nobody changed the file since), and those markers taken
  // as seen; null otherwise, and then the caller takes the lock. Like a search served
  // from the cache, it sees the file as it was when the markers were read.
  std::shared_ptr<const CdxCatalogue> unlocked_cached_catalogue();

  [[nodiscard]] Result<void> read_bytes(std::uint64_t offset, std::span<std::uint8_t> bytes) const;
  // True once the file is read through a map.
  bool is_mapped() const { return m_map.is_mapped(); }
  [[nodiscard]] Result<void> write_bytes(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // A rewrite in place, for a reindex: begin_rewrite() drops every cached page of the
  // file; the new contents then go out with write_bytes(), and end_rewrite() cuts the
  // file to `size` and takes the markers from the header just written. Require the
  // write lock.
  [[nodiscard]] Result<void> begin_rewrite();
  // Lets the process's cache forget every page of this file, ahead of a rewrite: the
  // memory they took is free for the build.
  void forget_cached_pages() {
    m_cache.drop_file(m_id);
    forget_recent();
  }
  [[nodiscard]] Result<void> end_rewrite(std::uint64_t size);
  // Replaces the whole file with `image` (a complete index). Requires the write lock.
  [[nodiscard]] Result<void> replace_contents(std::span<const std::uint8_t> image);
  // The file's length: as last measured (see above) once mapped, else asked of the system.
  std::uint64_t size() const;
  std::uint32_t free_list_head() const { return m_free_head; }
  std::uint32_t change_counter() const { return m_counter; }

 private:
  struct Token {};

 public:
  // Use open() or create().
  CdxFile(Token, std::string path, int fd, CdxFileId id, CdxPageCache& cache, CdxShare share, bool read_only);

 private:
  Result<void> byte_lock(short type);
  // Maps the file once it has been locked often enough, or lets the map cover `size`
  // bytes, the file's length just measured.
  void map_file(std::uint64_t size);
  Result<std::uint64_t> measure();
  // Measures m_end once per write lock, when an allocation first needs it.
  Result<void> learn_end();
  Result<void> read_markers();
  Result<void> publish();
  Error error(const std::string& what) const;

  struct RecentPage {
    std::uint32_t page = 0;
    std::shared_ptr<const CdxNode> node;
  };
  RecentPage& recent_slot(std::uint32_t page) {
    return m_recent[(page / kCdxPageSize) & (m_recent.size() - 1)];
  }
  void remember(std::uint32_t page, std::shared_ptr<const CdxNode> node) {
    if (node->is_leaf()) {
      forget(page);
    } else {
      recent_slot(page) = {page, std::move(node)};
    }
  }
  void forget(std::uint32_t page) {
    if (recent_slot(page).page == page) recent_slot(page) = {};
  }
  void forget_recent() { std::fill(m_recent.begin(), m_recent.end(), RecentPage{}); }

  std::string m_path;
  int m_fd;
  CdxFileId m_id;
  CdxPageCache& m_cache;
  CdxShare m_share;
  bool m_read_only;
  int m_depth = 0;
  CdxLockMode m_mode = CdxLockMode::Read;
  bool m_changed = false;
  std::uint64_t m_generation = 1;
  std::uint64_t m_outside_changes = 0;
  std::uint64_t m_seen_markers = 0;
  bool m_markers_known = false;
  std::uint32_t m_free_head = 0;
  std::uint32_t m_counter = 0;
  std::uint64_t m_end = 0;  // File size while writing, grown by allocations.
  bool m_end_known = false;  // m_end measured under the present write lock.
  // By page number, modulo the size (a power of two): small while the file is opened
  // for a task or two, large once it is busy enough to be mapped.
  std::vector<RecentPage> m_recent = std::vector<RecentPage>(64);
  mutable FileMap m_map;  // Reads through it count the stretches they touch.
  int m_locks_unmapped = 0;
  bool m_map_refused = false;
};

// Scope guard for the index lock; check ok() before using the file.
class CdxLock {
 public:
  CdxLock(CdxFile& file, CdxLockMode mode) : m_file(file), m_result(file.lock(mode)) {}
  ~CdxLock() {
    if (m_result) (void)m_file.unlock();
  }
  CdxLock(const CdxLock&) = delete;
  CdxLock& operator=(const CdxLock&) = delete;
  bool ok() const { return m_result.has_value(); }
  const Error& error() const { return m_result.error(); }
  // Releases early and reports a failure to publish the change.
  [[nodiscard]] Result<void> release() {
    if (!m_result) return m_result;
    m_result = Error{-1, "released"};
    return m_file.unlock();
  }

 private:
  CdxFile& m_file;
  Result<void> m_result;
};

}  // namespace data

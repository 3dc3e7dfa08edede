#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/xbase/cdx_node.h"
#include "base/result.h"

namespace data {

// The entries of one tag before they go to disk: keys of a fixed length back to back
// and their record numbers. Built by reading every record, then sorted once.
class CdxEntryList {
 public:
  explicit CdxEntryList(int key_length) : m_key_length(key_length) {}

  int key_length() const { return m_key_length; }
  std::size_t size() const { return m_recnos.size(); }
  void reserve(std::size_t n);
  // Requires: key.size() == key_length().
  void add(std::string_view key, std::uint32_t recno);
  // Puts the entries in (key, record) order; with `unique` keeps only the lowest record
  // of each key.
  void sort(bool unique);

  std::string_view key(std::size_t i) const { return std::string_view(m_keys).substr(i * m_key_length, m_key_length); }
  std::uint32_t recno(std::size_t i) const { return m_recnos[i]; }

 private:
  int m_key_length;
  std::string m_keys;  // Keys of m_key_length bytes, back to back.
  std::vector<std::uint32_t> m_recnos;
};

// The entries of one tag collected in sorted runs: keys are added in any order, each run
// of a few thousand is sorted while it is still in the processor's cache and kept with
// leaf compression (shared prefix, trailing pad dropped), so a tag of a million keys holds
// a fraction of their bytes. next() then gives every entry in (key, record) order, by
// merging the runs. Not thread-safe; separate instances may be filled on separate threads.
class CdxSortedRuns {
 public:
  CdxSortedRuns(int key_length, char pad, bool unique);
  CdxSortedRuns(const CdxSortedRuns&) = delete;
  CdxSortedRuns& operator=(const CdxSortedRuns&) = delete;
  CdxSortedRuns(CdxSortedRuns&&) = default;

  int key_length() const { return m_key_length; }
  // Requires: key.size() == key_length(), and no call to next() yet.
  void add(std::string_view key, std::uint32_t recno);
  // Merges the runs into one, so that next() later merely reads it out: lets a helper
  // thread do the merging of the tags it collected. Requires: no call to next() yet.
  void consolidate();
  // The next entry in (key, record) order; false after the last. With `unique`, only the
  // lowest record of each key. Views stay valid until the next call.
  bool next(std::string_view& key, std::uint32_t& recno);

 private:
  struct Cursor {
    std::size_t run;
    std::size_t at;   // Byte offset of the next entry in the run's stream.
    std::size_t end;
    std::string key;  // The current key, whole.
    std::uint32_t recno = 0;
  };
  void close_run();
  bool advance(Cursor& cursor) const;
  bool before(std::size_t a, std::size_t b) const;

  int m_key_length;
  char m_pad;
  bool m_unique;
  std::string m_pending_keys;  // The run being filled.
  std::vector<std::uint32_t> m_pending_recnos;
  std::vector<std::uint32_t> m_order;  // Scratch for sorting a run.
  std::string m_runs;                  // Every closed run, compressed, back to back.
  std::vector<std::size_t> m_run_starts;
  std::vector<Cursor> m_cursors;
  std::vector<std::size_t> m_heap;  // Cursor indexes, smallest entry first.
  bool m_merging = false;
  std::string m_last_key;
  bool m_has_last = false;
};

// Lays a tag's tree out from entries given in sorted order by `next_entry` (false after
// the last), exactly as build_cdx_tree lays out the same entries, without holding them:
// leaves are written as they fill.
Result<std::uint32_t> build_cdx_tree(int key_length, char pad,
                                     const std::function<bool(std::string_view&, std::uint32_t&)>& next_entry,
                                     const std::function<Result<std::uint32_t>()>& allocate,
                                     const std::function<Result<void>(std::uint32_t, const CdxNode&)>& write);

// Lays a tag's tree out from sorted entries: leaves filled completely, left to right,
// then interior levels up to one root. Pages come from `allocate` and each finished
// node is handed to `write`, children before the nodes that point to them. Returns
// the root page. An empty list gives an empty root leaf.
Result<std::uint32_t> build_cdx_tree(const CdxEntryList& entries, char pad,
                                     const std::function<Result<std::uint32_t>()>& allocate,
                                     const std::function<Result<void>(std::uint32_t, const CdxNode&)>& write);

}  // namespace data

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace data {

inline constexpr std::size_t kCdxPageSize = 512;
// "No page" in sibling links.
inline constexpr std::uint32_t kCdxNoPage = 0xFFFFFFFF;
// Longest key a tag may have; keeps two entries in an interior node.
inline constexpr int kCdxMaxKeyLength = 240;

// One 512-byte tree node of a tag, decoded: its attributes, sibling links and entries.
// Leaves hold (key, record) pairs; interior nodes hold (last key of the child, its
// record, child page offset). Keys are always full length here; leaf compression
// exists only on disk.
class CdxNode {
 public:
  static constexpr std::uint16_t kRootBit = 1;
  static constexpr std::uint16_t kLeafBit = 2;

  CdxNode(int key_length, std::uint16_t attributes) : m_key_length(key_length), m_attributes(attributes) {}

  int key_length() const { return m_key_length; }
  std::uint16_t attributes() const { return m_attributes; }
  void set_attributes(std::uint16_t attributes) { m_attributes = attributes; }
  bool is_leaf() const { return (m_attributes & kLeafBit) != 0; }
  bool is_root() const { return (m_attributes & kRootBit) != 0; }

  std::uint32_t left() const { return m_left; }
  std::uint32_t right() const { return m_right; }
  void set_left(std::uint32_t page) { m_left = page; }
  void set_right(std::uint32_t page) { m_right = page; }

  std::size_t size() const { return m_recnos.size(); }
  bool empty() const { return m_recnos.empty(); }
  // Views stay valid until the node is changed or destroyed.
  std::string_view key(std::size_t i) const {
    return std::string_view(m_keys).substr(i * m_key_length, m_key_length);
  }
  std::uint32_t recno(std::size_t i) const { return m_recnos[i]; }
  // Every key, back to back.
  const char* keys() const { return m_keys.data(); }
  // Child page offset; 0 in leaves.
  std::uint32_t child(std::size_t i) const { return is_leaf() ? 0 : m_children[i]; }

  // Room for `count` entries, so that a node decoded from a page holds no spare capacity:
  // the page cache keeps thousands of them.
  void reserve(std::size_t count);
  // Requires: key.size() == key_length().
  void insert(std::size_t i, std::string_view key, std::uint32_t recno, std::uint32_t child = 0);
  void set(std::size_t i, std::string_view key, std::uint32_t recno);
  void erase(std::size_t i);
  // Moves entries [from, size()) to the end of `other`.
  void move_tail_to(std::size_t from, CdxNode& other);

  // Index of the first entry >= (key, recno); size() when there is none.
  std::size_t lower_bound(std::string_view key, std::uint32_t recno) const;
  // Readies lower_bound for a node that will not change any more (a page just read into
  // the cache): the bytes all keys share are noted once, and the eight bytes after them
  // are kept per key in one small array, so that a search reads that array instead of
  // key after key. Any change to the node, or a copy, drops it again.
  void prepare_search();

  // The heap this node takes as held by a cache: the object, its arrays, and what a
  // shared pointer and the allocator add.
  std::size_t memory_bytes() const {
    constexpr std::size_t kPerAllocation = 16;
    return sizeof(CdxNode) + 2 * sizeof(void*) + kPerAllocation +
           (m_keys.capacity() > 15 ? m_keys.capacity() + 1 + kPerAllocation : 0) +
           m_recnos.capacity() * sizeof(std::uint32_t) + kPerAllocation +
           (m_children.empty() ? 0 : m_children.capacity() * sizeof(std::uint32_t) + kPerAllocation) +
           (m_search.empty() ? 0 : m_search.capacity() * sizeof(std::uint64_t) + kPerAllocation);
  }

 private:
  int m_key_length;
  std::uint16_t m_attributes;
  std::uint32_t m_left = kCdxNoPage;
  std::uint32_t m_right = kCdxNoPage;
  std::string m_keys;  // size() keys of m_key_length bytes, back to back.
  std::vector<std::uint32_t> m_recnos;
  std::vector<std::uint32_t> m_children;  // Interior nodes only.
  // Per key, the 8 bytes after the m_common bytes every key shares, big-endian. Not
  // copied with the node: a copy is made to be changed.
  struct SearchWords : std::vector<std::uint64_t> {
    SearchWords() = default;
    SearchWords(const SearchWords&) : std::vector<std::uint64_t>() {}
    SearchWords(SearchWords&&) = default;
    SearchWords& operator=(const SearchWords&) {
      clear();
      return *this;
    }
    SearchWords& operator=(SearchWords&&) = default;
  };
  std::size_t m_common = 0;
  SearchWords m_search;
};

// Decodes one page. Every count, width and length is checked against the page, so a
// damaged page gives an error instead of a read past its end. `pad` is the key type's
// pad byte, which leaf compression strips from key tails.
Result<CdxNode> decode_cdx_node(std::span<const std::uint8_t> page, int key_length, char pad);

// True when the node's entries fit in one page (interior capacity, or compressed leaf
// size including the record-number widths the leaf would need).
bool cdx_node_fits(const CdxNode& node, char pad);

// Encodes the node into a page. Requires: cdx_node_fits(node, pad).
void encode_cdx_node(const CdxNode& node, char pad, std::span<std::uint8_t> page);
// Encodes the node when it fits in one page and returns whether it did.
bool encode_cdx_node_if_fits(const CdxNode& node, char pad, std::span<std::uint8_t> page);

// Leaf compression, shared by the page encoder and the tag builder: the bytes `a` and
// `b` share from the start (at most `limit`), the pad bytes that end `key`, and the
// bytes per entry of a leaf whose largest record number is `max_recno`.
std::size_t cdx_shared_prefix(const char* a, const char* b, std::size_t limit);
std::size_t cdx_trailing_pad(std::string_view key, char pad);
int cdx_leaf_entry_bytes(int key_length, std::uint32_t max_recno);

// Entries an interior node of this key length can hold.
constexpr std::size_t cdx_interior_capacity(int key_length) { return 500 / (key_length + 8); }

}  // namespace data

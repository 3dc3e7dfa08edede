/*
 * Opens, loads and rebuilds a compound index. open() and create() wrap a CdxFile and call load(),
 * which takes the header pages from the file's catalogue cache while the markers show no change;
 * otherwise it reads the file header, walks the tag directory and decodes each tag header.
 * add_tag() builds one tag's tree under the write lock, freeing the pages of any tag of the same
 * name, and links it into the directory last. rewrite() lays a whole new file over the old one
 * through a write buffer, writes the file header and directory root at the front last, cuts the
 * file and loads it again.
 */
#include "data/xbase/cdx_index.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <optional>

namespace data {
namespace {

constexpr int kDirectoryKeyLength = 10;
constexpr std::uint32_t kDirectoryRoot = 0x400;

// Strips leading blanks and trailing blanks or zero bytes, so a directory key such as "CUST"
// followed by six blanks comes back as "CUST".
std::string trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  return std::string(text.substr(b, e - b));
}

std::string upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The entries of a new tag in order, from its runs or its list.
std::function<bool(std::string_view&, std::uint32_t&)> entries_of(const CdxIndex::NewTag& tag) {
  // Runs are consumed through next(), so a tag given runs can be built from them only once; a list
  // is walked by index and can be read again.
  if (tag.runs) return [runs = tag.runs](std::string_view& key, std::uint32_t& recno) { return runs->next(key, recno); };
  // Neither source set: the tag is built with no entries.
  if (!tag.entries) return [](std::string_view&, std::uint32_t&) { return false; };
  // The position `i` lives in the mutable lambda, so each copy of the function keeps its own place
  // in the list.
  return [list = tag.entries, i = std::size_t{0}](std::string_view& key, std::uint32_t& recno) mutable {
    if (i >= list->size()) return false;
    key = list->key(i);
    recno = list->recno(i);
    ++i;
    return true;
  };
}

}  // namespace

// " sales " becomes "SALES" followed by five blanks; a name longer than 10 bytes loses its tail.
std::string cdx_directory_key(std::string_view name) { return cdx_fit_key(upper(trim(name)), kDirectoryKeyLength, ' '); }

bool CdxIndex::is_valid_tag_name(std::string_view name) {
  // At most 10 bytes, the directory's key length.
  if (name.empty() || name.size() > 10) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_') return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

Result<std::unique_ptr<CdxIndex>> CdxIndex::open(const std::string& path, CdxPageCache& cache, CdxShare share,
                                                 bool read_only) {
  // When load() fails, the new index is destroyed on return, and the file object it owns goes with
  // it.
  auto file = CdxFile::open(path, cache, share, read_only);
  if (!file) return file.error();
  auto index = std::make_unique<CdxIndex>(Token{}, std::move(*file));
  if (auto r = index->load(); !r) return r.error();
  return index;
}

Result<std::unique_ptr<CdxIndex>> CdxIndex::create(const std::string& path, CdxPageCache& cache, CdxShare share) {
  auto file = CdxFile::create(path, cache, share);
  if (!file) return file.error();
  auto index = std::make_unique<CdxIndex>(Token{}, std::move(*file));
  if (auto r = index->load(); !r) return r.error();
  return index;
}

// Tries three sources in turn: the catalogue cached for unchanged markers, without any lock; then,
// under a read lock, the catalogue in the shared cache; and only then the pages themselves, whose
// catalogue is cached for the next open. The tag objects are rebuilt as character tags each time,
// so key types set on earlier tag objects do not carry over.
Result<void> CdxIndex::load() {
  // Tables open and close around every task: the header pages are read again only
  // when the file changed, and while it has not, an open takes no lock.
  std::shared_ptr<const CdxCatalogue> catalogue = m_file->unlocked_cached_catalogue();
  std::optional<CdxLock> lock;
  if (!catalogue) {
    lock.emplace(*m_file, CdxLockMode::Read);
    if (!lock->ok()) return lock->error();
    // Taking the lock re-reads the markers, so a catalogue still cached now matches the file as
    // locked.
    catalogue = m_file->cached_catalogue();
  }
  if (!catalogue) {
    auto read = read_catalogue();
    if (!read) return read.error();
    catalogue = std::make_shared<const CdxCatalogue>(std::move(*read));
    m_file->cache_catalogue(catalogue);
  }
  // The directory is read as a tag whose header sits at offset 0, the file header.
  m_directory = std::make_unique<CdxTag>(*m_file, "(directory)", 0, catalogue->file_header, CdxKeyType::Character);
  m_tags.clear();
  for (const CdxCatalogue::Tag& tag : catalogue->tags)
    m_tags.push_back(std::make_unique<CdxTag>(*m_file, tag.name, tag.offset, tag.header, CdxKeyType::Character));
  return {};
}

// Runs under the caller's lock; load() holds the read lock when it calls this.
Result<CdxCatalogue> CdxIndex::read_catalogue() {
  CdxCatalogue catalogue;
  std::uint8_t bytes[kCdxHeaderSize];
  if (auto r = m_file->read_bytes(0, bytes); !r) return r.error();
  auto header = decode_cdx_tag_header(bytes);
  if (!header) return Error{-1, m_file->name() + ": file header: " + header.error().text};
  // The directory's keys are 10-byte tag names; any other key length is refused before the walk.
  if (header->key_length != kDirectoryKeyLength)
    return Error{-1, m_file->name() + ": tag directory key length " + std::to_string(header->key_length)};
  catalogue.file_header = *header;

  CdxTag directory(*m_file, "(directory)", 0, *header, CdxKeyType::Character);
  auto position = directory.first();
  // Walks the directory leaves in key order; each entry's record number is that tag header's file
  // offset.
  for (std::size_t n = 0; position && position->valid(); ++n) {
    // Sibling links that form a loop would never end the walk, so more than 65536 entries is an
    // error.
    if (n > 65535) return Error{-1, m_file->name() + ": tag directory does not end"};
    catalogue.tags.push_back({trim(position->key()), position->recno(), {}});
    position = directory.next(*position);
  }
  // The loop also stops on a failed step; that error is returned instead of a partial catalogue.
  if (!position) return position.error();
  // Tag headers are allocated in creation order, which is the order programs number
  // the tags in.
  std::sort(catalogue.tags.begin(), catalogue.tags.end(),
            [](const CdxCatalogue::Tag& a, const CdxCatalogue::Tag& b) { return a.offset < b.offset; });
  const std::uint64_t size = m_file->size();
  for (CdxCatalogue::Tag& tag : catalogue.tags) {
    // Each offset must be a page boundary and leave room for a whole header before the file's end;
    // a header that would run past the end is refused before it is read.
    if (tag.offset % kCdxPageSize != 0 || tag.offset + kCdxHeaderSize > size)
      return Error{-1, m_file->name() + ": tag " + tag.name + " header offset " + std::to_string(tag.offset) +
                           " is outside the file"};
    if (auto r = m_file->read_bytes(tag.offset, bytes); !r) return r.error();
    auto tag_header = decode_cdx_tag_header(bytes);
    if (!tag_header) return Error{-1, m_file->name() + ", tag " + tag.name + ": " + tag_header.error().text};
    tag.header = std::move(*tag_header);
  }
  return catalogue;
}

// Linear search with both sides upper-cased, so " Cust" finds a tag stored as CUST.
CdxTag* CdxIndex::find_tag(std::string_view name) {
  const std::string wanted = upper(trim(name));
  for (auto& tag : m_tags)
    if (upper(tag->name()) == wanted) return tag.get();
  return nullptr;
}

Result<void> CdxIndex::write_header(std::uint32_t offset, const CdxTagHeader& header) {
  // A zeroed buffer, so bytes the encoder leaves alone go out as zeros.
  std::vector<std::uint8_t> bytes(kCdxHeaderSize, 0);
  encode_cdx_tag_header(header, bytes);
  return m_file->write_bytes(offset, bytes);
}

Result<CdxTag*> CdxIndex::add_tag(const NewTag& tag) {
  // The name and expression checks come before the lock, so a refused request changes nothing.
  if (!is_valid_tag_name(tag.name)) return Error{-1, m_file->name() + ": invalid tag name \"" + tag.name + "\""};
  // The two expressions plus 2 bytes must fit in 512: a 400-byte key expression with a 111-byte
  // filter gives 513 and is refused.
  if (tag.header.key_expression.size() + tag.header.for_expression.size() + 2 > 512)
    return Error{-1, m_file->name() + ", tag " + tag.name + ": expressions longer than 510 bytes"};
  CdxLock lock(*m_file, CdxLockMode::Write);
  if (!lock.ok()) return lock.error();
  // Forgotten before the first change, so a failure partway leaves no stale catalogue in the
  // cache.
  m_file->forget_catalogue();  // The directory and the header pages change.

  // Replacing a tag: its page list is read first, its directory entry removed so no reader reaches
  // it, then every tree page and both header pages go to the free list.
  if (CdxTag* old = find_tag(tag.name)) {
    auto levels = old->levels();
    if (!levels) return levels.error();
    auto removed = m_directory->remove(cdx_directory_key(tag.name), old->header_offset());
    if (!removed) return removed.error();
    for (const auto& level : *levels)
      for (std::uint32_t page : level)
        if (auto r = m_file->free_page(page); !r) return r.error();
    const std::uint32_t header_offset = old->header_offset();
    if (auto r = m_file->free_page(header_offset); !r) return r.error();
    if (auto r = m_file->free_page(header_offset + kCdxPageSize); !r) return r.error();
    std::erase_if(m_tags, [&](const auto& t) { return t.get() == old; });
  }

  // The header needs two consecutive pages, so it comes from the end of the file; the free list
  // hands out single pages.
  auto header_offset = m_file->allocate_header_pages();
  if (!header_offset) return header_offset.error();
  const char pad = cdx_pad_byte(tag.type);
  // Tree pages come from allocate_page(), which takes the free list's head first, and are written
  // as the builder fills them; the builder returns the root page.
  auto root = build_cdx_tree(
      tag.header.key_length, pad, entries_of(tag), [&] { return m_file->allocate_page(); },
      [&](std::uint32_t page, const CdxNode& node) { return m_file->write_node(page, node, pad); });
  if (!root) return root.error();
  CdxTagHeader header = tag.header;
  header.root = *root;
  // Header before directory entry: a reader who finds the entry also finds a complete header and
  // tree.
  if (auto r = write_header(*header_offset, header); !r) return r.error();
  auto added = m_directory->insert(cdx_directory_key(tag.name), *header_offset);
  if (!added) return added.error();
  // Stored under the upper-cased name with the caller's key type, appended as the newest tag.
  m_tags.push_back(std::make_unique<CdxTag>(*m_file, upper(tag.name), *header_offset, header, tag.type));
  CdxTag* result = m_tags.back().get();
  // An explicit release publishes the change and reports a failure to do so; on an earlier error
  // return the guard releases without reporting.
  if (auto r = lock.release(); !r) return r.error();
  return result;
}

Result<void> CdxIndex::rewrite(const std::vector<NewTag>& tags) {
  for (const NewTag& tag : tags)
    if (!is_valid_tag_name(tag.name)) return Error{-1, m_file->name() + ": invalid tag name \"" + tag.name + "\""};
  CdxLock lock(*m_file, CdxLockMode::Write);
  if (!lock.ok()) return lock.error();

  // The new file goes out front to back over the old one: per tag its header pages and
  // tree, then any further directory pages, and last the directory root and the file
  // header at their usual places. Pages collect in a buffer that is written a memory page
  // at a time (written in one piece, the kernel would hold the file in large folios, and
  // each later one-page write into a large folio costs several times what it costs in a
  // small one), so a reindex holds a few hundred kilobytes of pages, never the file.
  if (auto r = m_file->begin_rewrite(); !r) return r;
  // The buffer is flushed once it holds 256 KiB and written in 4096-byte pieces.
  constexpr std::size_t kFlushBytes = 256 * 1024;
  constexpr std::size_t kPiece = 4096;
  std::vector<std::uint8_t> buffer;
  // New pages start right after the directory root page; everything before that point is assembled
  // in `head` and written last.
  std::uint64_t buffer_start = kDirectoryRoot + kCdxPageSize;
  std::uint64_t end = buffer_start;
  // Writes the buffer at buffer_start, then moves buffer_start to end, so the buffer always covers
  // the bytes from buffer_start to end.
  const auto flush = [&]() -> Result<void> {
    for (std::size_t at = 0; at < buffer.size(); at += kPiece) {
      const std::span<const std::uint8_t> piece = std::span(buffer).subspan(at, std::min(kPiece, buffer.size() - at));
      if (auto r = m_file->write_bytes(buffer_start + at, piece); !r) return r;
    }
    buffer_start = end;
    buffer.clear();
    return {};
  };
  // Hands out offsets in file order. A flush happens before new space is added, so the space just
  // reserved is still in the buffer when it is returned.
  auto reserve = [&](std::size_t bytes) -> Result<std::uint32_t> {
    // Offsets are returned as 32 bits; growth past this limit fails as a full file instead of
    // wrapping.
    if (end + bytes > 0xFFFFFE00u) return Error{-1, m_file->name() + ": index file is full"};
    if (buffer.size() >= kFlushBytes) {
      if (auto r = flush(); !r) return r.error();
    }
    const auto page = static_cast<std::uint32_t>(end);
    end += bytes;
    // Grows the buffer with zeros, so reserved bytes that are never filled go out as zeros.
    buffer.resize(static_cast<std::size_t>(end - buffer_start), 0);
    return page;
  };
  auto allocate = [&]() { return reserve(kCdxPageSize); };
  // Writes a page or header at `offset`: into the buffer while it is still there.
  auto place = [&](std::uint32_t offset, std::span<const std::uint8_t> bytes) -> Result<void> {
    // A page reserved before the last flush is already on disk and is written directly.
    if (offset >= buffer_start) {
      std::memcpy(buffer.data() + (offset - buffer_start), bytes.data(), bytes.size());
      return {};
    }
    return m_file->write_bytes(offset, bytes);
  };
  std::vector<std::pair<std::string, std::uint32_t>> directory;
  for (const NewTag& tag : tags) {
    // Each tag's header is reserved before its tree, so it precedes its pages in the file; it is
    // filled once the root is known.
    auto header_offset = reserve(kCdxHeaderSize);
    if (!header_offset) return header_offset.error();
    const char pad = cdx_pad_byte(tag.type);
    std::uint8_t page_bytes[kCdxPageSize];
    auto root = build_cdx_tree(tag.header.key_length, pad, entries_of(tag), allocate,
                               [&](std::uint32_t page, const CdxNode& node) -> Result<void> {
                                 encode_cdx_node(node, pad, page_bytes);
                                 return place(page, page_bytes);
                               });
    if (!root) return root.error();
    CdxTagHeader header = tag.header;
    header.root = *root;
    std::vector<std::uint8_t> header_bytes(kCdxHeaderSize, 0);
    encode_cdx_tag_header(header, header_bytes);
    if (auto r = place(*header_offset, header_bytes); !r) return r;
    directory.emplace_back(cdx_directory_key(tag.name), *header_offset);
  }
  // Sorted by key, then by offset, and added to the entry list in that order.
  std::sort(directory.begin(), directory.end());
  CdxEntryList names(kDirectoryKeyLength);
  for (const auto& [name, offset] : directory) names.add(name, offset);
  names.sort(false);
  // The directory root stays at its usual place; further directory pages follow the tags.
  std::vector<std::uint8_t> head(kDirectoryRoot + kCdxPageSize, 0);
  // The first page the builder asks for takes the fixed place after the file header; every later
  // one goes after the tags. The file header records whichever page the builder returns as root.
  bool first_placed = false;
  auto directory_root = build_cdx_tree(
      names, ' ',
      [&]() -> Result<std::uint32_t> {
        if (first_placed) return allocate();
        first_placed = true;
        return kDirectoryRoot;
      },
      [&](std::uint32_t page, const CdxNode& node) -> Result<void> {
        std::uint8_t page_bytes[kCdxPageSize];
        encode_cdx_node(node, ' ', page_bytes);
        // That page lives in `head`, which is written last together with the file header.
        if (page == kDirectoryRoot) {
          std::memcpy(head.data() + kDirectoryRoot, page_bytes, kCdxPageSize);
          return {};
        }
        return place(page, page_bytes);
      });
  if (!directory_root) return directory_root.error();
  // Every page after `head` goes out before the file header that points at them.
  if (auto r = flush(); !r) return r;
  CdxTagHeader file_header;
  file_header.root = *directory_root;
  file_header.key_length = kDirectoryKeyLength;
  file_header.options = CdxTagHeader::kCompact | CdxTagHeader::kCompound | CdxTagHeader::kDirectory;
  encode_cdx_tag_header(file_header, std::span(head).first(kCdxHeaderSize));
  const std::uint32_t counter = m_file->change_counter();
  // Carries the old change counter into bytes 8-11, most significant byte first: 258 gives 00 00
  // 01 02.
  for (int i = 0; i < 4; ++i) head[8 + i] = static_cast<std::uint8_t>(counter >> (24 - 8 * i));
  if (auto r = m_file->write_bytes(0, head); !r) return r;
  // Cuts off whatever the old file held beyond `end` and takes the markers from the header just
  // written.
  if (auto r = m_file->end_rewrite(end); !r) return r;
  if (auto r = lock.release(); !r) return r;
  // Reloads so the tag objects match the new file; they start again as character tags.
  return load();
}

}  // namespace data

/*
 * Connects a table to its production index file. It finds the CDX beside the table and opens it in
 * the table's share and access mode. It then wraps each tag in a CdxTableOrder whose expressions
 * evaluate through the m_after record source. Appended and changed records arrive as raw bytes,
 * are loaded into m_before and m_after, and become per-tag key removals and insertions under one
 * write lock on the index file. Objects come only from open or open_file, so load_orders has
 * always run before any order is used.
 */
#include "data/xbase/cdx_table_index.h"

#include <cctype>
#include <optional>

namespace data {
namespace {

// Converts through unsigned char because std::toupper on a negative char is undefined; bytes the
// current C locale has no upper case for stay as they are.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

namespace {

// The index file beside a table, if there is one.
std::optional<std::filesystem::path> existing_index_file(const std::filesystem::path& table_path) {
  namespace fs = std::filesystem;
  // Filesystem errors land here instead of being thrown. An unreadable folder leaves the iterator
  // at its end, so the result is simply no index.
  std::error_code ec;
  // The two usual spellings first: looking at a name costs less than reading the folder.
  for (const char* extension : {".CDX", ".cdx"}) {
    fs::path candidate = table_path;
    candidate.replace_extension(extension);
    if (fs::exists(candidate, ec)) return candidate;
  }
  // Shares mounted from Windows keep their spelling: match the name regardless of case.
  const std::string stem = upper(table_path.stem().string());
  // A bare file name has no parent path, so the current folder is searched instead.
  const fs::path folder = table_path.has_parent_path() ? table_path.parent_path() : fs::path(".");
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const fs::path name = entry.path().filename();
    // Example: table orders.dbf and file Orders.Cdx give stems ORDERS and ORDERS and extension
    // .CDX, so it matches.
    if (upper(name.stem().string()) == stem && upper(name.extension().string()) == ".CDX") return entry.path();
  }
  return std::nullopt;
}

}  // namespace

std::filesystem::path CdxTableIndex::path_for(const std::filesystem::path& table_path) {
  if (auto existing = existing_index_file(table_path)) return *existing;
  // Only an exact lower-case .dbf extension gives .cdx; .DBF, .Dbf or anything else gives .CDX.
  const bool lower_case = table_path.extension() == ".dbf";
  const std::filesystem::path folder = table_path.has_parent_path() ? table_path.parent_path() : ".";
  return folder / (table_path.stem().string() + (lower_case ? ".cdx" : ".CDX"));
}

Result<std::unique_ptr<CdxTableIndex>> CdxTableIndex::open(DbfTable& table, CdxPageCache& cache) {
  const auto path = existing_index_file(table.path());
  // Having no index file is a success holding a null pointer, so callers must check the pointer as
  // well as the result.
  if (!path) return std::unique_ptr<CdxTableIndex>();
  return open_file(table, *path, cache);
}

Result<std::unique_ptr<CdxTableIndex>> CdxTableIndex::open_file(DbfTable& table, const std::filesystem::path& path,
                                                                CdxPageCache& cache) {
  // Any share other than Shared maps to an exclusive index.
  const CdxShare share = table.share() == Share::Shared ? CdxShare::Shared : CdxShare::Exclusive;
  auto index = CdxIndex::open(path.string(), cache, share, table.is_read_only());
  if (!index) return index.error();
  auto result = std::make_unique<CdxTableIndex>(Token{}, table, std::move(*index));
  // A tag whose expressions fail to compile makes the whole open fail, and the half-built index is
  // dropped.
  if (auto r = result->load_orders(); !r) return r.error();
  return result;
}

// Both record sources carry the uppercased table stem as alias, the same alias load_orders puts
// into the layout string.
CdxTableIndex::CdxTableIndex(Token, DbfTable& table, std::unique_ptr<CdxIndex> index)
    : m_table(table),
      m_index(std::move(index)),
      m_before(table, upper(table.path().stem().string())),
      m_after(table, upper(table.path().stem().string())) {}

Result<void> CdxTableIndex::load_orders() {
  m_orders.clear();
  // The layout lets the process-wide expression cache hand back key and FOR expressions already
  // compiled for tables with the same alias and fields.
  const std::string layout = fields_layout(m_table, upper(m_table.path().stem().string()));
  for (std::size_t i = 0; i < m_index->tag_count(); ++i) {
    auto order = CdxTableOrder::make(m_index->tag(i), m_after, layout);
    if (!order) return order.error();
    (*order)->set_source(&m_after);
    // Only character keys get a raw-key plan, and plan's optional result is stored as it is.
    if ((*order)->tag().key_type() == CdxKeyType::Character) {
      const CdxTag& tag = (*order)->tag();
      (*order)->set_raw_key(CdxRawKey::plan(tag.header().key_expression, m_table.header().fields,
                                            m_table.code_page(), tag.key_length()));
    }
    m_orders.push_back(std::move(*order));
  }
  return {};
}

// Orders are matched to tags by address. An unknown name gives a null tag, which no order's tag
// equals, so the result is nullptr.
TableOrder* CdxTableIndex::find_order(std::string_view name) {
  CdxTag* tag = m_index->find_tag(name);
  for (auto& order : m_orders)
    if (&order->tag() == tag) return order.get();
  return nullptr;
}

Result<void> CdxTableIndex::record_added(std::uint32_t recno, std::span<const std::byte> record) {
  m_after.set_record(record, recno);
  CdxLock lock(m_index->file(), CdxLockMode::Write);
  if (!lock.ok()) return lock.error();
  for (auto& order : m_orders) {
    // A false FOR condition keeps the record out of this tag; m_new_key is reused as a buffer
    // across tags.
    if (!order->entry_key(m_after, m_new_key)) continue;
    auto inserted = order->tag().insert(m_new_key, recno);
    if (!inserted) return inserted.error();
  }
  return lock.release();
}

Result<void> CdxTableIndex::record_changed(std::uint32_t recno, std::span<const std::byte> before,
                                           std::span<const std::byte> after) {
  m_before.set_record(before, recno);
  m_after.set_record(after, recno);
  // The lock is taken lazily, so a change that alters no tag's key or FOR result neither locks nor
  // writes.
  std::optional<CdxLock> lock;
  for (auto& order : m_orders) {
    const bool had = order->entry_key(m_before, m_old_key);
    const bool has = order->entry_key(m_after, m_new_key);
    // Example: a key that stays SMITH while the FOR turns false gives had=true and has=false, so
    // only the removal runs.
    if (had == has && (!had || m_old_key == m_new_key)) continue;
    if (!lock) {
      lock.emplace(m_index->file(), CdxLockMode::Write);
      if (!lock->ok()) return lock->error();
    }
    if (had) {
      // remove and insert return false for a missing or already-present entry; only errors end the
      // loop.
      auto removed = order->tag().remove(m_old_key, recno);
      if (!removed) return removed.error();
    }
    if (has) {
      auto inserted = order->tag().insert(m_new_key, recno);
      if (!inserted) return inserted.error();
    }
  }
  if (lock) return lock->release();
  return {};
}

IndexOpener cdx_index_opener(CdxPageCache& cache) {
  // The lambda holds a reference to cache, so the cache must outlive every opener and every table
  // opened through it.
  return [&cache](DbfTable& table) -> Result<std::unique_ptr<TableIndex>> {
    auto index = CdxTableIndex::open(table, cache);
    if (!index) return index.error();
    return std::unique_ptr<TableIndex>(std::move(*index));
  };
}

}  // namespace data

/*
 * Opens, creates and reads DBF tables through a file descriptor held for the table's lifetime.
 * open takes a whole-file lock, then load_header parses the header, trims the record count to the
 * file and builds a blank record template. Next, open_memo_file attaches the FPT file when a
 * memo-like field exists, and an optional production index is built last because its factory
 * receives the opened table. Field reads map 1-based visible positions to descriptors through
 * field_index and decode the current record buffer m_record with the field codec. close flushes
 * first, then releases locks and drops the index, memo file, map and descriptor.
 */
#include "data/xbase/dbf_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "data/xbase/dbf_field_codec.h"
#include "data/xbase/file_io.h"
#include "data/xbase/file_lock.h"
#include "data/xbase/fpt_file.h"
#include "base/name_case.h"
#include "base/runtime_error.h"

namespace data {
namespace {

// The message appends strerror(errno), so this must be called straight after the failing system
// call, before anything else can change errno.
Error io_error(const std::filesystem::path& path, const std::string& what) {
  return table_error(TableErrorCode::Io, what + " " + path.string() + ": " + std::strerror(errno));
}

// The file beside `table` with extension `extension`, found case-insensitively because
// shares mounted from Windows keep whatever spelling their writer used.
std::filesystem::path companion_file(const std::filesystem::path& table, std::string_view extension) {
  // The usual spelling is tried first, then a case-insensitive scan of the folder. The exact path
  // is returned when nothing matches, so create can make the file under that name. Directory
  // errors are swallowed into ec and simply end the scan.
  std::filesystem::path exact = table;
  exact.replace_extension(std::string(extension));
  std::error_code ec;
  if (std::filesystem::exists(exact, ec)) return exact;
  const std::string stem = table.stem().string();
  const std::filesystem::path folder = table.has_parent_path() ? table.parent_path() : ".";
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::filesystem::path& candidate = entry.path();
    if (equals_ignoring_case(candidate.stem().string(), stem) &&
        equals_ignoring_case(candidate.extension().string(), extension)) {
      return candidate;
    }
  }
  return exact;
}

// localtime_r fills the caller's struct, so no static buffer is shared between threads.
std::tm today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

DbfTable::DbfTable(Key, std::filesystem::path path, TableOpenOptions options, UniqueFd fd)
    : m_path(std::move(path)), m_options(std::move(options)), m_fd(std::move(fd)) {}

DbfTable::~DbfTable() {
  // Errors from closing during destruction are dropped; call close to see a failed flush.
  if (m_fd) (void)close();
}

Result<std::unique_ptr<DbfTable>> DbfTable::open(const std::filesystem::path& path,
                                                 const TableOpenOptions& options) {
  const bool read_only = options.access == Access::ReadOnly;
  // O_CLOEXEC keeps the descriptor from leaking into child processes.
  UniqueFd fd(::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT)
      return table_error(TableErrorCode::NotFound, "table " + path.string() + " does not exist");
    return io_error(path, "cannot open table");
  }
  // A read-only reader still keeps exclusive users out, as other programs' readers do.
  const LockKind share_lock =
      options.share == Share::Exclusive && !read_only ? LockKind::Exclusive : LockKind::Shared;
  // The lock is taken before the header is read, so no exclusive user can rewrite the header
  // meanwhile. A refusal is reported as Busy.
  if (!lock_whole_file(fd.get(), share_lock)) {
    return table_error(TableErrorCode::Busy, "table " + path.string() + " is in use by another program");
  }
  // From here the table owns the descriptor and its lock. Any early return destroys the table, and
  // its destructor closes and unlocks.
  auto table = std::make_unique<DbfTable>(Key{}, path, options, std::move(fd));
  if (Result<void> ok = table->load_header(); !ok) return ok.error();
  if (Result<void> ok = table->open_memo_file(); !ok) return ok.error();
  // The index factory runs only after the header and memo file are loaded, since it is handed the
  // whole table.
  if (table->m_options.production_index) {
    Result<std::unique_ptr<TableIndex>> index = table->m_options.production_index(*table);
    if (!index) return index.error();
    table->m_index = std::move(*index);
  }
  // The table is positioned on its top record before it is returned.
  if (Result<void> ok = table->go_top(); !ok) return ok.error();
  return table;
}

// Records are read through a map of the file in either share mode: the kernel keeps it
// coherent with every other program's writes, and a table opened shared cannot be cut
// short under it, since exclusive users (who pack and zap) are kept out while it is
// open. Writes stay write calls, which put a record in place whole even when the
// process is killed. The map reserves room for the file to grow into, so rows appended
// by this work area or by others are reached without mapping the file again. A table
// is mapped only once it has been read a few times: most tables are opened for a few
// rows, and for them a map costs more than it saves.
bool DbfTable::map_records() {
  constexpr int kReadsBeforeMapping = 16;
  if (!m_map.is_mapped()) {
    // The first calls only count reads. Once mapping has been refused, by an unsuitable file
    // system or a failed map, the table keeps using plain reads for the rest of its life.
    if (m_map_refused || ++m_reads_unmapped < kReadsBeforeMapping) return false;
    if (!FileMap::suits(m_fd.get())) {
      m_map_refused = true;  // Network file systems do not keep maps coherent.
      return false;
    }
  }
  struct stat st {};
  // The file size is taken afresh on each call, so rows appended since the last call are covered.
  if (::fstat(m_fd.get(), &st) != 0) return false;
  const auto size = static_cast<std::size_t>(st.st_size);
  // When grow cannot cover the new size, a fresh map is made below with the resident limit from
  // the options.
  if (m_map.grow(size)) return true;
  m_map.set_resident_limit(m_options.map_resident_bytes);
  // The map reserves a quarter more than the file plus 1 MiB, so an 8 MiB file gets 8 + 2 + 1 = 11
  // MiB of address room.
  if (m_map.map(m_fd.get(), size, size + size / 4 + (std::size_t{1} << 20))) return true;
  m_map_refused = true;
  return false;
}

Result<void> DbfTable::load_header() {
  // One read brings the header of any usual table; only a wider one takes a second.
  constexpr std::size_t kFirstRead = 4096;
  std::vector<std::byte> bytes(kFirstRead);
  const ssize_t got = read_some(m_fd.get(), bytes.data(), bytes.size(), 0);
  if (got < 0) return io_error(m_path, "cannot read table");
  bytes.resize(static_cast<std::size_t>(got));
  // The length is never taken below 32, so a header stating a tiny or zero length still reaches
  // parse_dbf_header, which rejects it with a message.
  const std::size_t stated = std::max<std::size_t>(stated_header_length(bytes), kDbfFixedHeaderSize);
  // A second read happens only when the first filled all 4096 bytes; a shorter first read has
  // already reached the end of the file.
  if (stated > bytes.size() && bytes.size() == kFirstRead) {
    bytes.resize(stated);
    const ssize_t got_all = read_some(m_fd.get(), bytes.data(), bytes.size(), 0);
    if (got_all < 0) return io_error(m_path, "cannot read table");
    bytes.resize(static_cast<std::size_t>(got_all));
  }
  // The bytes are trimmed to the stated length, so parse_dbf_header and `raw` see exactly the
  // header.
  if (bytes.size() > stated) bytes.resize(stated);
  Result<DbfHeader> header = parse_dbf_header(bytes);
  if (!header) return table_error(TableErrorCode::BadFormat, m_path.string() + ": " + header.error().text);
  m_header = std::move(*header);
  m_code_page = code_page_from_mark(m_header.code_page_mark, m_options.unmarked_code_page);
  // Lock byte positions depend on the table flags and on the header and record lengths.
  m_lock_offsets = {lock_scheme(m_header.table_flags), m_header.header_length, m_header.record_length};

  struct stat st {};
  if (::fstat(m_fd.get(), &st) != 0) return io_error(m_path, "cannot stat table");
  // With a 130-byte header, 20-byte records and a 1130-byte file there are 50 whole records. A
  // header claiming 60 is lowered to 50 and a warning is kept, and a trailing partial record is
  // ignored.
  const std::uint64_t data_bytes = static_cast<std::uint64_t>(st.st_size) - m_header.header_length;
  const std::uint64_t whole_records = data_bytes / m_header.record_length;
  if (m_header.record_count > whole_records) {
    m_warning = "the header states " + std::to_string(m_header.record_count) +
                " records but the file holds only " + std::to_string(whole_records) + "; reading those";
    m_header.record_count = static_cast<std::uint32_t>(whole_records);
  }

  // Entry i of m_visible_fields is the index in m_header.fields of visible position i + 1; hidden
  // columns are skipped.
  for (std::size_t i = 0; i < m_header.fields.size(); ++i) {
    if (!m_header.fields[i].is_hidden()) m_visible_fields.push_back(i);
  }
  // The blank record starts as spaces, which leaves the deletion byte as a space (not deleted);
  // blank_field then writes each type's empty bytes.
  m_blank.assign(m_header.record_length, std::byte{' '});
  for (const DbfField& field : m_header.fields) {
    blank_field(field, std::span<std::byte>(m_blank).subspan(field.offset, field.width));
  }
  // The current record stays blank until a read fills it.
  m_record = m_blank;
  return {};
}

Result<void> DbfTable::open_memo_file() {
  bool has_memo_field = false;
  // The memo file is opened only when some field is memo-like; otherwise m_memo stays empty.
  for (const DbfField& field : m_header.fields) has_memo_field |= field.is_memo();
  if (!has_memo_field) return {};
  const std::filesystem::path memo_path = companion_file(m_path, ".FPT");
  Result<std::unique_ptr<FptFile>> memo = FptFile::open(memo_path, m_options.access, m_options.share);
  // The memo error's code is cast straight into a table error code, and its text is kept.
  if (!memo) return table_error(static_cast<TableErrorCode>(memo.error().code), memo.error().text);
  m_memo = std::move(*memo);
  return {};
}

Result<std::unique_ptr<DbfTable>> DbfTable::create(const std::filesystem::path& path,
                                                   const TableStructure& structure,
                                                   const TableCreateOptions& options) {
  std::vector<DbfField> fields;
  bool has_memo = false;
  for (const FieldSpec& item : structure) {
    DbfField field;
    field.name = item.name;
    field.type = item.type >= 'a' && item.type <= 'z' ? static_cast<char>(item.type - 'a' + 'A') : item.type;
    int width = item.width;
    // Fixed-width types have their width forced, so the spec's width only matters for C, N and F.
    if (field.type == 'D') width = 8;
    if (field.type == 'L') width = 1;
    if (field.type == 'M') width = 10;
    if (field.type == 'I') width = 4;
    if (field.type == 'B' || field.type == 'Y') width = 8;
    if (field.type != 'C' && field.type != 'N' && field.type != 'F' && field.type != 'D' &&
        field.type != 'L' && field.type != 'M' && field.type != 'I' && field.type != 'B' &&
        field.type != 'Y') {
      return table_error(TableErrorCode::BadValue,
                         "field " + item.name + ": type " + std::string(1, item.type) + " cannot be created");
    }
    // A width of 0 or above 255 is rejected here; make_dbf_header then narrows C to 254 and N and
    // F to 20.
    if (width <= 0 || width > 255 || item.decimals < 0 || item.decimals > 255) {
      return table_error(TableErrorCode::BadValue,
                         "field " + item.name + " has width " + std::to_string(width));
    }
    field.width = static_cast<std::uint16_t>(width);
    // Decimals are kept only for N, F and B and are zeroed for every other type.
    field.decimals = static_cast<std::uint8_t>(
        field.type == 'N' || field.type == 'F' || field.type == 'B' ? item.decimals : 0);
    has_memo |= field.type == 'M';
    fields.push_back(std::move(field));
  }
  // FoxPro 2.x tables with an FPT, as the suite's other programs write them.
  Result<DbfHeader> header =
      make_dbf_header(std::move(fields), has_memo ? 0xF5 : 0x03, code_page_mark(options.code_page));
  if (!header) return table_error(TableErrorCode::BadValue, header.error().text);
  const std::tm now = today();
  // tm_year already counts from 1900, so 2024 is stored as 124, which last_update_year turns back
  // into 2024.
  header->update_year = static_cast<std::uint8_t>(now.tm_year);  // Years since 1900.
  header->update_month = static_cast<std::uint8_t>(now.tm_mon + 1);
  header->update_day = static_cast<std::uint8_t>(now.tm_mday);
  std::vector<std::byte> bytes = encode_dbf_header(*header);
  // A 0x1A byte follows the header of the new, empty table, whose record_count stays 0.
  bytes.push_back(std::byte{0x1A});

  // The memo file is created first, so an FPT failure happens before any table file exists.
  if (has_memo) {
    Result<std::unique_ptr<FptFile>> memo = FptFile::create(companion_file(path, ".FPT"));
    if (!memo) return memo.error();
  }
  {
    // O_EXCL makes creation fail if the table already exists. This block closes the descriptor
    // before open reopens the file and locks it.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) return io_error(path, "cannot create table");
    if (!write_exact(fd.get(), bytes.data(), bytes.size(), 0)) return io_error(path, "cannot write table");
  }
  // Access and every other open option keep their defaults; only the share mode and the index
  // factory are carried over.
  TableOpenOptions open_options;
  open_options.share = options.share;
  open_options.production_index = options.production_index;
  return open(path, open_options);
}

Result<void> DbfTable::close() {
  if (!m_fd) return {};
  // The flush runs first, while the index, memo file and descriptor are still present; its result
  // is returned after everything has been released.
  Result<void> flushed = flush();
  m_order = nullptr;
  m_index.reset();
  release_record_lock();
  // Only the range recorded when the file lock was taken is unlocked.
  if (m_file_locked) unlock_bytes(m_fd.get(), m_file_lock_range.first, m_file_lock_range.second);
  m_file_locked = false;
  m_memo.reset();
  m_map.reset();
  m_fd.reset();
  // With the descriptor reset, a second close returns at once; both end flags are set, so no
  // record is current.
  m_eof = m_bof = true;
  return flushed;
}

// Returns a 1-based position among the visible fields, matched ignoring case, or 0 when no visible
// field has that name; hidden columns are never found.
int DbfTable::field_pos(std::string_view name) const {
  for (std::size_t i = 0; i < m_visible_fields.size(); ++i) {
    if (equals_ignoring_case(m_header.fields[m_visible_fields[i]].name, name)) return static_cast<int>(i) + 1;
  }
  return 0;
}

TableStructure DbfTable::structure() const {
  TableStructure structure;
  for (const std::size_t index : m_visible_fields) {
    const DbfField& field = m_header.fields[index];
    structure.push_back({field.name, field.type, field.width, field.decimals});
  }
  return structure;
}

// Throws RuntimeError tagged with `operation` for any position outside 1..field_count().
std::size_t DbfTable::field_index(int pos, const char* operation) const {
  if (pos < 1 || pos > field_count()) {
    throw RuntimeError(operation, "DBF", m_path.filename().string() + " has no field " + std::to_string(pos));
  }
  return m_visible_fields[static_cast<std::size_t>(pos - 1)];
}

Result<std::string> DbfTable::memo_bytes(std::span<const std::byte> record, const DbfField& field) const {
  // Block 0 means the memo is empty and yields "", even when no memo file was opened.
  const std::uint32_t block = decode_memo_block(field, raw_field(record, field));
  if (block == 0) return std::string();
  if (!m_memo) return table_error(TableErrorCode::BadFormat, "the table has no memo file");
  return m_memo->read(block);
}

std::string_view DbfTable::raw_field(std::span<const std::byte> record, const DbfField& field) {
  // A field reaching past the end of the record yields an empty view.
  if (field.offset + field.width > record.size()) return {};
  return {reinterpret_cast<const char*>(record.data()) + field.offset, field.width};
}

Value DbfTable::decode_field(std::span<const std::byte> record, int pos) const {
  const DbfField& field = m_header.fields[field_index(pos, "FieldGet")];
  if (!field.is_memo()) return decode_value(field, raw_field(record, field), m_code_page);
  Result<std::string> bytes = memo_bytes(record, field);
  if (!bytes) throw RuntimeError("FieldGet", "DBF", m_path.filename().string() + ": " + bytes.error().text);
  // G, P and W fields, and M fields flagged 0x04, come back as raw bytes; other M fields are
  // decoded as text from the table's code page.
  const bool binary = field.type != 'M' || (field.flags & 0x04);
  return binary ? Value(std::move(*bytes)) : Value(decode_text(m_code_page, *bytes));
}

Value DbfTable::get(int pos) const {
  const std::size_t index = field_index(pos, "FieldGet");
  // Bytes held in m_pending_memos for this field win over the block pointer in m_record, and they
  // are decoded as text whatever the field's type.
  for (const auto& [pending_index, bytes] : m_pending_memos) {
    if (pending_index == index) return Value(decode_text(m_code_page, bytes));
  }
  return decode_field(m_record, pos);
}

Value DbfTable::get(std::string_view name) const {
  const int pos = field_pos(name);
  if (pos == 0)
    throw RuntimeError("FieldGet", "DBF", m_path.filename().string() + " has no field " + std::string(name));
  return get(pos);
}

std::string DbfTable::text(int pos) const {
  const DbfField& field = m_header.fields[field_index(pos, "FieldGet")];
  // Memo fields go through get so that pending memo text is seen; other fields decode their raw
  // bytes, padding included.
  if (field.type == 'M') return get(pos).text();
  return decode_text(m_code_page, raw_field(m_record, field));
}

double DbfTable::number(int pos) const {
  const DbfField& field = m_header.fields[field_index(pos, "FieldGet")];
  return decode_number(field, raw_field(m_record, field));
}

Date DbfTable::date(int pos) const {
  return decode_date(raw_field(m_record, m_header.fields[field_index(pos, "FieldGet")]));
}

bool DbfTable::logical(int pos) const {
  return decode_logical(raw_field(m_record, m_header.fields[field_index(pos, "FieldGet")]));
}

std::string_view DbfTable::raw_field(int pos) const {
  return raw_field(m_record, m_header.fields[field_index(pos, "FieldGet")]);
}

// Byte 0 of the record is the deletion flag, '*' for deleted. At end of file there is no current
// record, so the answer is false.
bool DbfTable::deleted() const { return !m_eof && m_record[0] == std::byte{'*'}; }

Result<void> DbfTable::set_order(std::string_view tag) {
  // An empty or all-blank tag returns the table to natural record order.
  if (tag.find_first_not_of(' ') == std::string_view::npos) {
    m_order = nullptr;
    return {};
  }
  TableOrder* order = m_index ? m_index->find_order(tag) : nullptr;
  if (!order)
    return table_error(TableErrorCode::NoOrder,
                       m_path.filename().string() + " has no tag " + std::string(tag));
  // Pending changes are committed under the old order before switching; if the commit fails, the
  // order is left unchanged.
  if (Result<void> ok = commit(); !ok) return ok;
  m_order = order;
  return {};
}

Result<void> DbfTable::attach_production_index(std::unique_ptr<TableIndex> index) {
  // The table commits before replacing the index and clears the current order, which pointed into
  // the old index.
  if (Result<void> ok = commit(); !ok) return ok;
  m_order = nullptr;
  m_index = std::move(index);
  // A read-only table takes the index, but its header flag stays as stored.
  if (is_read_only()) return {};
  // Other programs open the CDX with the table only when this flag says it exists.
  const std::uint8_t flags = m_index ? (m_header.table_flags | 0x01) : (m_header.table_flags & ~0x01);
  if (flags == m_header.table_flags) return {};
  m_header.table_flags = flags;
  // Only byte 28 is rewritten, in place, rather than the whole header.
  if (!write_exact(m_fd.get(), &flags, 1, 28)) return io_error(m_path, "cannot write header of");
  // Locks taken from now on follow the scheme the flag names; those held keep their bytes.
  m_lock_offsets.scheme = lock_scheme(flags);
  return {};
}

}  // namespace data

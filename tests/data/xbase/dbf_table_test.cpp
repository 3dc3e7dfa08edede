/*
 * Exercises DbfTable against files on disk: create_table and open_table make or reopen a table in
 * a temporary folder, tests write through append, put, delete_record and unlock, then check get,
 * text and raw_field values and the file's bytes. They cover type conversion and rejection, code
 * page storage, memo block reuse in the FPT file, navigation around deleted rows and the record
 * past the end, locking between two handles, reading through a map while another handle writes,
 * header upkeep and damaged files. A record must be locked by append, lock_record or lock_current
 * before put, and unlock writes it.
 */
#include "data/xbase/dbf_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "data/xbase/file_lock.h"
#include "data/xbase/dbf_header.h"
#include "data/xbase/fpt_file.h"
#include "base/runtime_error.h"
#include "support/dbf_test_folder.h"

namespace data {
namespace {

// Record length 1 + 15 + 8 + 12 + 1 + 10 + 8 = 55; raw_field and get take 1-based positions in
// this order, so 3 is MONTO and 6 is TASA.
const TableStructure kGuests = {
    {"NOMBRE", 'C', 15, 0}, {"FECHA", 'D', 8, 0}, {"MONTO", 'N', 12, 2},
    {"ACTIVO", 'L', 1, 0},  {"NOTA", 'M', 10, 0}, {"TASA", 'F', 8, 3},
};

// A failure is recorded and null returned, so the caller's ASSERT_TRUE on the pointer ends the
// test.
std::unique_ptr<DbfTable> create_table(const std::filesystem::path& path, const TableStructure& structure = kGuests,
                                       TableCreateOptions options = {}) {
  Result<std::unique_ptr<DbfTable>> table = DbfTable::create(path, structure, options);
  if (!table) ADD_FAILURE() << table.error().text;
  return table ? std::move(*table) : nullptr;
}

// Shared by default, so two handles may be open at once and each put needs a lock.
std::unique_ptr<DbfTable> open_table(const std::filesystem::path& path, Share share = Share::Shared) {
  TableOpenOptions options;
  options.share = share;
  Result<std::unique_ptr<DbfTable>> table = DbfTable::open(path, options);
  if (!table) ADD_FAILURE() << table.error().text;
  return table ? std::move(*table) : nullptr;
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DbfTable, RoundTripsEveryWritableType) {
  testing::TestFolder folder;
  const Date fecha = Date::from_ymd(2026, 12, 11);
  {
    auto table = create_table(folder / "GUESTS.DBF");
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->append());
    ASSERT_TRUE(table->put("NOMBRE", "Muñoz Gárcia"));
    ASSERT_TRUE(table->put("FECHA", fecha));
    ASSERT_TRUE(table->put("MONTO", -1234.5));
    ASSERT_TRUE(table->put("ACTIVO", true));
    ASSERT_TRUE(table->put("NOTA", "Pingüino\r\nsegunda línea"));
    ASSERT_TRUE(table->put("TASA", 3.14159));
    // Row 2 stays blank to check the empty value of each type.
    ASSERT_TRUE(table->append());  // A blank row.
    ASSERT_TRUE(table->close());
  }
  auto table = open_table(folder / "GUESTS.DBF");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->last_rec(), 2u);
  // A freshly opened table is positioned on record 1.
  EXPECT_EQ(table->rec_no(), 1u);
  // The UTF-8 text is longer than 15 bytes, but on disk ñ and á take one byte each, so 12 stored
  // bytes get 3 blanks.
  EXPECT_EQ(table->get("NOMBRE").text(), "Muñoz Gárcia   ");  // Padded to 15 stored bytes.
  EXPECT_EQ(table->raw_field(1), "Mu\xF1oz G\xE1rcia   ");  // Windows-1252 on disk.
  EXPECT_EQ(table->get("FECHA").date(), fecha);
  EXPECT_DOUBLE_EQ(table->get("MONTO").number(), -1234.5);
  // N(12,2) writes two decimals, right-aligned: "-1234.50" is 8 characters after 4 blanks.
  EXPECT_EQ(table->raw_field(3), "    -1234.50");
  EXPECT_TRUE(table->get("ACTIVO").logical());
  EXPECT_EQ(table->get("NOTA").text(), "Pingüino\r\nsegunda línea");
  // F(8,3) rounds 3.14159 to three decimals.
  EXPECT_EQ(table->raw_field(6), "   3.142");
  ASSERT_TRUE(table->skip());
  EXPECT_EQ(table->rec_no(), 2u);
  // A blank row reads as blanks for C, a blank date, 0 for N, false for L and an empty memo.
  EXPECT_EQ(table->get("NOMBRE").text(), std::string(15, ' '));
  EXPECT_TRUE(table->get("FECHA").date().is_blank());
  EXPECT_EQ(table->get("MONTO").number(), 0);
  EXPECT_FALSE(table->get("ACTIVO").logical());
  EXPECT_EQ(table->get("NOTA").text(), "");

  const std::string bytes = file_bytes(folder / "GUESTS.DBF");
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xF5);  // FoxPro 2.x table with an FPT.
  EXPECT_EQ(bytes[4], 2);                                // Record count.
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x03);  // Windows-1252 mark.
  EXPECT_EQ(bytes.back(), '\x1A');
}

TEST(DbfTable, ReadsTheBinaryTypesOfOtherPrograms) {
  testing::TestFolder folder;
  {
    auto table = create_table(folder / "BIN.DBF", {{"ID", 'I', 4, 0}, {"PRECIO", 'Y', 8, 0}, {"PESO", 'B', 8, 2}});
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->append());
    ASSERT_TRUE(table->put("ID", -2));
    ASSERT_TRUE(table->put("PRECIO", 12.34));
    ASSERT_TRUE(table->put("PESO", 2.5));
    ASSERT_TRUE(table->close());
  }
  auto table = open_table(folder / "BIN.DBF");
  ASSERT_TRUE(table);
  // All three are little-endian: -2 in two's complement, 12.34 as the integer 123400 (0x01E208)
  // and 2.5 as an IEEE 754 double.
  EXPECT_EQ(table->raw_field(1), std::string("\xFE\xFF\xFF\xFF", 4));
  EXPECT_EQ(table->raw_field(2), std::string("\x08\xE2\x01\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(table->raw_field(3), std::string("\x00\x00\x00\x00\x00\x00\x04\x40", 8));
  EXPECT_EQ(table->get(1).number(), -2);
  EXPECT_DOUBLE_EQ(table->get(2).number(), 12.34);
  EXPECT_EQ(table->get(3).number(), 2.5);
}

TEST(DbfTable, ReadsVisualFoxProTablesWithBinaryMemoPointers) {
  testing::TestFolder folder;
  std::vector<DbfField> fields = {{"ID", 'I', 4, 0, 0, 0},   {"ALTA", 'T', 8, 0, 0, 0}, {"NOTA", 'M', 4, 0, 0, 0},
                                  {"FOTO", 'G', 4, 0, 0, 0}, {"NOMBRE", 'C', 6, 0, 0, 0}};
  // The header is built directly to get the 0x30 layout, and its count is set for the one record
  // written by hand below.
  Result<DbfHeader> header = make_dbf_header(fields, 0x30, 0x03);
  ASSERT_TRUE(header) << header.error().text;
  header->record_count = 1;
  EXPECT_EQ(header->table_flags, 0x02);  // The memo-file flag of Visual FoxPro tables.
  std::vector<std::byte> bytes = encode_dbf_header(*header);
  ASSERT_EQ(bytes.size(), 32u + 5 * 32 + 1 + 263);  // The backlink follows the terminator.
  {
    Result<std::unique_ptr<FptFile>> memo = FptFile::create(folder / "VFP.FPT");
    ASSERT_TRUE(memo);
    // The returned 8 and 9 are the block numbers the record below stores for NOTA and FOTO.
    ASSERT_EQ(*(*memo)->write(0, "Hello"), 8u);
    ASSERT_EQ(*(*memo)->write(0, std::string("\x89PNG\0", 5), 2), 9u);
  }
  // Blank deletion flag, then ID, ALTA, the 4-byte memo pointers 8 and 9, NOMBRE as one byte per
  // character padded to 6, and the end-of-file byte 0x1A.
  const std::string record = std::string(" ") + std::string("\xFE\xFF\xFF\xFF", 4) +
                             std::string("\xE1\x8A\x25\x00\x40\xA5\xAE\x02", 8) + std::string("\x08\0\0\0", 4) +
                             std::string("\x09\0\0\0", 4) + "Pe\xF1" "a  " + "\x1A";
  for (const char c : record) bytes.push_back(std::byte(c));
  std::ofstream(folder / "VFP.DBF", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  auto table = open_table(folder / "VFP.DBF");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->get("ID").number(), -2);
  EXPECT_EQ(table->get("ALTA").text(), "2024-03-15 12:30:00");
  EXPECT_EQ(table->get("NOTA").text(), "Hello");
  EXPECT_EQ(table->get("FOTO").text(), std::string("\x89PNG\0", 5));  // Binary, never converted.
  EXPECT_EQ(table->get("NOMBRE").text(), "Peña  ");
  ASSERT_TRUE(table->lock_current());
  EXPECT_FALSE(table->put("ALTA", "2024-03-15"));  // Date-times are only read.
  ASSERT_TRUE(table->put("NOTA", "Hello, world: longer than before"));
  ASSERT_TRUE(table->unlock());
  EXPECT_EQ(table->raw_field(3), std::string("\x08\0\0\0", 4));  // Still fits its block.
}

TEST(DbfTable, RejectsValuesThatDoNotFitAndLeavesTheField) {
  testing::TestFolder folder;
  auto table = create_table(folder / "T.DBF");
  ASSERT_TRUE(table);
  ASSERT_TRUE(table->append());
  // MONTO holds 5.00 first, so the check after the loop shows every refused put left it unchanged.
  ASSERT_TRUE(table->put("MONTO", 5.0));
  struct Case {
    const char* field;
    Value value;
  };
  const Case kCases[] = {
      {"MONTO", 1e12},        // Wider than N(12,2): other programs would store asterisks.
      {"MONTO", "12"},        // Text into a numeric field.
      {"FECHA", 3.0},         // A number into a date field.
      {"ACTIVO", "T"},        // Text into a logical field.
      {"NOTA", 1.0},          // A number into a memo.
  };
  // Every case must be a BadValue error, never a silent conversion.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field);
    Result<void> put = table->put(c.field, c.value);
    ASSERT_FALSE(put);
    EXPECT_TRUE(has_code(put.error(), TableErrorCode::BadValue));
  }
  EXPECT_EQ(table->raw_field(3), "        5.00");
  // An unknown name throws instead of returning an error, while field_pos answers 0 for it and
  // matches names regardless of case.
  EXPECT_THROW((void)table->put("NO_EXISTE", 1.0), RuntimeError);
  EXPECT_EQ(table->field_pos("NO_EXISTE"), 0);
  EXPECT_EQ(table->field_pos("monto"), 3);
}

TEST(DbfTable, CutsTextInStoredBytesAndMarksWhatTheCodePageLacks) {
  testing::TestFolder folder;
  struct Case {
    CodePage page;
    std::string_view stored;  // NOMBRE after writing "Ñandú €uro 漢字 añejo"
  };
  const Case kCases[] = {
      {CodePage::Windows1252, "\xD1" "and\xFA \x80uro ?? "},  // € exists in 1252; the Han characters do not.
      {CodePage::Dos850, "\xA5" "and\xA3 ?uro ?? "},          // DOS 850 has no euro sign.
      {CodePage::Dos437, "\xA5" "and\xA3 ?uro ?? "},
  };
  // Each character takes one byte in these pages, anything missing becomes '?', and the cut comes
  // after conversion: the 14 stored bytes end at the blank before "añejo".
  for (const Case& c : kCases) {
    SCOPED_TRACE(code_page_name(c.page));
    // The file name carries the code page name, so each case writes its own table.
    const std::filesystem::path path = folder / ("CP" + std::string(code_page_name(c.page)) + ".DBF");
    TableCreateOptions options;
    options.code_page = c.page;
    {
      auto table = create_table(path, {{"NOMBRE", 'C', 14, 0}, {"NOTA", 'M', 10, 0}}, options);
      ASSERT_TRUE(table);
      ASSERT_TRUE(table->append());
      ASSERT_TRUE(table->put("NOMBRE", "Ñandú €uro 漢字 añejo"));
      // The memo keeps its full text; only the C field is cut to its width.
      ASSERT_TRUE(table->put("NOTA", "cigüeña, acción, pingüino"));
      ASSERT_TRUE(table->close());
    }
    auto table = open_table(path);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->code_page(), c.page);
    EXPECT_EQ(table->raw_field(1), c.stored);
    EXPECT_EQ(table->get("NOTA").text(), "cigüeña, acción, pingüino");
    // text() converts back to UTF-8 and '?' stays '?', so a DOS page has lost the euro sign for
    // good.
    EXPECT_EQ(table->text(1), c.page == CodePage::Windows1252 ? "Ñandú €uro ?? " : "Ñandú ?uro ?? ");
  }
}

TEST(DbfTable, MemosReuseTheirBlocksWhenTheyFitAndKeepTheNextFreePointer) {
  testing::TestFolder folder;
  auto table = create_table(folder / "M.DBF", {{"NOTA", 'M', 10, 0}}, TableCreateOptions{});
  ASSERT_TRUE(table);
  const auto next_free = [&] {
    Result<std::unique_ptr<FptFile>> memo = FptFile::open(folder / "M.FPT", Access::ReadOnly, Share::Shared);
    // Opens the FPT file separately, read-only, to see the next free block as stored on disk; 0
    // means it could not be opened.
    return memo ? *(*memo)->next_free_block() : 0u;
  };
  // Reads the block number that the current row's 10-byte memo field holds as text.
  const auto block_of_row = [&] { return std::stoul(std::string(table->raw_field(1))); };
  for (int row = 0; row < 2; ++row) {
    ASSERT_TRUE(table->append());
    ASSERT_TRUE(table->put("NOTA", std::string(100, static_cast<char>('a' + row))));  // 108 bytes: 2 blocks.
  }
  // flush puts the next free pointer on disk for next_free: rows in blocks 8–9 and 10–11 leave 12.
  ASSERT_TRUE(table->flush());
  EXPECT_EQ(next_free(), 12u);
  ASSERT_TRUE(table->go_to(1));
  EXPECT_EQ(block_of_row(), 8u);
  ASSERT_TRUE(table->put("NOTA", "corto"));  // Shrinks: stays in block 8.
  ASSERT_TRUE(table->commit());
  EXPECT_EQ(block_of_row(), 8u);
  // 300 + 8 bytes need 5 blocks, more than row 1's 2, so the memo moves to 12 and the next free
  // block becomes 17.
  ASSERT_TRUE(table->put("NOTA", std::string(300, 'x')));  // Grows past its 2 blocks: goes to the end.
  ASSERT_TRUE(table->commit());
  EXPECT_EQ(block_of_row(), 12u);
  EXPECT_EQ(next_free(), 17u);
  // 408 bytes take 7 blocks from 12, so the free pointer moves to 19 while the memo stays put.
  ASSERT_TRUE(table->put("NOTA", std::string(400, 'z')));  // The last memo grows where it is.
  ASSERT_TRUE(table->commit());
  EXPECT_EQ(block_of_row(), 12u);
  EXPECT_EQ(next_free(), 19u);
  ASSERT_TRUE(table->put("NOTA", ""));  // An empty memo has no block.
  ASSERT_TRUE(table->commit());
  // The pointer field goes back to blanks.
  EXPECT_EQ(table->raw_field(1), std::string(10, ' '));
  ASSERT_TRUE(table->go_to(2));
  // Row 2's memo in blocks 10–11 is untouched by all of row 1's moves.
  EXPECT_EQ(table->get("NOTA").text(), std::string(100, 'b'));
}

TEST(DbfTable, NavigatesAroundDeletedRowsAndThePhantomRecord) {
  testing::TestFolder folder;
  auto table = create_table(folder / "N.DBF", {{"N", 'N', 3, 0}});
  ASSERT_TRUE(table);
  // Rows 1, 4 and 6 end up deleted, so the visible rows are 2, 3 and 5.
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(table->append());
    ASSERT_TRUE(table->put(1, i));
    if (i == 1 || i == 4 || i == 6) {
      ASSERT_TRUE(table->delete_record());
    }
  }
  ASSERT_TRUE(table->go_top());
  EXPECT_EQ(table->rec_no(), 2u);
  EXPECT_FALSE(table->bof());
  ASSERT_TRUE(table->skip());
  EXPECT_EQ(table->rec_no(), 3u);
  ASSERT_TRUE(table->skip());
  EXPECT_EQ(table->rec_no(), 5u);  // 4 is deleted.
  ASSERT_TRUE(table->skip());
  EXPECT_TRUE(table->eof());       // 6 is deleted: the phantom record follows.
  // The phantom record is last_rec() + 1; it reads as blank values and cannot be changed.
  EXPECT_EQ(table->rec_no(), 7u);
  EXPECT_EQ(table->get(1).number(), 0);
  EXPECT_FALSE(table->put(1, 9));  // Nothing to change at EOF.
  ASSERT_TRUE(table->skip(-1));
  EXPECT_EQ(table->rec_no(), 5u);
  // Only 3 and 2 lie before 5, so five steps back run out and set bof.
  ASSERT_TRUE(table->skip(-5));
  EXPECT_TRUE(table->bof());
  EXPECT_EQ(table->rec_no(), 2u);  // BOF stays on the first visible record.
  ASSERT_TRUE(table->go_bottom());
  EXPECT_EQ(table->rec_no(), 5u);
  ASSERT_TRUE(table->go_to(4));    // GoTo reaches a deleted record by number.
  EXPECT_TRUE(table->deleted());
  ASSERT_TRUE(table->recall());
  // A number past the end leaves both flags set.
  ASSERT_TRUE(table->go_to(99));
  EXPECT_TRUE(table->eof());
  EXPECT_TRUE(table->bof());
  ASSERT_TRUE(table->go_top());
  ASSERT_TRUE(table->skip(2));
  // From 2, two steps pass 3 and land on 4.
  EXPECT_EQ(table->rec_no(), 4u);  // Recalled, so visible again.
  table->set_deleted_rows(DeletedRows::Shown);
  ASSERT_TRUE(table->go_top());
  EXPECT_EQ(table->rec_no(), 1u);
}

TEST(DbfTable, EmptyTableIsBothBofAndEof) {
  testing::TestFolder folder;
  auto table = create_table(folder / "E.DBF", {{"N", 'N', 3, 0}});
  ASSERT_TRUE(table);
  // Member pointers run the same checks after go_top and go_bottom; on an empty table both land on
  // record 1, the phantom past last_rec() 0, with both flags set.
  for (auto move : {&DbfTable::go_top, &DbfTable::go_bottom}) {
    ASSERT_TRUE((table.get()->*move)());
    EXPECT_TRUE(table->eof());
    EXPECT_TRUE(table->bof());
    EXPECT_EQ(table->rec_no(), 1u);
  }
  // Stepping back from there keeps both flags set instead of failing.
  ASSERT_TRUE(table->skip(-1));
  EXPECT_TRUE(table->bof());
  EXPECT_TRUE(table->eof());
}

TEST(DbfTable, TwoHandlesExcludeEachOtherOnRecordsAndAppends) {
  testing::TestFolder folder;
  // Created and closed at once, so only the two shared handles below have the file open.
  create_table(folder / "S.DBF", {{"N", 'N', 3, 0}}).reset();
  auto first = open_table(folder / "S.DBF");
  auto second = open_table(folder / "S.DBF");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->append());  // Record 1 is current and locked.
  ASSERT_TRUE(first->put(1, 7));
  EXPECT_TRUE(first->is_locked(1));
  EXPECT_EQ(second->last_rec(), 1u);  // The other handle sees the appended row at once.
  ASSERT_TRUE(second->go_to(1));
  // first holds record 1, so second can neither lock it nor write to it.
  EXPECT_FALSE(second->lock_current());
  Result<void> unlocked_put = second->put(1, 8);
  ASSERT_FALSE(unlocked_put);
  EXPECT_TRUE(has_code(unlocked_put.error(), TableErrorCode::NotLocked));
  ASSERT_TRUE(first->unlock());  // Writes 7 and lets go.
  ASSERT_TRUE(second->lock_current());
  EXPECT_EQ(second->get(1).number(), 7);  // Locking re-read the record.
  ASSERT_TRUE(second->put(1, 8));
  // While second holds record 1, first can take neither that record nor the whole file.
  EXPECT_FALSE(first->lock_record(1));
  EXPECT_FALSE(first->lock_file());
  ASSERT_TRUE(second->unlock());
  ASSERT_TRUE(first->lock_record(1));
  EXPECT_EQ(first->get(1).number(), 8);

  // Locking another record releases the first one.
  ASSERT_TRUE(first->append());
  // first's append locked record 2 and let record 1 go, so second can lock 1.
  EXPECT_FALSE(first->is_locked(1));
  EXPECT_TRUE(second->lock_record(1));
  ASSERT_TRUE(second->unlock());

  // A file lock excludes every record lock and appends.
  ASSERT_TRUE(first->unlock());
  ASSERT_TRUE(second->lock_file());
  EXPECT_FALSE(first->lock_record(1));
  Result<void> append_under_file_lock = first->append();
  ASSERT_FALSE(append_under_file_lock);
  EXPECT_TRUE(has_code(append_under_file_lock.error(), TableErrorCode::Locked));
  ASSERT_TRUE(second->unlock());

  // While another holder has the append lock, appends fail. Without a structural index the
  // append lock is the byte 0x40000000.
  {
    UniqueFd holder(::open((folder / "S.DBF").c_str(), O_RDWR));
    // kUnindexedLockBase is the append lock byte; the holder's lock ends when its descriptor
    // closes at the end of this block.
    ASSERT_TRUE(lock_bytes(holder.get(), kUnindexedLockBase, 1, LockKind::Exclusive));
    Result<void> blocked = first->append();
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(has_code(blocked.error(), TableErrorCode::Locked));
  }
  // With the holder gone the append succeeds as record 3.
  ASSERT_TRUE(first->append());
  EXPECT_EQ(first->rec_no(), 3u);
  {
    TableOpenOptions options;
    options.share = Share::Exclusive;
    // An exclusive open fails with Busy while the two shared handles are still open.
    Result<std::unique_ptr<DbfTable>> exclusive = DbfTable::open(folder / "S.DBF", options);
    ASSERT_FALSE(exclusive);
    EXPECT_TRUE(has_code(exclusive.error(), TableErrorCode::Busy));
  }
}

// A reader that has read enough rows to map the file still sees, through the map, what
// another handle changes, deletes and appends, even past the room the map reserved.
// With the whole file resident through the map, and with a map that may keep only two
// 64 KB stretches resident, so that most rows are read with system calls.
TEST(DbfTable, ReaderSeesAnotherHandlesWritesThroughItsMap) {
  // The default resident limit, then 128 KB.
  for (const std::size_t resident : {TableOpenOptions{}.map_resident_bytes, std::size_t{128} << 10}) {
    SCOPED_TRACE("resident limit " + std::to_string(resident));
    testing::TestFolder folder;
    // Each record is 1 + 6 + 4 × 250 = 1007 bytes, so 1600 rows make about 1.6 MB.
    const TableStructure wide = {
        {"N", 'N', 6, 0}, {"A", 'C', 250, 0}, {"B", 'C', 250, 0}, {"C", 'C', 250, 0}, {"D", 'C', 250, 0}};
    create_table(folder / "W.DBF", wide).reset();
    TableOpenOptions options;
    options.map_resident_bytes = resident;
    auto writer = DbfTable::open(folder / "W.DBF", options);
    auto reader = DbfTable::open(folder / "W.DBF", options);
    ASSERT_TRUE(writer && reader);
    // Each row is appended, numbered and unlocked, which writes it before the reader looks.
    const auto add_rows = [&](int from, int to) {
      for (int n = from; n <= to; ++n) {
        ASSERT_TRUE((*writer)->append());
        ASSERT_TRUE((*writer)->put(1, n));
        ASSERT_TRUE((*writer)->unlock());
      }
    };
    add_rows(1, 100);
    const auto visible_rows = [&] {
      int rows = 0;
      bool moved = static_cast<bool>((*reader)->go_top());
      for (; moved && !(*reader)->eof(); moved = static_cast<bool>((*reader)->skip(1))) ++rows;
      // Returns -1 when any move failed, so a failed walk differs from a row count.
      return moved ? rows : -1;
    };
    EXPECT_EQ(visible_rows(), 100);

    auto& w = *writer;
    // Row 5 gets 555 and row 6 is deleted, both after the reader has walked the file once.
    ASSERT_TRUE(w->go_to(5) && w->lock_current() && w->put(1, 555) && w->unlock());
    ASSERT_TRUE(w->go_to(6) && w->lock_current() && w->delete_record() && w->unlock());
    add_rows(101, 1600);  // About 1.6 MB: beyond what the map reserved when it was made.

    auto& r = *reader;
    ASSERT_TRUE(r->go_to(5));
    EXPECT_EQ(r->get(1).number(), 555);
    ASSERT_TRUE(r->go_to(6));
    EXPECT_TRUE(r->deleted());
    // 1600 rows less the deleted row 6.
    EXPECT_EQ(visible_rows(), 1599);
    // Rows in an order that jumps over the whole file, each read where it lies.
    for (int n = 7; n <= 1600; n += 397) {
      // Visits 1 + (n × 7919) % 1600 for n = 7, 404, 801 and so on; n = 7 gives 1 + 55433 % 1600 =
      // 1034.
      ASSERT_TRUE(r->go_to(static_cast<std::uint32_t>(1 + (n * 7919) % 1600)));
      // Each row holds its own number except row 5, changed to 555.
      EXPECT_EQ(r->get(1).number(), r->rec_no() == 5 ? 555 : r->rec_no());
    }
    // A change near the end of the grown file must reach the reader too.
    ASSERT_TRUE(w->go_to(1500) && w->lock_current() && w->put(1, 1515) && w->unlock());
    ASSERT_TRUE(r->go_to(1500));
    EXPECT_EQ(r->get(1).number(), 1515);
    ASSERT_TRUE(r->go_bottom());
    // go_bottom reaches the last row appended after the map was made.
    EXPECT_EQ(r->get(1).number(), 1600);
  }
}

TEST(DbfTable, KeepsTheHeaderRightForOtherReadersWhileOpen) {
  testing::TestFolder folder;
  create_table(folder / "H.DBF", {{"N", 'N', 3, 0}}).reset();
  auto table = open_table(folder / "H.DBF");
  ASSERT_TRUE(table);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(table->append());
    ASSERT_TRUE(table->put(1, i));
    ASSERT_TRUE(table->unlock());
  }
  const std::string bytes = file_bytes(folder / "H.DBF");
  // The record count at byte 4 is already 3 while the table is still open.
  EXPECT_EQ(bytes[4], 3);
  // One N(3) field: a 66-byte header, records of 1 + 3 = 4 bytes, 79 bytes in all.
  EXPECT_EQ(bytes.size(), 32u + 32u + 2u + 3u * 4u + 1u);  // Header, 3 records, EOF marker.
  EXPECT_EQ(bytes.back(), '\x1A');
}

TEST(DbfTable, RefusesDamagedFilesWithAClearError) {
  testing::TestFolder folder;
  {
    auto table = create_table(folder / "OK.DBF");
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->append());
    ASSERT_TRUE(table->put("NOTA", "texto"));
    ASSERT_TRUE(table->append());
    ASSERT_TRUE(table->close());
  }
  const std::string good = file_bytes(folder / "OK.DBF");
  struct Case {
    const char* name;
    std::string bytes;
    TableErrorCode code;
  };
  // Each damaged copy changes one byte of the good file: the first field's width, its type, or the
  // record length's low byte (99 instead of 55).
  std::string zero_width = good;
  zero_width[32 + 16] = 0;
  std::string unknown_type = good;
  unknown_type[32 + 11] = 'X';
  std::string long_record = good;
  long_record[10] = 99;
  const Case kCases[] = {
      {"empty", "", TableErrorCode::BadFormat},
      {"truncated header", good.substr(0, 40), TableErrorCode::BadFormat},
      {"zero width", zero_width, TableErrorCode::BadFormat},
      {"unknown type", unknown_type, TableErrorCode::BadFormat},
      {"record length", long_record, TableErrorCode::BadFormat},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = folder / "BAD.DBF";
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << c.bytes;
    Result<std::unique_ptr<DbfTable>> table = DbfTable::open(path);
    ASSERT_FALSE(table);
    EXPECT_TRUE(has_code(table.error(), c.code)) << table.error().text;
    // Opening a damaged file must leave its bytes as they were.
    EXPECT_EQ(file_bytes(path), c.bytes);  // Nothing was written.
  }

  // A record count beyond the end of the file: what is there is read, and said.
  std::string short_file = good.substr(0, good.size() - 1 - 30);
  {
    // The good file loses its end-of-file byte and the last 30 bytes of record 2, so only record 1
    // is whole; the table still opens, with a warning and a count of 1.
    std::ofstream(folder / "SHORT.DBF", std::ios::binary) << short_file;
    // The memo file is copied because row 1's memo is read below and a table with a memo field
    // does not open without one.
    std::filesystem::copy_file(folder / "OK.FPT", folder / "SHORT.FPT");
    auto table = open_table(folder / "SHORT.DBF");
    ASSERT_TRUE(table);
    EXPECT_NE(table->open_warning(), "");
    EXPECT_EQ(table->last_rec(), 1u);
    EXPECT_EQ(table->get("NOTA").text(), "texto");
  }

  // A memo pointer past the end of the memo file, and a table without its memo file.
  std::filesystem::resize_file(folder / "SHORT.FPT", 512);
  {
    // With the FPT file cut to 512 bytes, row 1's pointer lies past its end; the table still
    // opens, and the damage shows only when the memo is read, as a thrown RuntimeError.
    auto table = open_table(folder / "SHORT.DBF");
    ASSERT_TRUE(table);
    EXPECT_THROW((void)table->get("NOTA"), RuntimeError);
  }
  // Without the memo file the open itself fails, with NotFound.
  std::filesystem::remove(folder / "SHORT.FPT");
  Result<std::unique_ptr<DbfTable>> without_memo = DbfTable::open(folder / "SHORT.DBF");
  ASSERT_FALSE(without_memo);
  EXPECT_TRUE(has_code(without_memo.error(), TableErrorCode::NotFound));
}

}  // namespace
}  // namespace data

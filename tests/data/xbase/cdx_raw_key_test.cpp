// Keys copied from record bytes must be exactly the keys the expression evaluator gives,
// for well-formed rows and for the odd bytes other programs leave in fields.

#include "data/xbase/cdx_raw_key.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/code_page.h"
#include "data/xbase/cdx_record_source.h"
#include "data/xbase/cdx_table_order.h"
#include "data/xbase/dbf_table.h"
#include "support/dbf_test_folder.h"

namespace data {
namespace {

// For each code page, expression and record, the bytes CdxRawKey builds straight from the record
// are compared with the key the compiled expression gives. When build declines a record, that
// record is simply not compared. The last part checks that plan refuses expression shapes it does
// not handle.
TEST(CdxRawKey, GivesTheEvaluatorsKeyOrStepsAside) {
  const char* const kExpressions[] = {"NOMBRE", "UPPER(NOMBRE)+DTOS(FECHA)", "NOMBRE+STR(MONTO,8,2)",
                                      "STR(MONTO,8,2)+upper( NOMBRE )", "DTOS(FECHA)+NOMBRE"};
  // The names mix text that must be encoded in the table's code page, raw bytes left as they are,
  // an all-blank value and punctuation.
  const char* const kNames[] = {"mañana", "ÑANDÚ ", "ßtraße", "\x81\x8D\x9F\xFF\xB5 ", "      ", "peñón!"};
  // The dates include a blank date, an impossible day, a non-digit form and a leap day, so both
  // valid and malformed field contents reach both paths.
  const char* const kDates[] = {"20231231", "        ", "20230231", "2023-1-1", "00010101", "20240229"};
  // The numbers include negative zero, leading zeros, a trailing blank, an all-blank field, an
  // exponent and values that fill the width.
  const char* const kNumbers[] = {"   12.50", "   -0.00", "00012.50", "    1.5 ", "        ", "  -99.99",
                                  "     1e3", "99999.99", "    0.00", " -0.50  "};
  for (const CodePage page : {CodePage::Windows1252, CodePage::Dos850, CodePage::Dos437}) {
    SCOPED_TRACE(code_page_name(page));
    testing::TestFolder folder;
    TableCreateOptions create;
    create.code_page = page;
    auto table = DbfTable::create(folder / "K.DBF", {{"NOMBRE", 'C', 6, 0}, {"FECHA", 'D', 8, 0}, {"MONTO", 'N', 8, 2}},
                                  create);
    ASSERT_TRUE(table);
    CdxRecordSource source(**table, "K");
    std::vector<std::byte> record((*table)->record_length(), std::byte{' '});
    for (const char* text : kExpressions) {
      SCOPED_TRACE(text);
      auto expression = Expression::compile(text, source);
      ASSERT_TRUE(expression);
      const int key_length = expression->result_width();
      const auto raw = CdxRawKey::plan(text, (*table)->header().fields, page, key_length);
      ASSERT_TRUE(raw);
      int copied = 0;
      for (const char* name : kNames) {
        for (std::size_t d = 0; d < std::size(kDates); ++d) {
          // The number is chosen from the date index plus the name length, which varies the
          // pairings without a full cross product. For example, the six-blank name with d = 0
          // gives index 6, which is "     1e3".
          const char* number = kNumbers[(d + std::strlen(name)) % std::size(kNumbers)];
          for (const char* date : {kDates[d], "20250115"}) {
            std::string stored = encode_text(page, name);
            // This name is stored byte for byte without encoding, so the raw bytes reach both the
            // evaluator and the raw path unchanged.
            if (name[0] == '\x81') stored = name;  // Raw bytes, as another program may leave them.
            stored.resize(6, ' ');
            // Byte 0 of a dBase record is the deletion flag, so the fields sit at offsets 1
            // (NOMBRE, 6 bytes), 7 (FECHA, 8 bytes) and 15 (MONTO, 8 bytes).
            std::memcpy(record.data() + 1, stored.data(), 6);
            std::memcpy(record.data() + 7, date, 8);
            std::memcpy(record.data() + 15, number, 8);
            // The evaluator reads the record through the source, so both paths see the same bytes.
            source.set_record(record, 1);
            std::string expected, got;
            cdx_key_bytes(*expression, CdxKeyType::Character, key_length, source, expected);
            if (raw->build(record, got)) {
              ++copied;
              EXPECT_EQ(got, expected) << name << " " << date << " " << number;
            }
          }
        }
      }
      // This requires that the raw path handled at least one record per expression, so the
      // comparison cannot pass without ever running.
      EXPECT_GT(copied, 0);
    }
  }
  // Shapes it leaves to the evaluator.
  testing::TestFolder folder;
  auto table = DbfTable::create(folder / "L.DBF", {{"NOMBRE", 'C', 6, 0}, {"MONTO", 'N', 8, 2}});
  ASSERT_TRUE(table);
  for (const char* text : {"LEFT(NOMBRE,2)", "STR(MONTO,10,2)", "NOMBRE+\"x\"", "K->NOMBRE", "NOMBRE-NOMBRE",
                           "DTOS(MONTO)", "UPPER(MONTO)"}) {
    // Each of these expressions must make plan return nothing: widths other than the field's,
    // literals, an aliased field, subtraction, and functions applied to a field of the wrong type.
    EXPECT_FALSE(CdxRawKey::plan(text, (*table)->header().fields, CodePage::Windows1252, 10)) << text;
  }
}

}  // namespace
}  // namespace data

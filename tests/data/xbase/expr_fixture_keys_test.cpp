// Evaluates every tag of the sample tables that an independent xBase runtime wrote, row by
// row, and compares each key with the bytes that runtime stored: one byte of difference
// would make our keys unfindable by the other programs of the suite.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "data/xbase/expr_expression.h"
#include "data/xbase/expr_memory_source.h"
#include "base/number_format.h"
#include "base/text.h"
#include "support/fixtures.h"

namespace data {
namespace {

namespace fs = std::filesystem;

// std::getline yields no column after a final tab, so an empty one is added: "1\t\t" becomes {"1",
// ""} plus that added "", which is three columns.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> columns;
  std::stringstream stream(line);
  std::string column;
  while (std::getline(stream, column, '\t')) columns.push_back(column);
  if (!line.empty() && line.back() == '\t') columns.emplace_back();
  return columns;
}

// Each byte becomes two lowercase hex digits; the unsigned char cast keeps bytes above 0x7f from
// sign-extending.
std::string hex_of(std::string_view bytes) {
  std::string hex;
  for (const char byte : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(byte));
    hex += pair;
  }
  return hex;
}

// Only the ten-character form YYYY-MM-DD is read, for example "2026-12-11" becomes 2026, 12, 11.
// Any other text, including an empty cell, gives the blank date.
Date date_of(const std::string& text) {
  if (text.size() != 10) return Date{};
  return Date::from_ymd(std::atoi(text.substr(0, 4).c_str()), std::atoi(text.substr(5, 2).c_str()),
                        std::atoi(text.substr(8, 2).c_str()));
}

// A tag holds its name, key expression, optional FOR condition, key type letter and key length,
// all as read from tags.txt.
struct Tag {
  std::string name, key, condition, type;
  int length = 0;
};

// Lines take the form "name: value". A "tag" line starts a new Tag, and the lines after it fill
// that tag in. Lines before the first tag are skipped. A line without ": " gives an empty value.
std::vector<Tag> read_tags(const fs::path& file) {
  std::vector<Tag> tags;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t colon = line.find(": ");
    const std::string name = line.substr(0, line.find(':'));
    const std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 2);
    if (name == "tag") tags.push_back({value, "", "", "", 0});
    if (tags.empty()) continue;
    if (name == "key_expression") tags.back().key = value;
    if (name == "for_expression") tags.back().condition = value;
    if (name == "key_type") tags.back().type = value;
    if (name == "key_length") tags.back().length = std::atoi(value.c_str());
  }
  return tags;
}

// One sample set: its fields and the rows of dump.tsv by record number.
struct SampleSet {
  std::string folder;
  std::vector<MemoryFieldSource::Field> fields;
};

// The field order must match the dump.tsv columns, because load_row maps column i + 2 to field i.
const std::vector<MemoryFieldSource::Field> kSalesFields = {
    {"NEGOCIO", {'C', 15, 0}}, {"CODIGO", {'C', 10, 0}}, {"FECHA", {'D', 8, 0}},
    {"MONTO", {'N', 12, 2}},   {"ACTIVO", {'L', 1, 0}},  {"NOTA", {'M', 10, 0}}};
const std::vector<MemoryFieldSource::Field> kOutboxFields = {
    {"ENVIADO", {'N', 1, 0}},  {"LISTO", {'N', 1, 0}},     {"FECHA", {'D', 8, 0}},     {"HORA", {'C', 8, 0}},
    {"TO_USER", {'C', 60, 0}}, {"ERR_COUNT", {'N', 3, 0}}, {"CANTIDAD", {'N', 10, 3}}, {"DIAS", {'N', 6, 0}}};

void load_row(MemoryFieldSource& row, const std::vector<MemoryFieldSource::Field>& fields,
              const std::vector<std::string>& columns) {
  // Column 0 is the record number, and "*" in column 1 marks the record deleted.
  row.set_recno(static_cast<std::uint32_t>(std::atoi(columns[0].c_str())));
  row.set_deleted(columns[1] == "*");
  // Every field is set on every call, so nothing carries over from the previously loaded record.
  // Missing trailing columns read as empty text.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& text = i + 2 < columns.size() ? columns[i + 2] : std::string();
    switch (fields[i].info.type) {
      // N goes through VAL, D through date_of, and L is true only for "T". Every other type, memo
      // included, is stored as plain text.
      case 'N':
        row.set(static_cast<int>(i), VAL(text));
        break;
      case 'D':
        row.set(static_cast<int>(i), date_of(text));
        break;
      case 'L':
        row.set(static_cast<int>(i), text == "T");
        break;
      default:
        row.set(static_cast<int>(i), text);
        break;
    }
  }
}

TEST(ExpressionFixtureKeys, ReproducesEveryStoredKey) {
  const fs::path root = test_support::xbase_fixtures();
  // Without the fixture root the test is skipped rather than failed.
  if (root.empty()) GTEST_SKIP() << "sample tables not found; set QV_FIXTURES";
  const SampleSet kSets[] = {{"small", kSalesFields},
                             {"appended", kSalesFields},
                             {"large", kSalesFields},
                             {"special", kOutboxFields}};
  for (const SampleSet& set : kSets) {
    SCOPED_TRACE(set.folder);
    const fs::path expected = root / set.folder / "expected";
    // Rows are keyed by record number, so each keys file can look up its records in any order.
    std::map<std::uint32_t, std::vector<std::string>> rows;
    std::ifstream dump(expected / "dump.tsv");
    for (std::string line; std::getline(dump, line);) {
      std::vector<std::string> columns = split_tabs(line);
      rows[static_cast<std::uint32_t>(std::atoi(columns[0].c_str()))] = std::move(columns);
    }
    ASSERT_FALSE(rows.empty());
    // One row object is reused for every record and every tag.
    MemoryFieldSource row(set.fields);

    for (const Tag& tag : read_tags(expected / "tags.txt")) {
      SCOPED_TRACE(tag.name + ": " + tag.key);
      Result<Expression> key = Expression::compile(tag.key, row);
      ASSERT_TRUE(key) << key.error().text;
      // The cast compares the compiled kind with the type letter from tags.txt.
      EXPECT_EQ(static_cast<char>(key->result_kind()), tag.type[0]);
      // Only character keys have their width checked against the stored key length.
      if (tag.type == "C") {
        EXPECT_EQ(key->result_width(), tag.length);
      }
      std::optional<Expression> condition;
      if (!tag.condition.empty()) {
        Result<Expression> compiled = Expression::compile(tag.condition, row);
        ASSERT_TRUE(compiled) << compiled.error().text;
        ASSERT_EQ(compiled->result_kind(), ResultKind::Logical);
        condition = *compiled;
      }

      std::ifstream keys(expected / ("keys-" + tag.name + ".tsv"));
      if (!keys) continue;  // The large set lists no keys; compiling its tags is the check.
      std::set<std::uint32_t> listed;
      std::string bytes;
      int mismatches = 0;
      // Reading stops after five mismatches, which keeps a systematic fault from flooding the
      // output.
      for (std::string line; std::getline(keys, line) && mismatches < 5;) {
        const std::vector<std::string> columns = split_tabs(line);
        const auto recno = static_cast<std::uint32_t>(std::atoi(columns[0].c_str()));
        listed.insert(recno);
        // at throws if a keys file lists a record that dump.tsv lacks.
        load_row(row, set.fields, rows.at(recno));
        const std::string stored = columns.size() > 2 ? columns[2] : std::string();
        std::string ours;
        if (tag.type == "C") {
          key->key(row, bytes);
          ours = hex_of(bytes);
        } else if (tag.type == "N") {
          // A never-assigned number is listed blank and indexed as 0.
          const double number = key->evaluate_number(row);
          // When the value matches the stored text, the stored text is reused so that formatting
          // differences cannot fail the test. Otherwise STR(number, 20, 3), trimmed, appears in
          // the message.
          ours = number == VAL(stored) ? stored : ALLTRIM(STR(number, 20, 3));
        } else {
          const Date date = key->evaluate_date(row);
          // DTOS gives "20261211"; inserting at 6 first keeps position 4 valid, giving
          // "2026-12-11".
          ours = date.is_blank() ? "" : DTOS(date).insert(6, "-").insert(4, "-");
        }
        if (ours != stored) {
          ++mismatches;
          ADD_FAILURE() << "record " << recno << ": ours " << ours << ", stored " << stored;
        }
        if (condition) {
          // Each record that has a key entry must satisfy the tag's condition.
          EXPECT_TRUE(condition->evaluate_logical(row)) << "record " << recno;
        }
      }
      EXPECT_FALSE(listed.empty());
      if (condition) {
        // Every record the condition admits has an entry, and only those.
        std::size_t admitted = 0;
        // The condition is counted over all rows of dump.tsv, deleted ones included, and must
        // admit as many records as the keys file lists.
        for (const auto& [recno, columns] : rows) {
          load_row(row, set.fields, columns);
          admitted += condition->evaluate_logical(row) ? 1 : 0;
        }
        EXPECT_EQ(admitted, listed.size());
      }
    }
  }
}

}  // namespace
}  // namespace data

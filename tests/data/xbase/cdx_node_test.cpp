#include "data/xbase/cdx_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "data/xbase/cdx_key.h"

namespace data {
namespace {

using Page = std::array<std::uint8_t, kCdxPageSize>;

// A leaf of a 6-byte character tag holding three keys, laid out byte by byte as the
// other programs write it.
Page three_key_leaf() {
  Page page{};
  const std::uint8_t header[] = {0x03, 0x00, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xD8, 0x01, 0xFF, 0xFF, 0x03, 0x00, 0x07, 0x07, 0x12, 0x03, 0x03, 0x03,
                                 0x01, 0x00, 0x40, 0x03, 0x00, 0x4C, 0x02, 0x00, 0x80};
  std::copy(std::begin(header), std::end(header), page.begin());
  const std::uint8_t data[] = {0x42, 0x32, 0x35, 0x41, 0x31, 0x30, 0x30};
  std::copy(std::begin(data), std::end(data), page.begin() + 505);
  return page;
}

TEST(CdxNode, DecodesAndEncodesACompressedLeafByteForByte) {
  const Page page = three_key_leaf();
  auto node = decode_cdx_node(page, 6, ' ');
  ASSERT_TRUE(node) << node.error().text;
  ASSERT_EQ(node->size(), 3u);
  EXPECT_TRUE(node->is_leaf());
  EXPECT_TRUE(node->is_root());
  EXPECT_EQ(node->key(0), "A100  ");
  EXPECT_EQ(node->recno(0), 1u);
  EXPECT_EQ(node->key(1), "A105  ");
  EXPECT_EQ(node->recno(1), 3u);
  EXPECT_EQ(node->key(2), "B2    ");
  EXPECT_EQ(node->recno(2), 2u);
  Page encoded{};
  ASSERT_TRUE(cdx_node_fits(*node, ' '));
  encode_cdx_node(*node, ' ', encoded);
  EXPECT_EQ(encoded, page);
}

// Record numbers wider than the leaf's base layout take a byte more per step, and never
// more than 32 bits, whatever the key length leaves for them.
TEST(CdxNode, WidensRecordNumbersPerLeaf) {
  struct Case {
    int key_length;
    std::uint32_t recno;
    int entry_bytes, record_bits;
  };
  const Case cases[] = {
      {10, 70000, 4, 24},  // Above the 16-bit record mask of key length 10.
      {10, 0xFFFFFFFF, 5, 32},
      {26, 1u << 30, 6, 32},  // 14 bits, then 22, then 30: the last step stops at 32.
      {26, 0xFFFFFFFF, 6, 32},
      {240, 0xFFFFFFFF, 6, 32},  // 8 bits to start with.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key length " << c.key_length << ", record " << c.recno);
    const std::string first = "COD1" + std::string(c.key_length - 4, ' ');
    const std::string second = "COD2" + std::string(c.key_length - 4, ' ');
    CdxNode leaf(c.key_length, CdxNode::kLeafBit);
    leaf.insert(0, first, c.recno);
    leaf.insert(1, second, 5);
    Page page{};
    ASSERT_TRUE(encode_cdx_node_if_fits(leaf, ' ', page));
    EXPECT_EQ(page[23], c.entry_bytes);
    EXPECT_EQ(page[20], c.record_bits);
    auto decoded = decode_cdx_node(page, c.key_length, ' ');
    ASSERT_TRUE(decoded) << decoded.error().text;
    EXPECT_EQ(decoded->recno(0), c.recno);
    EXPECT_EQ(decoded->recno(1), 5u);
    EXPECT_EQ(decoded->key(1), second);
  }
}

// A prepared node answers every search as a plain one does: keys that share a long
// prefix, runs of keys equal in the eight bytes after it (told apart later or only by
// record number), and sought keys below, inside and above the shared prefix.
TEST(CdxNode, PreparedSearchFindsWhatAPlainSearchFinds) {
  for (const int key_length : {4, 12, 25}) {
    SCOPED_TRACE(testing::Message() << "key length " << key_length);
    std::mt19937 rng(static_cast<unsigned>(key_length));
    const auto random_key = [&] {
      std::string key = "HOTEL0123      C000000000" + std::string(key_length, ' ');
      key.resize(static_cast<std::size_t>(key_length));
      // Vary one byte early and the last three late, over a few letters: long shared
      // prefixes, and runs of keys alike for eight bytes after them.
      if (key_length > 10) key[10] = "XY"[rng() % 2];
      for (int i = std::max(0, key_length - 3); i < key_length; ++i) key[i] = "ABC "[rng() % 4];
      return key;
    };
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    for (int i = 0; i < 60; ++i) entries.emplace_back(random_key(), 1 + rng() % 5);
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    CdxNode plain(key_length, CdxNode::kLeafBit);
    for (const auto& [key, recno] : entries) plain.insert(plain.size(), key, recno);
    CdxNode prepared = plain;
    prepared.prepare_search();

    std::vector<std::string> probes{std::string(key_length, '\0'), std::string(key_length, '\xFF'),
                                    std::string(key_length, 'H')};
    for (int i = 0; i < 200; ++i) probes.push_back(random_key());
    for (const std::string& probe : probes) {
      for (const std::uint32_t recno : {0u, 3u, 0xFFFFFFFFu}) {
        ASSERT_EQ(prepared.lower_bound(probe, recno), plain.lower_bound(probe, recno))
            << probe << " " << recno;
      }
    }
  }
}

TEST(CdxNode, RoundTripsInteriorNodesAndNumericKeys) {
  CdxNode node(8, CdxNode::kRootBit);
  node.insert(0, cdx_numeric_key(-2.5), 7, 0x0C00);
  node.insert(1, cdx_numeric_key(1234.56), 9, 0x0E00);
  Page page{};
  encode_cdx_node(node, '\0', page);
  auto decoded = decode_cdx_node(page, 8, '\0');
  ASSERT_TRUE(decoded);
  EXPECT_FALSE(decoded->is_leaf());
  EXPECT_EQ(decoded->child(1), 0x0E00u);
  EXPECT_EQ(cdx_numeric_value(decoded->key(0)), -2.5);
  EXPECT_EQ(decoded->recno(1), 9u);
}

TEST(CdxKey, NumericKeysSortLikeTheirValues) {
  struct Case {
    double value;
    const char* hex;
  };
  const Case cases[] = {
      {-2.5, "3ffbffffffffffff"}, {-1.0, "400fffffffffffff"}, {0.0, "8000000000000000"},
      {-0.0, "8000000000000000"},  // Negative zero is stored as zero.
      {1.0, "bff0000000000000"},  {2.5, "c004000000000000"},  {1234.56, "c0934a3d70a3d70a"},
  };
  for (const Case& c : cases) {
    const std::string key = cdx_numeric_key(c.value);
    std::string hex;
    for (unsigned char b : key) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    EXPECT_EQ(hex, c.hex) << c.value;
  }
  EXPECT_LT(cdx_numeric_key(-100), cdx_numeric_key(-99.5));
  EXPECT_LT(cdx_numeric_key(-0.001), cdx_numeric_key(0));
  EXPECT_EQ(cdx_date_key(Date::from_ymd(2024, 3, 15)), cdx_numeric_key(2460385));
}

TEST(CdxNode, RejectsDamagedPagesWithAClearError) {
  struct Case {
    const char* what;
    void (*damage)(Page&);
  };
  const Case cases[] = {
      {"key count larger than the entry area", [](Page& p) { p[2] = 0xFF; p[3] = 0x00; }},
      {"shared and trailing bytes longer than the key", [](Page& p) { p[29] = 0xFF; }},
      {"entry layout wider than its bytes", [](Page& p) { p[20] = 40; }},
      {"key data running into the entries", [](Page& p) { p[26] = 0x00; p[29] = 0x00; p[32] = 0x00; p[2] = 100; }},
      {"unknown node attributes", [](Page& p) { p[0] = 0x07; }},
      {"interior node with more keys than fit", [](Page& p) { p[0] = 0x01; p[2] = 40; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page page = three_key_leaf();
    c.damage(page);
    auto node = decode_cdx_node(page, 6, ' ');
    ASSERT_FALSE(node);
    EXPECT_NE(node.error().text.find("damaged index page"), std::string::npos) << node.error().text;
  }
}

}  // namespace
}  // namespace data

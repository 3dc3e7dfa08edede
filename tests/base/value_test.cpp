/*
 * Checks that an empty Value answers each accessor with that kind's neutral value, that a text
 * Value reads as number zero, that a copied list Value shares one list, and that a CodeBlock Value
 * runs its function through call.
 */
#include "base/value.h"

#include <gtest/gtest.h>

namespace data {
namespace {

TEST(Value, AccessorsGiveTheNeutralValueOfAnotherKind) {
  const Value empty;
  EXPECT_TRUE(empty.is_empty());
  EXPECT_EQ(empty.text(), "");
  EXPECT_EQ(empty.number(), 0.0);
  EXPECT_FALSE(empty.logical());
  EXPECT_TRUE(empty.date().is_blank());
  EXPECT_TRUE(empty.list().empty());
  EXPECT_TRUE(empty.call().is_empty());

  const Value text{"NEGOCIO"};
  EXPECT_TRUE(text.is_text());
  EXPECT_EQ(text.number(), 0.0);
}

TEST(Value, ListsAndBlocksAreSharedOnCopy) {
  const Value list{ValueList{Value{1}, Value{"dos"}, Value{true}}};
  const Value copy = list;
  // Equal addresses show that the copy refers to the same list and does not duplicate it.
  EXPECT_EQ(&copy.list(), &list.list());
  ASSERT_EQ(copy.list().size(), 3u);
  EXPECT_EQ(copy.list()[1].text(), "dos");

  // The block adds its first two arguments, so the arguments 2 and 3 give 5.
  const Value add{CodeBlock{[](std::span<const Value> a) { return Value{a[0].number() + a[1].number()}; }}};
  const Value args[] = {Value{2}, Value{3}};
  EXPECT_EQ(add.call(args).number(), 5.0);
}

}  // namespace
}  // namespace data

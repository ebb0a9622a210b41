#include <gtest/gtest.h>

#include <set>
#include <string>

#include "blocks/catalogue.h"

namespace {

TEST(Catalogue, TypesAreFoundByNameOnce) {
  std::set<std::string> names;
  for (const BlockTypeDef* t : allBlockTypes()) {
    EXPECT_TRUE(names.insert(t->name).second) << t->name;
    EXPECT_EQ(findBlockType(t->name), t);
    EXPECT_FALSE(t->fields.empty()) << t->name;
    EXPECT_TRUE(t->step != nullptr || t->kind != BlockKind::Step) << t->name;
  }
  EXPECT_EQ(findBlockType("NO_SUCH_TYPE"), nullptr);
}

// A repeat group in the middle: HEAD, {A_k, B_k} x n, TAIL.
constexpr FieldDef kFields[] = {
    {"HEAD", FieldRole::Output, ValueType::Real},
    {"A", FieldRole::Output, ValueType::Bool, true},
    {"B", FieldRole::Input, ValueType::Bool, true},
    {"TAIL", FieldRole::Input, ValueType::Real},
};
constexpr BlockTypeDef kType{.name = "T", .fields = kFields, .minRepeat = 1, .maxRepeat = 9};

TEST(Catalogue, FrameIndexExpandsTheRepeatGroup) {
  EXPECT_EQ(frameSize(kType, 3), 8);
  const struct {
    const char* field;
    int index;
  } cases[] = {{"HEAD", 0}, {"A_1", 1}, {"B_1", 2}, {"A_2", 3}, {"B_3", 6}, {"TAIL", 7},
               {"A_4", -1}, {"A_0", -1}, {"A", -1},  {"B_01", -1}, {"NONE", -1}, {"A_x", -1}};
  for (const auto& c : cases) EXPECT_EQ(frameIndex(kType, c.field, 3), c.index) << c.field;
}

}  // namespace

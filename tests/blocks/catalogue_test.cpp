#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

// The variable table lists a block's fields in the order its type defines, and the service tool
// and the value arrays follow it: the orders the block descriptions fix, outputs and inputs
// interleaved where they say so.
TEST(Catalogue, FieldsStandInTheOrderTheTypesDefine) {
  const struct {
    const char* type;
    int repeat;
    std::vector<const char*> order;
  } cases[] = {
      {"HSS_BUS", 2, {"HSS_BUS", "LO_LIM_I", "HI_LIM_I", "SEL_1", "SEL_2"}},
      {"COMMANDS", 2, {"HMI_VAL", "OUT_1", "IN_1", "OUT_2", "IN_2"}},
      {"A_SW", 0, {"A_SW", "CTRL", "NC", "NO"}},
      {"B_ALARM", 0, {"OVRD", "B_ALARM", "LIGHT", "HORN", "DLY_TIME"}},
      {"SAMP_TUNE", 0, {"SAMP_TUNE", "ENBL_ENTER", "TUNE", "LIMITED", "EN_ENT_OUT", "LO_LIM_OUT", "HI_LIM_OUT"}},
      {"B_ACTION",
       2,
       {"B_ACTION", "ACT_OUT", "ACT_Q", "E_TIME", "R_TIME", "D_TIME", "IN_1", "IN_2", "RST_1", "RST_2", "RST_16"}},
  };
  for (const auto& c : cases) {
    const BlockTypeDef* type = findBlockType(c.type);
    ASSERT_NE(type, nullptr) << c.type;
    int previous = -1;
    for (const char* field : c.order) {
      const int index = frameIndex(*type, field, c.repeat);
      EXPECT_GT(index, previous) << c.type << "." << field;
      previous = index;
    }
  }
}

}  // namespace

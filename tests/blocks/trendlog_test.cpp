// The trend log's block: the fields its runtime binds by name, of the types it writes and reads.
#include <gtest/gtest.h>

#include "blocks/catalogue.h"

namespace {

// The table pins role and type for 16 fields, whatever order the definition lists them in. Names
// mislead here: BOOL_CNT is an Int, C_BOOL_CNT a Bool.
TEST(TrendLogBlock, FieldsTheTrendLogBindsByName) {
  const BlockTypeDef* type = findBlockType("TREND_DLOG");
  // ASSERT, not EXPECT: the test must stop here, since the loop and the size check dereference
  // type.
  ASSERT_NE(type, nullptr);
  const struct {
    const char* name;
    FieldRole role;
    ValueType type;
  } cases[] = {
      {"COLLECTING", FieldRole::Output, ValueType::Bool}, {"BUF_FULL", FieldRole::Output, ValueType::Bool},
      {"PRINTING", FieldRole::Output, ValueType::Bool},   {"P_ERROR", FieldRole::Output, ValueType::Bool},
      {"CFG_ERROR", FieldRole::Output, ValueType::Bool},  {"CFG_ID", FieldRole::Output, ValueType::String},
      {"ACTUAL_MEM", FieldRole::Output, ValueType::Int},  {"MAX_SEC", FieldRole::Output, ValueType::Int},
      {"ANALOG_CNT", FieldRole::Output, ValueType::Int},  {"INT_CNT", FieldRole::Output, ValueType::Int},
      {"BOOL_CNT", FieldRole::Output, ValueType::Int},    {"CONTINUING", FieldRole::Output, ValueType::Bool},
      {"B_ENABLE", FieldRole::Input, ValueType::Bool},    {"REQ_SEC", FieldRole::Input, ValueType::Int},
      {"B_COLLING", FieldRole::Output, ValueType::Bool},  {"C_BOOL_CNT", FieldRole::Output, ValueType::Bool},
  };
  for (const auto& c : cases) {
    const int at = frameIndex(*type, c.name, 0);
    // A negative index must end the test before it is used to subscript fields.
    ASSERT_GE(at, 0) << c.name;
    EXPECT_EQ(type->fields[at].role, c.role) << c.name;
    EXPECT_EQ(type->fields[at].type, c.type) << c.name;
  }
  // The size also covers the fields not in the table, so adding or removing one changes the 36
  // even when the named fields still match.
  EXPECT_EQ(frameSize(*type, 0), 36);
}

}  // namespace

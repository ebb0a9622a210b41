// The fast log's block type lays its fields out where logs/ reads them (blocks/fastlogfields.h).
#include <gtest/gtest.h>

#include <string>

#include "blocks/catalogue.h"
#include "blocks/deviceblocks.h"
#include "blocks/fastlogfields.h"

namespace {

TEST(FastLogType, FieldsStandWhereTheFillAndTheTaskReadThem) {
  // The result is checked with ASSERT because the next lines dereference it; a missing type ends
  // the test there instead of crashing it.
  const BlockTypeDef* type = findBlockType("DLOG");
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(isDeviceBlockType(*type));
  // The counts must agree before the loop below indexes the type's fields by position. ASSERT
  // stops the test on a mismatch, so a shortened table is not read past its end.
  ASSERT_EQ(type->fields.size(), std::size(fastlog::kFields));
  // Each row ties a position to the name, role and value type expected there. For the channel
  // arrays the first and the last element are listed: A_IN_1 with A_IN_80, and B_IN_1 with
  // B_IN_48, so a field added or lost inside a run shifts its last row.
  struct Case {
    int position;
    const char* name;
    FieldRole role;
    ValueType value;
  } cases[] = {
      {fastlog::kCollecting.frameIndex(0), "COLLECTING", FieldRole::Output, ValueType::Bool},
      {fastlog::kMaxSec.frameIndex(0), "MAX_SEC", FieldRole::Output, ValueType::Int},
      {5, "EMAIL_STS", FieldRole::Output, ValueType::String},
      {fastlog::kEnable.frameIndex(0), "B_ENABLE", FieldRole::Input, ValueType::Bool},
      {fastlog::kFileNo.frameIndex(0), "FILE_NO", FieldRole::Input, ValueType::Int},
      {fastlog::kTimeOfDay.frameIndex(0), "TOD", FieldRole::Input, ValueType::Time},
      {fastlog::kRealChannel[0].frameIndex(0), "A_IN_1", FieldRole::Input, ValueType::Real},
      {fastlog::kRealChannel[79].frameIndex(0), "A_IN_80", FieldRole::Input, ValueType::Real},
      {fastlog::kBoolChannel[0].frameIndex(0), "B_IN_1", FieldRole::Input, ValueType::Bool},
      {fastlog::kBoolChannel[47].frameIndex(0), "B_IN_48", FieldRole::Input, ValueType::Bool},
      {fastlog::kRunning.frameIndex(0), "running", FieldRole::Hidden, ValueType::Bool},
      {fastlog::kStopTime.frameIndex(0), "stop_time", FieldRole::Hidden, ValueType::Time},
      {fastlog::kPrintLatch.frameIndex(0), "print_latch", FieldRole::Hidden, ValueType::Bool},
  };
  for (const Case& c : cases) {
    const FieldDef& f = type->fields[c.position];
    // Building a std::string makes this compare characters, not pointers.
    EXPECT_EQ(std::string(f.name), c.name) << c.position;
    EXPECT_EQ(f.role, c.role) << c.name;
    EXPECT_EQ(f.type, c.value) << c.name;
  }
}

}  // namespace

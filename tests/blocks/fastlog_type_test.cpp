// The fast log's block type lays its fields out where logs/ reads them (blocks/fastlogfields.h).
#include <gtest/gtest.h>

#include <string>

#include "blocks/catalogue.h"
#include "blocks/deviceblocks.h"
#include "blocks/fastlogfields.h"

namespace {

TEST(FastLogType, FieldsStandWhereTheFillAndTheTaskReadThem) {
  const BlockTypeDef* type = findBlockType("DLOG");
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(isDeviceBlockType(*type));
  ASSERT_EQ(type->fields.size(), static_cast<std::size_t>(fastlog::kFieldCount));
  struct Case {
    int position;
    const char* name;
    FieldRole role;
    ValueType value;
  } cases[] = {
      {fastlog::kCollecting, "COLLECTING", FieldRole::Output, ValueType::Bool},
      {fastlog::kMaxSec, "MAX_SEC", FieldRole::Output, ValueType::Int},
      {fastlog::kEmailSts, "EMAIL_STS", FieldRole::Output, ValueType::String},
      {fastlog::kEnable, "B_ENABLE", FieldRole::Input, ValueType::Bool},
      {fastlog::kFileNo, "FILE_NO", FieldRole::Input, ValueType::Int},
      {fastlog::kTimeOfDay, "TOD", FieldRole::Input, ValueType::Time},
      {fastlog::kFirstChannel, "A_IN_1", FieldRole::Input, ValueType::Real},
      {fastlog::kFirstChannel + 79, "A_IN_80", FieldRole::Input, ValueType::Real},
      {fastlog::kFirstChannel + 80, "B_IN_1", FieldRole::Input, ValueType::Bool},
      {fastlog::kFirstChannel + 127, "B_IN_48", FieldRole::Input, ValueType::Bool},
      {fastlog::kRunning, "running", FieldRole::Hidden, ValueType::Bool},
      {fastlog::kStopTime, "stop_time", FieldRole::Hidden, ValueType::Time},
      {fastlog::kPrintLatch, "print_latch", FieldRole::Hidden, ValueType::Bool},
  };
  for (const Case& c : cases) {
    const FieldDef& f = type->fields[c.position];
    EXPECT_EQ(std::string(f.name), c.name) << c.position;
    EXPECT_EQ(f.role, c.role) << c.name;
    EXPECT_EQ(f.type, c.value) << c.name;
  }
}

}  // namespace
